// The passes of a bake that walks each ray once: the sun and the point lights into arrays of their
// own, the record of every vertex's walks, then the direct light and every bounce gathered from
// it. A relight runs the same passes, skipping what the kept record already holds.
#include "bake/BakeRun.h"
#include "host/HostMessage.h"
#include "kernels/RayRecord.h"

#include <algorithm>
#include <cstring>

namespace {

// Vertices recorded by one dispatch.
constexpr std::uint32_t kRecordBlockVertices = 8192;

// An empty count becomes one element, so that a level without vertices or a record without weights
// still gets a real array.
bool CreateArray(GpuBuffer& record, vc::Device* device, vc::DeviceContext* context,
                 std::uint32_t count, std::uint32_t stride, bool withUav) {
    return CreateGpuBuffer(record, device, context, std::max(count, 1u), stride, withUav, true);
}

void Clear(vc::DeviceContext* context, GpuBuffer& record) {
    const float zero[4] = {0, 0, 0, 0};
    if (record.uav) {
        context->ClearUnorderedAccessViewFloat(record.uav.Get(), zero);
    }
}

} // namespace

std::string CBakeRun::PassName(std::string name) const {
    return m_plan.walks ? "Relight: " + name : name;
}

// The record kernel and the gathers share this one constant buffer, so RecordBlock and RunGather
// upload their own vertex range right before they dispatch. The gathers pass 0 for `pageUnits`,
// since their blocks are packed and have no pages.
void CBakeRun::UploadRecordConstants(std::uint32_t first, std::uint32_t count,
                                     std::uint32_t pageUnits) {
    SRecordConstants constants{};
    constants.info.nSunLightIndex = m_lights.nSunLightIndex;
    constants.info.nSkyLightIndex = m_lights.nSkyLightIndex;
    constants.info.nAnchorLightIndex = m_lights.nAnchorLightIndex;
    constants.info.nTotalSectors = m_census.nTotalSectors;
    constants.info.nTotalSurfaces = m_census.nTotalSurfaces;
    constants.info.nTotalVertices = m_nVerticesGathered;
    constants.info.nTotalLights = m_census.nTotalLights;
    constants.info.nBakeFlags = m_nBakeFlags;
    constants.info.nSkyEmissiveRays = m_inputs.skyEmissiveRays;
    constants.info.nIndirectRays = m_inputs.indirectRays;
    constants.info.normalSmoothCos = m_inputs.normalSmoothCos;
    constants.nFirstVertex = first;
    constants.nVertexCount = count;
    constants.nPageUnits = pageUnits;
    m_tool.context->UpdateSubresource(m_tool.recordConstantsBuffer.Get(), 0, nullptr, &constants, 0,
                                      0);
}

// Ends the pass that its caller began, on both paths, so the callers must not call EndPass
// themselves. The result is a preview: RunPasses gathers the direct light again later, from the
// record.
void CBakeRun::ShowDirectLightSoFar() {
    if (m_tool.monitor == nullptr || StopRequested() || m_bFailed) {
        EndPass(false);
        return;
    }
    // The sun's and the point lights' light so far, without a record: every vertex's sum.
    SRecordBlock all;
    all.count = static_cast<std::uint32_t>(m_nVerticesGathered);
    m_pass.groupsBefore = all.count;
    RunGather(m_tool.directKernel.Get(), all, nullptr, nullptr);
    EndPass(true);
}

// Takes the kept array when the plan finds the sun unchanged, else creates a cleared one for the
// sun kernel to fill. With the sun switched off the array still exists and holds zeros, because
// RunGather binds it for each dispatch.
void CBakeRun::RunSunPass(const SRelightPlan& plan) {
    const auto V = static_cast<std::uint32_t>(m_nVerticesGathered);
    if (plan.sun && m_tool.kept.sunLight.buffer) {
        m_aSunLight = m_tool.kept.sunLight;
        return;
    }
    if (!CreateArray(m_aSunLight, m_tool.device.Get(), m_tool.context.Get(), V, sizeof(float4),
                     true)) {
        Fail("Failed to create the sun light buffer.");
        return;
    }
    Clear(m_tool.context.Get(), m_aSunLight);
    if ((m_nBakeFlags & ELightBake_Sun) != 0 && !StopRequested()) {
        BeginPass(HostPassKey::kSun, PassName("sun"), "rays", 256, V);
        // The group count rounds up: 1000 vertices make (1000 + 255) / 256 = 4 groups, where a
        // plain division would give 3 and leave out the last 232 vertices.
        RunLightingKernel((V + 255) / 256, m_tool.sunKernel.Get(), m_aVertexColorsA,
                          m_aVertexColorsB, &m_aSunLight);
        ShowDirectLightSoFar();
    }
}

// Takes one of three ways: the kept sums as they are, the kept sums with the listed vertices done
// again, or a fresh array for all vertices. `plan.point` with an empty `pointVertices` means that
// no vertex needs a new sum.
void CBakeRun::RunPointLightPass(const SRelightPlan& plan) {
    const auto V = static_cast<std::uint32_t>(m_nVerticesGathered);
    // Held in 64 bits so that the ray totals below do not wrap: 100,000 vertices times 50,000
    // lights is 5,000,000,000, more than 32 bits hold.
    const std::uint64_t lights = static_cast<std::uint64_t>(m_census.nTotalLights);
    if (plan.point && m_tool.kept.pointLight.buffer) {
        m_aPointLight = m_tool.kept.pointLight;
        if (plan.pointVertices.empty() || StopRequested()) {
            return;
        }
        // Only the vertices a changed light reaches, or reached, get their sums again.
        const auto count = static_cast<std::uint32_t>(plan.pointVertices.size());
        {
            // The listed sums go back to zero, the state a full pass starts from after Clear. The
            // inner scope ends the mapping before the kernel is dispatched on the same buffer.
            ScopedMap map(m_aPointLight, vc::MapType::Write);
            if (!map) {
                Fail("Failed to map the point light buffer.");
                return;
            }
            for (const std::uint32_t v : plan.pointVertices) {
                map.As<float4>()[v] = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
            }
        }
        GpuBuffer list;
        if (!UploadUintArray(list, plan.pointVertices, "aRelitVertices")) {
            Fail("Failed to upload the vertices to relight.");
            return;
        }
        BeginPass(HostPassKey::kLights, PassName("point lights"), "rays", lights, count * lights);
        RunLightingKernel(count, m_tool.lightKernel.Get(), list, m_aVertexColorsB, &m_aPointLight);
        ShowDirectLightSoFar();
        return;
    }
    if (!CreateArray(m_aPointLight, m_tool.device.Get(), m_tool.context.Get(), V, sizeof(float4),
                     true)) {
        Fail("Failed to create the point light buffer.");
        return;
    }
    Clear(m_tool.context.Get(), m_aPointLight);
    if ((m_nBakeFlags & ELightBake_Lights) != 0 && !StopRequested()) {
        BeginPass(HostPassKey::kLights, PassName("point lights"), "rays", lights, V * lights);
        RunLightingKernel(V, m_tool.lightKernel.Get(), m_aVertexColorsA, m_aVertexColorsB,
                          &m_aPointLight);
        ShowDirectLightSoFar();
    }
}

// Walks the rays of one block into pages of equal size, then packs the used parts into the block's
// own arrays. False means a failure or a stop. True with `needed` above 0 means that some page was
// too small: the block got no arrays and must be recorded again. True with `needed` at 0 means
// that the block is complete.
bool CBakeRun::RecordBlock(SRecordBlock& block, std::uint32_t pageUnits, std::uint32_t& needed) {
    vc::Device* device = m_tool.device.Get();
    vc::DeviceContext* context = m_tool.context.Get();
    GpuBuffer headers;
    GpuBuffer pages;
    needed = 0;
    {
        // Multiplied in 64 bits so that the size check sees the true value: 8192 vertices with
        // 600,000 units each make 4,915,200,000, which would wrap in 32 bits and could pass as a
        // small buffer.
        const std::uint64_t scratch = std::uint64_t(block.count) * pageUnits;
        if (scratch * sizeof(SRecordUnit) > UINT32_MAX ||
            !CreateArray(headers, device, context, block.count, sizeof(SRayRecordHeader), true) ||
            !CreateGpuBuffer(pages, device, context, std::uint32_t(scratch), sizeof(SRecordUnit),
                             true, true)) {
            Fail("Failed to create the ray record buffers.");
            return false;
        }
        headers.buffer->SetDebugName("aRayRecordHeaders");
        pages.buffer->SetDebugName("aRayRecordPages");
        UploadRecordConstants(block.first, block.count, pageUnits);
        context->CSSetShader(m_tool.recordKernel.Get());
        vc::Buffer* constants = m_tool.recordConstantsBuffer.Get();
        context->CSSetConstantBuffers(0, 1, &constants);
        vc::ShaderResourceView* const views[7] = {
            m_aSectorMasks.srv.Get(),  m_aLayerMasks.srv.Get(), m_aSectors.srv.Get(),
            m_aSurfaces.srv.Get(),     m_aVertices.srv.Get(),   m_aLights.srv.Get(),
            m_aVertexNormals.srv.Get()};
        context->CSSetShaderResources(0, 7, views);
        vc::UnorderedAccessView* const writable[2] = {headers.uav.Get(), pages.uav.Get()};
        context->CSSetUnorderedAccessViews(0, 2, writable, nullptr);
        context->Dispatch(block.count, 1, 1);
        UnbindComputeStage(*context);
        context->Flush();
        if (StopRequested()) {
            return false;
        }
        // A vertex whose weights did not fit says how many it has: the caller records the block
        // again with pages that hold the largest.
        std::uint32_t largest = 0;
        std::uint64_t total = 0;
        {
            ScopedMap map(headers, vc::MapType::Read);
            if (!map) {
                Fail("Failed to map the ray record for download.");
                return false;
            }
            const SRayRecordHeader* h = map.As<SRayRecordHeader>();
            for (std::uint32_t i = 0; i < block.count; ++i) {
                // The header counts a vertex's units even when they exceed its page: with pages of
                // 64 units and counts of 10, 200 and 30, `largest` becomes 200 and is handed back
                // as `needed`.
                largest = std::max(largest, RecordUnits(h[i]));
                total += RecordUnits(h[i]);
            }
        }
        if (largest > pageUnits) {
            needed = largest;
            return true;
        }
        if (total > UINT32_MAX / sizeof(SRecordUnit)) {
            Fail("The ray record is too large.");
            return false;
        }
        // The weights packed in vertex order, without the pages' unused room.
        if (!CreateArray(block.headers, device, context, block.count, sizeof(SRayRecordHeader),
                         false) ||
            !CreateArray(block.units, device, context, std::uint32_t(total), sizeof(SRecordUnit),
                         false)) {
            Fail("Failed to create the ray record buffers.");
            return false;
        }
        block.headers.buffer->SetDebugName("aRecordHeaders");
        block.units.buffer->SetDebugName("aRecordUnits");
        ScopedMap from(headers, vc::MapType::Read);
        ScopedMap page(pages, vc::MapType::Read);
        ScopedMap toHeaders(block.headers, vc::MapType::Write);
        ScopedMap toUnits(block.units, vc::MapType::Write);
        if (!from || !page || !toHeaders || !toUnits) {
            Fail("Failed to map the ray record for download.");
            return false;
        }
        // Running offset in units. Counts of 3, 0 and 5 give first units 0, 3 and 3 and a packed
        // length of 8; a vertex without weights copies nothing and shares its offset with the next
        // one.
        std::uint32_t next = 0;
        for (std::uint32_t i = 0; i < block.count; ++i) {
            SRayRecordHeader h = from.As<SRayRecordHeader>()[i];
            const std::uint32_t units = RecordUnits(h);
            std::memcpy(toUnits.As<SRecordUnit>() + next,
                        page.As<SRecordUnit>() + std::size_t(i) * pageUnits,
                        units * sizeof(SRecordUnit));
            // The offset counts from the start of this block's own units, so a block can be kept
            // and gathered by itself, in a later relight too.
            h.nFirstUnit = next;
            next += units;
            toHeaders.As<SRayRecordHeader>()[i] = h;
        }
        return true;
    }
}

// Fills m_blocks in vertex order without gaps, until a stop or a failure cuts it short; RunPasses
// then returns before it gathers from a partial record. Blocks are recorded even when neither kind
// of ray is on, because the direct gather goes block by block and would otherwise have nothing to
// run over.
void CBakeRun::RecordWalks(const BakeSettings& settings) {
    const auto V = static_cast<std::uint32_t>(m_nVerticesGathered);
    const std::uint32_t flags = m_nBakeFlags;
    const bool sky =
        (flags & (ELightBake_Sky | ELightBake_Emissive)) && settings.sky_emissive_ray_count > 0;
    const bool bounce = (flags & ELightBake_Indirect) && settings.indirect_ray_count > 0;
    // The two kinds of rays are counted once when their numbers are equal and added when they
    // differ: 256 sky rays and 64 bounce rays give 256 + 64 = 320, while 256 of each give 256.
    const std::uint64_t rays =
        std::uint64_t(std::max(sky ? settings.sky_emissive_ray_count : 0,
                               bounce ? settings.indirect_ray_count : 0)) +
        std::uint64_t(sky && bounce &&
                              settings.sky_emissive_ray_count != settings.indirect_ray_count
                          ? std::min(settings.sky_emissive_ray_count, settings.indirect_ray_count)
                          : 0);
    BeginPass(HostPassKey::kSky, "rays of the sky, emissive surfaces and bounces", "rays",
              std::max<std::uint64_t>(rays, 1), V * std::max<std::uint64_t>(rays, 1));
    for (std::uint32_t first = 0; first < V && !StopRequested() && !m_bFailed;
         first += kRecordBlockVertices) {
        SRecordBlock block;
        block.first = first;
        block.count = std::min(kRecordBlockVertices, V - first);
        m_pass.groupsBefore = first;
        std::uint32_t needed = 0;
        if (!RecordBlock(block, m_tool.firstPageUnits, needed)) {
            return;
        }
        if (needed == 0) {
            m_blocks.push_back(std::move(block));
            continue;
        }
        // Some vertex reaches more corners than a page holds: the block again, in parts whose
        // pages hold that many and take no more room than the block's pages did.
        const std::uint32_t part = std::max(1u, std::uint32_t(std::uint64_t(kRecordBlockVertices) *
                                                              m_tool.firstPageUnits / needed));
        // With first pages of 64 units and a vertex that needs 200, `part` is 8192 * 64 / 200 =
        // 2621, so a full block is redone as 2621, 2621, 2621 and 329 vertices. When one vertex
        // needs more than the whole block's room, the division gives 0, which is raised to 1 so
        // that the loop still advances.
        for (std::uint32_t at = first; at < first + block.count; at += part) {
            SRecordBlock piece;
            piece.first = at;
            piece.count = std::min(part, first + block.count - at);
            m_pass.groupsBefore = at;
            std::uint32_t again = 0;
            if (!RecordBlock(piece, needed, again)) {
                return;
            }
            // `needed` was the largest count in the whole block, so each piece fits its pages
            // unless the second walk of the same rays found more weights than the first.
            if (again != 0) {
                Fail("The ray record changed between two walks of the same rays.");
                return;
            }
            m_blocks.push_back(std::move(piece));
        }
    }
}

// Runs one group per vertex of the block. `input` and `output` may be null and leave their slots
// empty, as in the direct gather, while m_aVertexAccumulation is bound for writing each time.
// `sixth` replaces the point light array in its slot; the bounce gather passes the albedo-weighted
// light there.
void CBakeRun::RunGather(vc::ComputeShader* kernel, const SRecordBlock& block, GpuBuffer* input,
                         GpuBuffer* output, GpuBuffer* sixth) {
    vc::DeviceContext* context = m_tool.context.Get();
    UploadRecordConstants(block.first, block.count, 0);
    context->CSSetShader(kernel);
    vc::Buffer* constants = m_tool.recordConstantsBuffer.Get();
    context->CSSetConstantBuffers(0, 1, &constants);
    vc::ShaderResourceView* const views[8] = {block.headers.srv.Get(),
                                              block.units.srv.Get(),
                                              m_aSunLight.srv.Get(),
                                              m_aSurfaces.srv.Get(),
                                              m_aVertices.srv.Get(),
                                              m_aLights.srv.Get(),
                                              (sixth ? sixth : &m_aPointLight)->srv.Get(),
                                              input ? input->srv.Get() : nullptr};
    context->CSSetShaderResources(0, 8, views);
    vc::UnorderedAccessView* const writable[2] = {output ? output->uav.Get() : nullptr,
                                                  m_aVertexAccumulation.uav.Get()};
    context->CSSetUnorderedAccessViews(0, 2, writable, nullptr);
    context->Dispatch(block.count, 1, 1);
    // What one gather writes the next one reads, the albedo light within a bounce and the bounced
    // light from one bounce to the next, so the bindings are dropped before the arrays are bound
    // the other way round.
    UnbindComputeStage(*context);
    context->Flush();
}

// The order of the stages matters. The sun and point light arrays come first because the direct
// gather reads them, the direct light then seeds the bounces, and the ambient lights come last, so
// that no bounce carries them on.
void CBakeRun::RunPasses(const BakeSettings& settings) {
    if (m_tool.walkEachPass) {
        m_plan = {};
        RunPassesWalkingEachPass(settings);
        return;
    }
    const auto V = static_cast<std::uint32_t>(m_nVerticesGathered);
    // Has to run before the walks, because RecordBlock binds m_aVertexNormals as an input.
    if (!m_bKeptNormals && settings.normal_smoothing_angle > 0 && m_census.nTotalVertices > 0) {
        const auto all = static_cast<std::uint64_t>(m_census.nTotalVertices);
        BeginPass(HostPassKey::kNormals, "vertex normals", "vertices", 256, all);
        RunNormalsKernel();
        EndPass(false);
    }
    RunSunPass(m_plan);
    RunPointLightPass(m_plan);
    if (StopRequested() || m_bFailed) {
        return;
    }
    if (m_plan.walks) {
        m_blocks = m_tool.kept.blocks;
        BeginPass(HostPassKey::kSky, PassName("sky and emissive"), "vertices", 1, V);
    } else {
        m_blocks.clear();
        RecordWalks(settings);
    }
    if (StopRequested() || m_bFailed) {
        return;
    }
    // The direct light, gathered with the sky's and the emissive surfaces' from the record.
    for (const SRecordBlock& block : m_blocks) {
        m_pass.groupsBefore = V; // the pass's work is done; the gather only reports its end
        RunGather(m_tool.directKernel.Get(), block, nullptr, nullptr);
    }
    EndPass(true);

    // The two arrays take turns: bounce 1 reads A and writes B, bounce 2 reads B and writes A.
    // After each swap `input` names the newest light, so after 3 bounces it is B, and that is what
    // the ambient pass receives.
    GpuBuffer* input = &m_aVertexColorsA;
    GpuBuffer* output = &m_aVertexColorsB;
    if ((m_nBakeFlags & ELightBake_Indirect) && settings.indirect_ray_count > 0) {
        // Bounce 1 carries on the direct light, so the accumulated direct sum is copied into the
        // first input.
        if (m_aVertexColorsA.buffer && m_aVertexAccumulation.buffer) {
            m_tool.context->CopyResource(m_aVertexColorsA.buffer.Get(),
                                         m_aVertexAccumulation.buffer.Get());
        }
        const std::int32_t bounces = settings.indirect_bounces;
        if (!CreateArray(m_aAlbedoLight, m_tool.device.Get(), m_tool.context.Get(), V,
                         sizeof(float4), true)) {
            Fail("Failed to create the bounce buffers.");
            return;
        }
        for (std::int32_t bounce = 1; bounce <= bounces && !StopRequested(); ++bounce) {
            BeginPass(HostPassKey::Bounce(bounce).c_str(),
                      PassName("indirect light, bounce " + std::to_string(bounce) + " of " +
                               std::to_string(bounces)),
                      "vertices", 1, V);
            // From the second bounce on, this array still holds the light that the bounce before
            // took as its input, so it has to start from zero again.
            Clear(m_tool.context.Get(), *output);
            // The hits' light times their albedo, once per vertex rather than once per weight.
            SRecordBlock all;
            all.count = V;
            m_pass.perGroup = 0; // reported as the start of the pass
            RunGather(m_tool.albedoLightKernel.Get(), all, input, &m_aAlbedoLight);
            m_pass.perGroup = 1;
            for (const SRecordBlock& block : m_blocks) {
                m_pass.groupsBefore = block.first;
                RunGather(m_tool.bounceKernel.Get(), block, input, output, &m_aAlbedoLight);
            }
            std::swap(input, output);
            EndPass(true);
        }
    }
    if (!StopRequested()) {
        BeginPass(HostPassKey::kAmbient, PassName("ambient lights"), "vertices", 1, V);
        RunLightingKernel(V, m_tool.ambientKernel.Get(), *input, *output);
        EndPass(true);
    }
}
