/*
 * Uploads the arrays of a hand-built level into device buffers once, then runs kernels over them.
 * The constructor creates each buffer with its views through Make and folds every result into one
 * flag, which callers check before running anything. Each run binds its views in slot order,
 * dispatches and unbinds again. The unbinding lets the normals written by one run be read by the
 * next.
 */
#include "DeviceLevel.h"

DeviceLevel::DeviceLevel(vc::Device* device, vc::DeviceContext* context,
                         const fixture::BuiltLevel& level,
                         const std::vector<std::uint32_t>& neighbourOffsets,
                         const std::vector<std::uint32_t>& neighbourIndices)
    : device_(device), context_(context) {
    // The masks are bound as typed 32-bit words, the other arrays as structured records. The
    // number after the count is the element size in bytes and must match the element type of the
    // source vector.
    Make(sectorMasks_, level.sectorMasks.data(), level.sectorMasks.size(), 4, false, true);
    Make(layerMasks_, level.layerMasks.data(), level.layerMasks.size(), 4, false, true);
    Make(sectors_, level.sectors.data(), level.sectors.size(), 32, false, false);
    Make(surfaces_, level.surfaces.data(), level.surfaces.size(), 64, false, false);
    Make(vertices_, level.vertices.data(), level.vertices.size(), 32, false, false);
    Make(lights_, level.lights.data(), level.lights.size(), 48, false, false);
    Make(normals_, level.normals.data(), level.normals.size(), 16, true, false);
    Make(colorsA_, level.colors.data(), level.colors.size(), 16, true, false);
    Make(colorsB_, level.colorsWrite.data(), level.colorsWrite.size(), 16, true, false);
    Make(accumulation_, level.accumulation.data(), level.accumulation.size(), 16, true, false);
    Make(offsets_, neighbourOffsets.data(), neighbourOffsets.size(), 4, false, false);
    Make(indices_, neighbourIndices.data(), neighbourIndices.size(), 4, false, false);
    // The update has no box, so it fills the whole buffer and reads 64 bytes from level.info.
    const vc::BufferDesc cb{64, vc::Usage::Default, vc::Bind_ConstantBuffer, 0, 0, 0};
    ok_ = ok_ && device->CreateBuffer(&cb, nullptr, constants_.GetAddressOf()) == vc::kOk;
    context->UpdateSubresource(constants_.Get(), 0, nullptr, &level.info, 0, 0);
}

void DeviceLevel::Make(Array& a, const void* data, std::size_t count, std::uint32_t stride,
                       bool writable, bool typed) {
    // A typed buffer carries neither the structured flag nor a stride; its views get their element
    // size from R32_UInt. The view count n therefore fits a typed buffer only with a stride of 4,
    // as both mask arrays have.
    const auto n = static_cast<std::uint32_t>(count);
    const vc::BufferDesc desc{n * stride,
                              vc::Usage::Default,
                              vc::Bind_ShaderResource |
                                  (writable ? std::uint32_t(vc::Bind_UnorderedAccess) : 0u),
                              vc::CpuAccess_Read | vc::CpuAccess_Write,
                              typed ? 0u : std::uint32_t(vc::Misc_BufferStructured),
                              typed ? 0u : stride};
    const vc::Format format = typed ? vc::Format::R32_UInt : vc::Format::Unknown;
    const vc::ShaderResourceViewDesc srv{format, vc::SrvDimension::BufferEx, 0, n, 0};
    const vc::UnorderedAccessViewDesc uav{format, vc::UavDimension::Buffer, 0, n, 0};
    // The chain stops at the first failure, and an earlier failure skips the whole chain, so ok_
    // can't turn true again. A read-only array skips the last step and keeps an empty uav.
    ok_ =
        ok_ && device_->CreateBuffer(&desc, data, a.buffer.GetAddressOf()) == vc::kOk &&
        device_->CreateShaderResourceView(a.buffer.Get(), &srv, a.srv.GetAddressOf()) == vc::kOk &&
        (!writable ||
         device_->CreateUnorderedAccessView(a.buffer.Get(), &uav, a.uav.GetAddressOf()) == vc::kOk);
}

void DeviceLevel::RunLighting(vc::ComputeShader* kernel, std::uint32_t groups) {
    // The position in this array is the slot number the kernel reads from, so the order must match
    // the kernel's declarations.
    vc::ShaderResourceView* srvs[8] = {
        sectorMasks_.srv.Get(), layerMasks_.srv.Get(), sectors_.srv.Get(), surfaces_.srv.Get(),
        vertices_.srv.Get(),    lights_.srv.Get(),     normals_.srv.Get(), colorsA_.srv.Get()};
    vc::UnorderedAccessView* uavs[2] = {colorsB_.uav.Get(), accumulation_.uav.Get()};
    Bind(kernel, srvs, 8, uavs, 2);
    context_->Dispatch(groups, 1, 1);
    // RunNormals binds normals_ for writing and RunLighting reads it at t6. A buffer still bound
    // for writing can't be bound for reading, so each run has to clear its slots.
    Unbind();
}

void DeviceLevel::RunNormals(vc::ComputeShader* kernel, std::uint32_t vertexCount) {
    vc::ShaderResourceView* srvs[7] = {
        sectorMasks_.srv.Get(), layerMasks_.srv.Get(), sectors_.srv.Get(), surfaces_.srv.Get(),
        vertices_.srv.Get(),    offsets_.srv.Get(),    indices_.srv.Get()};
    vc::UnorderedAccessView* uavs[1] = {normals_.uav.Get()};
    Bind(kernel, srvs, 7, uavs, 1);
    // Rounds up to whole groups of 256 vertices: 256 gives 1 group, 257 gives 2 and 0 gives none.
    context_->Dispatch((vertexCount + 255) / 256, 1, 1);
    Unbind();
}

void DeviceLevel::Bind(vc::ComputeShader* kernel, vc::ShaderResourceView* const* srvs,
                       std::uint32_t srvCount, vc::UnorderedAccessView* const* uavs,
                       std::uint32_t uavCount) {
    vc::Buffer* cbs[1] = {constants_.Get()};
    context_->CSSetShader(kernel);
    context_->CSSetConstantBuffers(0, 1, cbs);
    context_->CSSetShaderResources(0, srvCount, srvs);
    context_->CSSetUnorderedAccessViews(0, uavCount, uavs, nullptr);
}

void DeviceLevel::Unbind() {
    // Clears as many slots as the widest run uses, eight for reading and two for writing, so one
    // function serves both runs. The shader stays set.
    vc::ShaderResourceView* noSrvs[8] = {};
    vc::UnorderedAccessView* noUavs[2] = {};
    vc::Buffer* noCbs[1] = {};
    context_->CSSetShaderResources(0, 8, noSrvs);
    context_->CSSetUnorderedAccessViews(0, 2, noUavs, nullptr);
    context_->CSSetConstantBuffers(0, 1, noCbs);
}
