// Creation of the compute device, its six kernels and the constant buffer.
#include "bake/KernelPrograms.h"
#include "bake/VeltraneBaker.h"
#include "kernels/RayRecord.h"
#include "host/HostMessage.h"
#include "platform/module/ModuleResources.h"

CVeltraneBaker::CVeltraneBaker(IHostEditor* host) : m_host(host) {}

CVeltraneBaker::~CVeltraneBaker() {
    // The kernels, the constant buffer, the context and the device, in that order; the arrays
    // of a bake never outlive it, but release whatever an interrupted bake left.
    m_sunKernel.Reset();
    m_lightKernel.Reset();
    m_ambientKernel.Reset();
    m_skyEmissiveKernel.Reset();
    m_indirectKernel.Reset();
    m_normalsKernel.Reset();
    m_recordKernel.Reset();
    m_directKernel.Reset();
    m_bounceKernel.Reset();
    m_levelInfoBuffer.Reset();
    m_recordConstantsBuffer.Reset();
    ReleaseBakeBuffers();
    m_kept.Release();
    m_context.Reset();
    m_device.Reset();
}

bool CVeltraneBaker::LoadKernel(std::uint32_t resourceId, vc::Ref<vc::ComputeShader>& kernel) {
    const auto blob =
        vmod::FindResource(kVeltraneModuleName, vmod::ResourceType::RcData, resourceId);
    if (!blob || blob->data == nullptr || blob->size == 0) {
        return false;
    }
    return m_device->CreateComputeShader(blob->data, blob->size, nullptr,
                                         kernel.ReleaseAndGetAddressOf()) == vc::kOk;
}

bool CVeltraneBaker::InitDevice() {
    RegisterBakeKernelPrograms();
    const vc::FeatureLevel level = vc::FeatureLevel::Level_11_1;
    if (!vc::Succeeded(vc::CreateDevice(&level, 1, 7, m_device.ReleaseAndGetAddressOf(), nullptr,
                                        m_context.ReleaseAndGetAddressOf()))) {
        PostHostMessage(*m_host, kHostMessage_Error, "Failed to create D3D11 device.");
        return false;
    }
    const struct {
        std::uint32_t id;
        vc::Ref<vc::ComputeShader>& kernel;
        const char* failure;
    } kernels[] = {
        {kKernelResource_Sun, m_sunKernel, "Failed to compile sun shader."},
        {kKernelResource_PointLight, m_lightKernel, "Failed to compile light shader."},
        {kKernelResource_Ambient, m_ambientKernel, "Failed to compile ambient shader."},
        {kKernelResource_SkyEmissive, m_skyEmissiveKernel,
         "Failed to compile sky/emissive shader."},
        {kKernelResource_Indirect, m_indirectKernel, "Failed to compile indirect shader."},
        {kKernelResource_VertexNormals, m_normalsKernel,
         "Failed to compile vertex normals generation shader."},
        {kKernelResource_RayRecord, m_recordKernel, "Failed to compile ray record shader."},
        {kKernelResource_DirectLight, m_directKernel, "Failed to compile direct light shader."},
        {kKernelResource_BounceGather, m_bounceKernel, "Failed to compile bounce shader."},
    };
    for (const auto& k : kernels) {
        if (!LoadKernel(k.id, k.kernel)) {
            PostHostMessage(*m_host, kHostMessage_Error, "%s", k.failure);
            return false;
        }
    }
    vc::BufferDesc desc{};
    desc.byteWidth = sizeof(SLevelInfo);
    desc.usage = vc::Usage::Default;
    desc.bindFlags = vc::Bind_ConstantBuffer;
    if (m_device->CreateBuffer(&desc, nullptr, m_levelInfoBuffer.ReleaseAndGetAddressOf()) !=
        vc::kOk) {
        PostHostMessage(*m_host, kHostMessage_Error, "Failed to created constant buffer.");
        return false;
    }
    desc.byteWidth = sizeof(SRecordConstants);
    if (m_device->CreateBuffer(&desc, nullptr,
                               m_recordConstantsBuffer.ReleaseAndGetAddressOf()) != vc::kOk) {
        PostHostMessage(*m_host, kHostMessage_Error, "Failed to created constant buffer.");
        return false;
    }
    return true;
}
