#pragma once
// What lives as long as the tool window: the compute device with its kernels and constant
// buffers, the resource caches, the services the host offers, and the record the last bake kept.
// Each bake borrows it (see BakeRun.h).

#include "bake/BakeRecord.h"
#include "cleave/CleaveCommand.h"
#include "host/HostBakeMonitor.h"
#include "host/HostEditor.h"
#include "platform/compute/Compute.h"
#include "scene/ResourceCaches.h"

struct SBakeTool {
    IHostEditor* host = nullptr; // borrowed from the host, never released

    vc::Ref<vc::Device> device;
    vc::Ref<vc::DeviceContext> context;
    vc::Ref<vc::Buffer> levelInfoBuffer;
    vc::Ref<vc::Buffer> recordConstantsBuffer;
    vc::Ref<vc::ComputeShader> sunKernel;
    vc::Ref<vc::ComputeShader> lightKernel;
    vc::Ref<vc::ComputeShader> ambientKernel;
    vc::Ref<vc::ComputeShader> skyEmissiveKernel;
    vc::Ref<vc::ComputeShader> indirectKernel;
    vc::Ref<vc::ComputeShader> normalsKernel;
    vc::Ref<vc::ComputeShader> recordKernel;
    vc::Ref<vc::ComputeShader> directKernel;
    vc::Ref<vc::ComputeShader> bounceKernel;
    vc::Ref<vc::ComputeShader> albedoLightKernel;

    CResourceCaches caches;
    AskYesNo ask;
    IHostBakeMonitor* monitor = nullptr; // borrowed from the host
    SKeptRecord kept;
    bool walkEachPass = false;
    // The units of each vertex's page when its walks are recorded; a vertex that reaches more
    // corners has its block recorded again in parts (tests make it small to take that way).
    std::uint32_t firstPageUnits = 1024;
};
