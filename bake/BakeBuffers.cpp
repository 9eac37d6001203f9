// The arrays of one bake: creation, uploads of word lists, release, and the two ways a kernel
// is bound and dispatched.
#include "bake/BakeRun.h"

#include <cstring>

namespace {

bool CreatePlainBuffer(GpuBuffer& record, vc::Device* device, vc::DeviceContext* context,
                       const vc::BufferDesc& desc, const vc::ShaderResourceViewDesc& view) {
    // Releasing first lets a record be filled again without keeping views of its old buffer. The
    // device and context are stored even if creation then fails. The view is created only when the
    // buffer was, since it refers to that buffer.
    record.Release();
    record.device = device;
    record.context = context;
    return vc::Succeeded(
               device->CreateBuffer(&desc, nullptr, record.buffer.ReleaseAndGetAddressOf())) &&
           vc::Succeeded(device->CreateShaderResourceView(record.buffer.Get(), &view,
                                                          record.srv.ReleaseAndGetAddressOf()));
}

// A scope-mask array: 32-bit words read through a typed view.
bool CreateMaskBuffer(GpuBuffer& record, vc::Device* device, vc::DeviceContext* context,
                      std::uint32_t words) {
    // The size is in bytes: 4 words make 16 bytes. The array is not structured, so its stride is 0
    // and the view's R32_UInt format tells how to read an element.
    const vc::BufferDesc desc{words * 4,
                              vc::Usage::Default,
                              vc::Bind_ShaderResource,
                              vc::CpuAccess_Read | vc::CpuAccess_Write,
                              0,
                              0};
    const vc::ShaderResourceViewDesc view{vc::Format::R32_UInt, vc::SrvDimension::BufferEx, 0,
                                          words, 0};
    return CreatePlainBuffer(record, device, context, desc, view);
}

bool CreateStructuredReadOnly(GpuBuffer& record, vc::Device* device, vc::DeviceContext* context,
                              std::uint32_t count, std::uint32_t stride, std::uint32_t cpuAccess) {
    // Here the stride gives the element size, so the view's format is Unknown. Three elements of
    // stride 4 make a buffer of 12 bytes, and the view spans all three.
    const vc::BufferDesc desc{count * stride, vc::Usage::Default,        vc::Bind_ShaderResource,
                              cpuAccess,      vc::Misc_BufferStructured, stride};
    const vc::ShaderResourceViewDesc view{vc::Format::Unknown, vc::SrvDimension::BufferEx, 0, count,
                                          0};
    return CreatePlainBuffer(record, device, context, desc, view);
}

void Name(GpuBuffer& record, const char* name) {
    // Creation may have failed and left no buffer to name.
    if (record.buffer) {
        record.buffer->SetDebugName(name);
    }
}

} // namespace

void CBakeRun::CreateBakeBuffers() {
    vc::Device* device = m_tool.device.Get();
    vc::DeviceContext* context = m_tool.context.Get();
    // The census must be complete before this point, because its totals fix the size of every
    // array made here.
    const auto S = static_cast<std::uint32_t>(m_census.nTotalSectors);
    const auto L = static_cast<std::uint32_t>(m_census.nTotalLayers);
    const auto F = static_cast<std::uint32_t>(m_census.nTotalSurfaces);
    const auto V = static_cast<std::uint32_t>(m_census.nTotalVertices);
    const auto N = static_cast<std::uint32_t>(m_census.nTotalLights);
    const std::uint32_t readWrite = vc::CpuAccess_Read | vc::CpuAccess_Write;

    // Creation failures are not reported here: they show as mapping failures of the step that
    // needs the array.
    CreateMaskBuffer(m_aSectorMasks, device, context, BitSetWordCount(S));
    CreateMaskBuffer(m_aLayerMasks, device, context, BitSetWordCount(L));
    CreateStructuredReadOnly(m_aSectors, device, context, S, sizeof(SSector), readWrite);
    CreateStructuredReadOnly(m_aSurfaces, device, context, F, sizeof(SSurface), readWrite);
    CreateStructuredReadOnly(m_aVertices, device, context, V, sizeof(SVertex), readWrite);
    // The lights get CPU write access only, so unlike the sectors, surfaces and vertices they
    // cannot be mapped for reading.
    CreateStructuredReadOnly(m_aLights, device, context, N, sizeof(SLight), vc::CpuAccess_Write);
    CreateGpuBuffer(m_aVertexNormals, device, context, V, sizeof(int4), true, false);
    CreateGpuBuffer(m_aVertexColorsA, device, context, V, sizeof(float4), true, false);
    CreateGpuBuffer(m_aVertexColorsB, device, context, V, sizeof(float4), true, false);
    CreateGpuBuffer(m_aVertexAccumulation, device, context, V, sizeof(float4), true, true);

    Name(m_aSectorMasks, "aSectorMasks");
    Name(m_aLayerMasks, "aLayerMasks");
    Name(m_aSectors, "aSectors");
    Name(m_aSurfaces, "aSurfaces");
    Name(m_aVertices, "aVertices");
    Name(m_aLights, "aLights");
    Name(m_aVertexNormals, "aVertexNormals");
    Name(m_aVertexColorsA, "aVertexColorsA");
    Name(m_aVertexColorsB, "aVertexColorsB");
    Name(m_aVertexAccumulation, "aVertexAccumulation");

    const float zero[4] = {0, 0, 0, 0};
    // Both colour arrays and the accumulation start from zero light, so nothing left in them can
    // add to the first result. The test on `uav` skips an array whose creation failed.
    for (GpuBuffer* colors : {&m_aVertexColorsA, &m_aVertexColorsB, &m_aVertexAccumulation}) {
        if (colors->uav) {
            context->ClearUnorderedAccessViewFloat(colors->uav.Get(), zero);
        }
    }
}

bool CBakeRun::UploadUintArray(GpuBuffer& record, const std::vector<std::uint32_t>& words,
                               const char* name) {
    record.Release();
    // An empty list still gets one element, so the buffer is never zero bytes long and the kernel
    // has an array to bind. That element is set to 0 below.
    const auto count = static_cast<std::uint32_t>(words.empty() ? 1 : words.size());
    if (!CreateStructuredReadOnly(record, m_tool.device.Get(), m_tool.context.Get(), count, 4,
                                  vc::CpuAccess_Read | vc::CpuAccess_Write)) {
        record.Release();
        return false;
    }
    Name(record, name);
    {
        // The block ends the mapping before the function reports success. On a failed mapping the
        // record is released, so the caller finds either a filled array or an empty record.
        ScopedMap map(record, vc::MapType::Write);
        if (!map) {
            record.Release();
            return false;
        }
        // data() of an empty vector may be null, so the copy is made only when there are words.
        if (words.empty()) {
            map.As<std::uint32_t>()[0] = 0;
        } else {
            std::memcpy(map.As<std::uint32_t>(), words.data(), words.size() * 4);
        }
    }
    return true;
}

void CBakeRun::ReleaseBakeBuffers() {
    // The list also holds arrays that CreateBakeBuffers does not make, such as the normal
    // neighbours and the separate light arrays. A new GpuBuffer member of the bake has to be added
    // here, or it keeps its memory after the bake.
    for (GpuBuffer* record :
         {&m_aSectorMasks, &m_aLayerMasks, &m_aSectors, &m_aSurfaces, &m_aVertices, &m_aLights,
          &m_aVertexNormals, &m_aVertexColorsA, &m_aVertexColorsB, &m_aVertexAccumulation,
          &m_aNormalNeighborOffsets, &m_aNormalNeighborIndices, &m_aSunLight, &m_aPointLight,
          &m_aAlbedoLight}) {
        record->Release();
    }
    m_blocks.clear();
    m_provisional = {}; // as large as the level's vertices: not kept between bakes
}

void CBakeRun::RunLightingKernel(std::uint32_t groups, vc::ComputeShader* kernel, GpuBuffer& input,
                                 GpuBuffer& output, GpuBuffer* accumulation) {
    vc::DeviceContext* context = m_tool.context.Get();
    context->CSSetShader(kernel);
    vc::Buffer* constants = m_tool.levelInfoBuffer.Get();
    context->CSSetConstantBuffers(0, 1, &constants);
    // The order of the views is the order of the kernel's read slots, 0 to 7, so it must change
    // together with the kernels. `input` takes slot 7. It is read while `output` is written in the
    // same dispatch, so the two should be different arrays.
    vc::ShaderResourceView* const views[8] = {m_aSectorMasks.srv.Get(),   m_aLayerMasks.srv.Get(),
                                              m_aSectors.srv.Get(),       m_aSurfaces.srv.Get(),
                                              m_aVertices.srv.Get(),      m_aLights.srv.Get(),
                                              m_aVertexNormals.srv.Get(), input.srv.Get()};
    context->CSSetShaderResources(0, 8, views);
    // A null `accumulation` means the bake's own array, so writable slot 1 is filled either way.
    vc::UnorderedAccessView* const writable[2] = {
        output.uav.Get(), (accumulation ? accumulation : &m_aVertexAccumulation)->uav.Get()};
    context->CSSetUnorderedAccessViews(0, 2, writable, nullptr);
    context->Dispatch(groups, 1, 1);
    // Unbinding lets the array just written be bound as an input of the next dispatch; Flush then
    // submits the work.
    UnbindComputeStage(*context);
    context->Flush();
}

void CBakeRun::RunNormalsKernel() {
    vc::DeviceContext* context = m_tool.context.Get();
    context->CSSetShader(m_tool.normalsKernel.Get());
    vc::Buffer* constants = m_tool.levelInfoBuffer.Get();
    context->CSSetConstantBuffers(0, 1, &constants);
    // Slots 0 to 4 match RunLightingKernel, but 5 and 6 carry the normal neighbours, which must
    // have been uploaded before. The vertex normals are this kernel's output, so they are bound as
    // writable and not as a view.
    vc::ShaderResourceView* const views[7] = {m_aSectorMasks.srv.Get(),
                                              m_aLayerMasks.srv.Get(),
                                              m_aSectors.srv.Get(),
                                              m_aSurfaces.srv.Get(),
                                              m_aVertices.srv.Get(),
                                              m_aNormalNeighborOffsets.srv.Get(),
                                              m_aNormalNeighborIndices.srv.Get()};
    context->CSSetShaderResources(0, 7, views);
    vc::UnorderedAccessView* const writable[1] = {m_aVertexNormals.uav.Get()};
    context->CSSetUnorderedAccessViews(0, 1, writable, nullptr);
    const auto V = static_cast<std::uint32_t>(m_census.nTotalVertices);
    // One group per 256 vertices, rounded up: 1000 vertices give 1255 / 256 = 4 groups, 256 give 1
    // and 257 give 2. With no vertices the count is 0.
    context->Dispatch((V + 255) / 256, 1, 1);

    // The counts must equal those bound above. If the vertex normals stayed bound as writable,
    // they would conflict with RunLightingKernel, which reads them through slot 6.
    vc::ShaderResourceView* const noViews[7] = {};
    vc::UnorderedAccessView* const noWritable[1] = {};
    vc::Buffer* const noConstants[1] = {nullptr};
    context->CSSetShaderResources(0, 7, noViews);
    context->CSSetUnorderedAccessViews(0, 1, noWritable, nullptr);
    context->CSSetConstantBuffers(0, 1, noConstants);
    context->CSSetShader(nullptr);
}
