/*
 * Times the lighting kernels directly, without a compute device, on a sample of vertices.
 * MeasurePasses prepares the resources, turns the vertices into group lists and works out how many
 * rays each pass traces on them. Each pass then goes through Time twice, first on one thread and
 * then on all cores, and yields one PassRate. The rays are counted separately, by repeating the
 * kernels' rejections, so a change to those rejections must be made in CountDirectRays too.
 */
#include "PassRates.h"

#include "SettleWorkers.h"
#include "kernels/BakeAmbient.h"
#include "kernels/Baking.h"
#include "kernels/Indirect.h"
#include "kernels/KernelMath.h"
#include "kernels/LightGrid.h"
#include "kernels/PointLight.h"
#include "kernels/SkyEmissive.h"
#include "kernels/Sun.h"
#include "kernels/WalkGeometry.h"

#include <chrono>
#include <set>
#include <tbb/parallel_for.h>

namespace {

using GroupFn = void (*)(const LightingResources&, std::uint32_t);

// Seconds per run of the groups; short passes are repeated until the clock has something to
// measure.
double Time(const std::vector<std::uint32_t>& groups, const LightingResources& r, GroupFn fn,
            bool allCores) {
    constexpr double kMinSeconds = 0.2;
    if (!allCores) {
        // Done before the clock starts, so its cost stays out of the measurement.
        SettleWorkers();
    }
    const auto t = std::chrono::steady_clock::now();
    double elapsed = 0.0;
    int runs = 0;
    // The body runs at least once, so the division below is never by zero. A pass of 0.03 s runs 7
    // times, to 0.21 s, and one longer than kMinSeconds runs once.
    do {
        if (allCores) {
            tbb::parallel_for(std::size_t(0), groups.size(),
                              [&](std::size_t i) { fn(r, groups[i]); });
        } else {
            for (std::uint32_t g : groups) {
                fn(r, g);
            }
        }
        ++runs;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    } while (elapsed < kMinSeconds);
    return elapsed / runs;
}

// The rays the point light and sun passes trace: their cheap rejections repeated.
void CountDirectRays(const LightingResources& r, const std::vector<std::int32_t>& vertices,
                     std::uint64_t& sun, std::uint64_t& point) {
    // Adds to sun and point without clearing them, so the caller must pass them in at zero.
    const SLevelInfo& info = *r.g_levelInfo;
    float3 toSun = xyz(r.aLights[info.nSunLightIndex].position);
    // With an anchor light, the sun's direction runs from the anchor to the sun light; otherwise
    // it runs from the origin.
    if (info.nAnchorLightIndex >= 0) {
        toSun = toSun - xyz(r.aLights[info.nAnchorLightIndex].position);
    }
    toSun = normalize(toSun);
    for (std::int32_t v : vertices) {
        SVertexData vd;
        if (!GetVertexData(r, vd, v)) {
            continue;
        }
        sun += dot(vd.normal, toSun) > 0.0f;
        for (std::uint32_t i = 0; i < r.aLights.size(); ++i) {
            const SLight& light = r.aLights[i];
            if (light.nSectorIndex < 0 ||
                (light.nFlags & (ELight_Sun | ELight_Sky | ELight_Ambient)) != 0) {
                continue;
            }
            const float3 l = xyz(light.position) - vd.vertex;
            if (dot(l, vd.normal) > 0.0f && dot(l, l) < light.range * light.range &&
                (light.nFlags & ELight_NotBlocked) == 0 && light.nSectorIndex != vd.nSectorIndex) {
                ++point;
            }
        }
    }
}

} // namespace

std::vector<PassRate> MeasurePasses(SceneArrays& scene, const std::vector<std::int32_t>& vertices) {
    // As a dispatch runs the kernels: over the prepared walk records, with the light grid.
    const std::unique_ptr<WalkGeometry> walk = BuildWalkGeometry(scene.Resources());
    const std::unique_ptr<LightGrid> lightGrid = BuildLightGrid(scene.Resources());
    LightingResources r = scene.Resources();
    // r only borrows these two, so walk and lightGrid must live until the last pass has run.
    r.walk = walk.get();
    r.lightGrid = lightGrid.get();
    std::vector<std::uint32_t> perVertex(vertices.begin(), vertices.end());
    // The sun pass takes block numbers, and the set keeps each block once: vertices 256 to 511 all
    // give block 1. The sample should hold whole blocks, because a sun group covers its full block
    // while the rays are counted only for the vertices listed.
    std::set<std::uint32_t> blocks;
    for (std::int32_t v : vertices) {
        blocks.insert(std::uint32_t(v) / 256);
    }
    const std::vector<std::uint32_t> perBlock(blocks.begin(), blocks.end());

    std::uint64_t accepted = 0;
    for (std::int32_t v : vertices) {
        SVertexData vd;
        // Adds 1 for each vertex that has data; these are the ones that trace the fixed ray counts
        // below, so 1000 of them at 256 rays make 256,000.
        accepted += GetVertexData(r, vd, v);
    }
    std::uint64_t sunRays = 0, pointRays = 0;
    CountDirectRays(r, vertices, sunRays, pointRays);

    std::vector<PassRate> out;
    const auto run = [&](const char* name, std::uint64_t rays, const std::vector<std::uint32_t>& g,
                         GroupFn fn) {
        PassRate p{name, rays, 0.0, 0.0};
        p.seconds1 = Time(g, r, fn, false);
        p.secondsAll = Time(g, r, fn, true);
        out.push_back(p);
    };
    run("sun", sunRays, perBlock, SunGroup);
    run("point lights", pointRays, perVertex, PointLightGroup);
    run("sky+emissive", accepted * std::uint64_t(scene.info.nSkyEmissiveRays), perVertex,
        SkyEmissiveGroup);
    run("indirect", accepted * std::uint64_t(scene.info.nIndirectRays), perVertex, IndirectGroup);
    // This pass reports vertices in place of rays, so its rate can't be compared with the others.
    run("ambient (vertices)", accepted, perVertex, BakeAmbientGroup);
    return out;
}
