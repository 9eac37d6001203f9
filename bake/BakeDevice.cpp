// The tool window's bake state: the compute device, its kernels and constant buffers, and the
// commands that run on them.
#include "bake/BakeRun.h"
#include "bake/KernelPrograms.h"
#include "bake/VeltraneBaker.h"
#include "host/HostMessage.h"
#include "kernels/RayRecord.h"
#include "platform/module/ModuleResources.h"

// Keeps one m_tool for the object's whole life: InitDevice fills it, and Bake lends it to a
// CBakeRun that does the work, so InitDevice has to succeed before Bake. The kept record lives in
// m_tool too, which is how one bake can reuse the walks of the one before. After a run, Bake
// copies its flags, sector scope, census and relight state back into this object, and CleaveAll
// works from the first two. The destructor lets go of the device last, after what was created from
// it.
CVeltraneBaker::CVeltraneBaker(IHostEditor* host) {
    m_tool.host = host;
}

CVeltraneBaker::~CVeltraneBaker() {
    // The kernels, the constant buffers, the kept record's arrays, the context and the device,
    // in that order; the arrays of a bake never outlive it.
    m_tool.sunKernel.Reset();
    m_tool.lightKernel.Reset();
    m_tool.ambientKernel.Reset();
    m_tool.skyEmissiveKernel.Reset();
    m_tool.indirectKernel.Reset();
    m_tool.normalsKernel.Reset();
    m_tool.recordKernel.Reset();
    m_tool.directKernel.Reset();
    m_tool.bounceKernel.Reset();
    m_tool.albedoLightKernel.Reset();
    m_tool.levelInfoBuffer.Reset();
    m_tool.recordConstantsBuffer.Reset();
    m_tool.kept.Release();
    m_tool.context.Reset();
    m_tool.device.Reset();
}

// Needs m_tool.device. A missing or empty resource returns false before the kernel reference is
// touched; otherwise the reference drops what it held and receives the new shader directly.
bool CVeltraneBaker::LoadKernel(std::uint32_t resourceId, vc::Ref<vc::ComputeShader>& kernel) {
    const auto blob =
        vmod::FindResource(kVeltraneModuleName, vmod::ResourceType::RcData, resourceId);
    if (!blob || blob->data == nullptr || blob->size == 0) {
        return false;
    }
    return m_tool.device->CreateComputeShader(blob->data, blob->size, nullptr,
                                              kernel.ReleaseAndGetAddressOf()) == vc::kOk;
}

// Stops at the first step that fails, after posting its reason. What was created up to then stays
// in m_tool until the destructor or another call replaces it.
bool CVeltraneBaker::InitDevice() {
    RegisterBakeKernelPrograms();
    const vc::FeatureLevel level = vc::FeatureLevel::Level_11_1;
    if (!vc::Succeeded(vc::CreateDevice(&level, 1, 7, m_tool.device.ReleaseAndGetAddressOf(),
                                        nullptr, m_tool.context.ReleaseAndGetAddressOf()))) {
        PostHostMessage(*m_tool.host, kHostMessage_Error, "Failed to create D3D11 device.");
        return false;
    }
    // Each row holds a reference to its m_tool member, so LoadKernel stores the shader in place
    // and nothing has to be copied out of the table.
    const struct {
        std::uint32_t id;
        vc::Ref<vc::ComputeShader>& kernel;
        const char* failure;
    } kernels[] = {
        {kKernelResource_Sun, m_tool.sunKernel, "Failed to compile sun shader."},
        {kKernelResource_PointLight, m_tool.lightKernel, "Failed to compile light shader."},
        {kKernelResource_Ambient, m_tool.ambientKernel, "Failed to compile ambient shader."},
        {kKernelResource_SkyEmissive, m_tool.skyEmissiveKernel,
         "Failed to compile sky/emissive shader."},
        {kKernelResource_Indirect, m_tool.indirectKernel, "Failed to compile indirect shader."},
        {kKernelResource_VertexNormals, m_tool.normalsKernel,
         "Failed to compile vertex normals generation shader."},
        {kKernelResource_RayRecord, m_tool.recordKernel, "Failed to compile ray record shader."},
        {kKernelResource_DirectLight, m_tool.directKernel,
         "Failed to compile direct light shader."},
        {kKernelResource_BounceGather, m_tool.bounceKernel, "Failed to compile bounce shader."},
        {kKernelResource_AlbedoLight, m_tool.albedoLightKernel, "Failed to compile bounce shader."},
    };
    for (const auto& k : kernels) {
        if (!LoadKernel(k.id, k.kernel)) {
            PostHostMessage(*m_tool.host, kHostMessage_Error, "%s", k.failure);
            return false;
        }
    }
    vc::BufferDesc desc{};
    // Direct3D 11 wants constant buffer sizes in multiples of 16 bytes, so a field added to either
    // struct has to keep its size padded to that.
    desc.byteWidth = sizeof(SLevelInfo);
    desc.usage = vc::Usage::Default;
    desc.bindFlags = vc::Bind_ConstantBuffer;
    if (m_tool.device->CreateBuffer(&desc, nullptr,
                                    m_tool.levelInfoBuffer.ReleaseAndGetAddressOf()) != vc::kOk) {
        PostHostMessage(*m_tool.host, kHostMessage_Error, "Failed to created constant buffer.");
        return false;
    }
    desc.byteWidth = sizeof(SRecordConstants);
    if (m_tool.device->CreateBuffer(
            &desc, nullptr, m_tool.recordConstantsBuffer.ReleaseAndGetAddressOf()) != vc::kOk) {
        PostHostMessage(*m_tool.host, kHostMessage_Error, "Failed to created constant buffer.");
        return false;
    }
    return true;
}

bool CVeltraneBaker::Bake(std::uint32_t scope, const BakeSettings& settings) {
    CBakeRun run(m_tool, scope, settings);
    // Runs on both ways out of the try block, because run is destroyed when Bake ends and
    // CleaveAll still needs its flags and scope, even after a bake that threw.
    const auto keep = [&] {
        m_nBakeFlags = run.BakeFlags();
        sectorScopeCopy = run.SectorScopeCopy();
        m_census = run.Census();
        m_bRelit = run.Relit();
    };
    try {
        const bool done = run.Run();
        keep();
        return done;
    } catch (...) {
        keep();
        throw;
    }
}

// Uses the flags as the last bake left them, so a sun or sky bit that CorrectFlags cleared is
// cleared here too.
void CVeltraneBaker::CleaveAll() {
    RunCleaveAll(*m_tool.host, m_nBakeFlags, sectorScopeCopy, m_tool.monitor);
}
