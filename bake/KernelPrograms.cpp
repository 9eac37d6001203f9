// Adapters from the device's slot bindings to the kernels' typed arrays. A slot whose element
// size does not match what the kernel declares counts as empty, as does a constant buffer too
// small for the level record (the kernels then see zero counts and do nothing).

#include "bake/KernelPrograms.h"

#include "kernels/BakeAmbient.h"
#include "kernels/Indirect.h"
#include "kernels/KernelResources.h"
#include "kernels/LightGrid.h"
#include "kernels/PointLight.h"
#include "kernels/RayRecord.h"
#include "kernels/SkyEmissive.h"
#include "kernels/Sun.h"
#include "kernels/VertexNormals.h"
#include "kernels/WalkGeometry.h"
#include "platform/compute/Compute.h"
#include "platform/module/ModuleResources.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const SLevelInfo kEmptyLevelInfo{};

std::atomic<bool> gSingleRayWalk{false};

template <class T>
KernelArray<const T> Read(const vc::BoundResource& slot) {
    if (slot.data == nullptr || slot.stride != sizeof(T)) {
        return {};
    }
    return {static_cast<const T*>(slot.data), slot.elementCount};
}

template <class T>
KernelArray<T> Write(const vc::BoundWritable& slot) {
    if (slot.data == nullptr || slot.stride != sizeof(T)) {
        return {};
    }
    return {static_cast<T*>(slot.data), slot.elementCount};
}

const SLevelInfo* LevelInfo(const vc::KernelBindings& b) {
    if (b.constants == nullptr || b.constantsSize < sizeof(SLevelInfo)) {
        return &kEmptyLevelInfo;
    }
    return static_cast<const SLevelInfo*>(b.constants);
}

// t0..t7, u0, u1, b0 of the lighting kernels.
LightingResources LightingFromBindings(const vc::KernelBindings& b) {
    return LightingResources{Read<std::uint32_t>(b.srv[0]),
                             Read<std::uint32_t>(b.srv[1]),
                             Read<SSector>(b.srv[2]),
                             Read<SSurface>(b.srv[3]),
                             Read<SVertex>(b.srv[4]),
                             Read<SLight>(b.srv[5]),
                             Read<int4>(b.srv[6]),
                             Read<float4>(b.srv[7]),
                             Write<float4>(b.uav[0]),
                             Write<float4>(b.uav[1]),
                             LevelInfo(b)};
}

const SRecordConstants* RecordConstants(const vc::KernelBindings& b) {
    static const SRecordConstants kEmpty{};
    if (b.constants == nullptr || b.constantsSize < sizeof(SRecordConstants)) {
        return &kEmpty;
    }
    return static_cast<const SRecordConstants*>(b.constants);
}

// t0..t6, u0 (headers), u1 (pages), b0 of the record kernel.
RayRecordResources RecordFromBindings(const vc::KernelBindings& b) {
    LightingResources lighting = LightingFromBindings(b);
    lighting.aVertexColors = {};
    lighting.aVertexColorsWrite = {};
    lighting.aVertexAccumulation = {};
    return RayRecordResources{lighting, Write<SRayRecordHeader>(b.uav[0]),
                              Write<SRecordUnit>(b.uav[1]), RecordConstants(b)};
}

// t0..t7, u0, u1, b0 of the gathers.
LightGatherResources GatherFromBindings(const vc::KernelBindings& b) {
    return LightGatherResources{
        Read<SRayRecordHeader>(b.srv[0]), Read<SRecordUnit>(b.srv[1]), Read<float4>(b.srv[2]),
        Read<SSurface>(b.srv[3]),         Read<SVertex>(b.srv[4]),     Read<SLight>(b.srv[5]),
        Read<float4>(b.srv[6]),           Read<float4>(b.srv[6]),      Read<float4>(b.srv[7]),
        Write<float4>(b.uav[0]),          Write<float4>(b.uav[1]),     RecordConstants(b)};
}

// t3..t6, u0, b0 of the vertex normals kernel.
NormalsResources NormalsFromBindings(const vc::KernelBindings& b) {
    return NormalsResources{Read<SSurface>(b.srv[3]),      Read<SVertex>(b.srv[4]),
                            Read<std::uint32_t>(b.srv[5]), Read<std::uint32_t>(b.srv[6]),
                            Write<int4>(b.uav[0]),         LevelInfo(b)};
}

// Surfaces and vertices are read by every lighting kernel through trusted record indices; without
// them a dispatch does nothing rather than read what is not there.
bool HasGeometry(const LightingResources& r) {
    return r.aSectors.data() != nullptr && r.aSurfaces.data() != nullptr &&
           r.aVertices.data() != nullptr;
}

// What a lighting dispatch derives once from its bindings: the walk records for every kernel
// (they all walk rays), the light grid for those that loop over the lights.
struct PreparedLighting {
    std::shared_ptr<const WalkGeometry> walk;
    std::unique_ptr<LightGrid> lightGrid;
};

template <class T>
bool SameArray(const std::vector<std::uint8_t>& kept, const KernelArray<const T>& now) {
    const std::size_t bytes = now.size() * sizeof(T);
    return kept.size() == bytes && (bytes == 0 || std::memcmp(kept.data(), now.data(), bytes) == 0);
}

template <class T>
void Keep(std::vector<std::uint8_t>& kept, const KernelArray<const T>& now) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(now.data());
    kept.assign(bytes, bytes + now.size() * sizeof(T));
}

// The walk records of the last geometry they were made from. A bake dispatches many kernels over
// one level (the record kernel a block of vertices at a time), and a relight bakes the same
// level again; the records depend on the sectors, surfaces and vertices alone, compared here
// byte for byte.
std::shared_ptr<const WalkGeometry> WalkFor(const LightingResources& r) {
    static std::mutex mutex;
    static std::vector<std::uint8_t> sectors, surfaces, vertices;
    static std::shared_ptr<const WalkGeometry> walk;
    const std::lock_guard lock(mutex);
    if (walk == nullptr || !SameArray(sectors, r.aSectors) || !SameArray(surfaces, r.aSurfaces) ||
        !SameArray(vertices, r.aVertices)) {
        walk = nullptr; // not two at a time
        walk = BuildWalkGeometry(r);
        Keep(sectors, r.aSectors);
        Keep(surfaces, r.aSurfaces);
        Keep(vertices, r.aVertices);
    }
    return walk;
}

template <bool kLightGrid>
std::shared_ptr<const void> PrepareLighting(const vc::KernelBindings& b) {
    const LightingResources r = LightingFromBindings(b);
    auto prepared = std::make_shared<PreparedLighting>();
    prepared->walk = WalkFor(r);
    if constexpr (kLightGrid) {
        prepared->lightGrid = BuildLightGrid(r);
    }
    return prepared;
}

template <void (*Kernel)(const LightingResources&, std::uint32_t)>
void RunLighting(const vc::KernelBindings& b, std::uint32_t groupX, std::uint32_t /*groupY*/,
                 std::uint32_t /*groupZ*/) {
    LightingResources r = LightingFromBindings(b);
    if (const auto* prepared = static_cast<const PreparedLighting*>(b.prepared)) {
        r.walk = prepared->walk.get();
        r.lightGrid = prepared->lightGrid.get();
    }
    r.singleRayWalk = gSingleRayWalk.load(std::memory_order_relaxed);
    r.aVertexList = Read<std::uint32_t>(b.srv[7]);
    if (HasGeometry(r)) {
        Kernel(r, groupX);
    }
}

void RunRecord(const vc::KernelBindings& b, std::uint32_t groupX, std::uint32_t /*groupY*/,
               std::uint32_t /*groupZ*/) {
    RayRecordResources r = RecordFromBindings(b);
    if (const auto* prepared = static_cast<const PreparedLighting*>(b.prepared)) {
        r.lighting.walk = prepared->walk.get();
    }
    r.lighting.singleRayWalk = gSingleRayWalk.load(std::memory_order_relaxed);
    if (HasGeometry(r.lighting)) {
        RayRecordGroup(r, groupX);
    }
}

template <void (*Kernel)(const LightGatherResources&, std::uint32_t)>
void RunGather(const vc::KernelBindings& b, std::uint32_t groupX, std::uint32_t /*groupY*/,
               std::uint32_t /*groupZ*/) {
    const LightGatherResources r = GatherFromBindings(b);
    if (r.aSurfaces.data() != nullptr && r.aVertices.data() != nullptr) {
        Kernel(r, groupX);
    }
}

void RunNormals(const vc::KernelBindings& b, std::uint32_t groupX, std::uint32_t /*groupY*/,
                std::uint32_t /*groupZ*/) {
    const NormalsResources r = NormalsFromBindings(b);
    if (r.aSurfaces.data() != nullptr && r.aVertices.data() != nullptr) {
        VertexNormalsGroup(r, groupX);
    }
}

struct ProgramEntry {
    std::uint32_t resourceId;
    vc::KernelProgram program;
};

const ProgramEntry kPrograms[] = {
    {kKernelResource_Sun, {kKernelProgram_Sun, &RunLighting<SunGroup>, &PrepareLighting<false>}},
    {kKernelResource_PointLight,
     {kKernelProgram_PointLight, &RunLighting<PointLightGroup>, &PrepareLighting<true>}},
    {kKernelResource_Ambient,
     {kKernelProgram_Ambient, &RunLighting<BakeAmbientGroup>, &PrepareLighting<true>}},
    {kKernelResource_SkyEmissive,
     {kKernelProgram_SkyEmissive, &RunLighting<SkyEmissiveGroup>, &PrepareLighting<false>}},
    {kKernelResource_Indirect,
     {kKernelProgram_Indirect, &RunLighting<IndirectGroup>, &PrepareLighting<false>}},
    {kKernelResource_VertexNormals, {kKernelProgram_VertexNormals, &RunNormals}},
    {kKernelResource_RayRecord, {kKernelProgram_RayRecord, &RunRecord, &PrepareLighting<false>}},
    {kKernelResource_DirectLight, {kKernelProgram_DirectLight, &RunGather<DirectLightGroup>}},
    {kKernelResource_BounceGather, {kKernelProgram_BounceGather, &RunGather<BounceGatherGroup>}},
    {kKernelResource_AlbedoLight, {kKernelProgram_AlbedoLight, &RunGather<AlbedoLightGroup>}},
};

} // namespace

void SetSingleRayWalk(bool single) {
    gSingleRayWalk.store(single, std::memory_order_relaxed);
}

void RegisterBakeKernelPrograms() {
    for (const ProgramEntry& entry : kPrograms) {
        vc::RegisterKernelProgram(entry.program);
        vmod::RegisterResource(kVeltraneModuleName, vmod::ResourceType::RcData, entry.resourceId,
                               vc::MakeKernelBytecode(entry.program.name));
    }
}
