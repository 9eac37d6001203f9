// Rays per second of the lighting kernels on a generated level of more than 1,000 box rooms,
// dispatched through the compute device on one worker thread and on all cores.

#include "GridLevel.h"
#include "bake/KernelPrograms.h"
#include "kernels/Baking.h"
#include "platform/compute/Compute.h"
#include "platform/module/ModuleResources.h"
#include "tests/compute/DeviceLevel.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// How many rays each pass traces on the level (the kernels do not count; this repeats their
// cheap rejections).
struct RayCounts {
    std::uint64_t sun = 0, pointLight = 0, skyEmissive = 0, indirect = 0;
};

// Visits every vertex of the level, so the totals match one dispatch over all of it. The level's
// sun index must name an entry of level.lights, as MakeGridLevel sets it.
RayCounts CountRays(fixture::BuiltLevel& level) {
    RayCounts counts;
    const LightingResources r = level.Resources();
    const SLight& sunLight = level.lights[std::size_t(level.info.nSunLightIndex)];
    // The sun light's position serves as a direction from the origin, so its length drops out:
    // {30, 20, 60} has length 70 and becomes about {0.43, 0.29, 0.86}.
    const float3 toSun = normalize(xyz(sunLight.position));
    for (std::int32_t v = 0; v < level.info.nTotalVertices; ++v) {
        SVertexData vd;
        // A rejected vertex adds nothing to any count, not even the fixed number of sky and
        // indirect rays.
        if (!GetVertexData(r, vd, v)) {
            continue;
        }
        counts.sun += dot(vd.normal, toSun) > 0.0f ? 1 : 0;
        counts.skyEmissive += std::uint64_t(level.info.nSkyEmissiveRays);
        counts.indirect += std::uint64_t(level.info.nIndirectRays);
        for (const SLight& light : level.lights) {
            // Only lights placed in a sector count here; the generated sun and sky lights have
            // sector -1 and fail the first test already.
            if (light.nSectorIndex < 0 ||
                (light.nFlags & (ELight_Sun | ELight_Sky | ELight_Ambient)))
                continue;
            const float3 l = xyz(light.position) - vd.vertex;
            // Comparing squares avoids a root: with the default range of 12, a light whose squared
            // distance is 144 or more is dropped, as is one behind or level with the vertex's
            // surface.
            if (dot(l, vd.normal) <= 0.0f || dot(l, l) >= light.range * light.range) {
                continue;
            }
            // A light in the vertex's own sector costs no ray, and neither does one flagged as not
            // blocked.
            if ((light.nFlags & ELight_NotBlocked) == 0 && light.nSectorIndex != vd.nSectorIndex) {
                ++counts.pointLight;
            }
        }
    }
    return counts;
}

// The level with everything needed to dispatch on it. The member order matters: rays is computed
// from level, so level must be declared first, and arrays is declared last so that it is destroyed
// while the device and context references are still held.
struct Scene {
    fixture::BuiltLevel level;
    RayCounts rays;
    vc::Ref<vc::Device> device;
    vc::Ref<vc::DeviceContext> context;
    std::unique_ptr<DeviceLevel> arrays;

    Scene() : level(MakeGridLevel(GridLevelShape{})), rays(CountRays(level)) {
        RegisterBakeKernelPrograms();
        const vc::FeatureLevel fl = vc::FeatureLevel::Level_11_1;
        if (vc::CreateDevice(&fl, 1, 7, device.GetAddressOf(), nullptr, context.GetAddressOf()) !=
            vc::kOk) {
            throw std::runtime_error("no compute device");
        }
        arrays = std::make_unique<DeviceLevel>(device.Get(), context.Get(), level,
                                               std::vector<std::uint32_t>{0},
                                               std::vector<std::uint32_t>{0});
        if (!arrays->Ok()) {
            throw std::runtime_error("could not create the level's buffers");
        }
        std::printf("level: %zu sectors, %zu surfaces, %zu vertices, %zu lights\n",
                    level.sectors.size(), level.surfaces.size(), level.vertices.size(),
                    level.lights.size());
    }

    // Creates a new shader on each call and throws when the resource is missing or creation fails,
    // so RunPass can use the result without a check.
    vc::Ref<vc::ComputeShader> Kernel(std::uint32_t id) {
        const auto blob = vmod::FindResource(kVeltraneModuleName, vmod::ResourceType::RcData, id);
        vc::Ref<vc::ComputeShader> shader;
        if (!blob || device->CreateComputeShader(blob->data, blob->size, nullptr,
                                                 shader.GetAddressOf()) != vc::kOk) {
            throw std::runtime_error("no kernel");
        }
        return shader;
    }
};

// Built on the first call and then shared by all the benchmarks, so the level and its buffers are
// made once. RunPass calls this before its timed loop, which keeps the setup out of the figures.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

enum class Pass { Sun, PointLight, SkyEmissive, Indirect };

void RunPass(benchmark::State& state, Pass pass) {
    Scene& scene = TheScene();
    // The argument is 1 for one worker thread or 0 for all cores.
    vc::SetWorkerThreads(static_cast<int>(state.range(0)));
    const auto vertices = static_cast<std::uint32_t>(scene.level.vertices.size());
    std::uint32_t id = 0;
    // One group per vertex, unless the pass below sets its own count.
    std::uint32_t groups = vertices;
    std::uint64_t rays = 0;
    switch (pass) {
    case Pass::Sun:
        id = kKernelResource_Sun;
        // The sun kernel takes 256 vertices per group, rounded up so that a partial last block
        // still runs: 1000 vertices need 4 groups.
        groups = (vertices + 255) / 256;
        rays = scene.rays.sun;
        break;
    case Pass::PointLight:
        id = kKernelResource_PointLight;
        rays = scene.rays.pointLight;
        break;
    case Pass::SkyEmissive:
        id = kKernelResource_SkyEmissive;
        rays = scene.rays.skyEmissive;
        break;
    case Pass::Indirect:
        id = kKernelResource_Indirect;
        rays = scene.rays.indirect;
        break;
    }
    auto kernel = scene.Kernel(id);
    for (auto _ : state) {
        scene.arrays->RunLighting(kernel.Get(), groups);
    }
    state.counters["rays"] = double(rays);
    // rays is the count for one dispatch, so it is multiplied by the iterations; kIsRate then
    // divides by the measured time.
    state.counters["rays_per_second"] =
        benchmark::Counter(double(rays) * double(state.iterations()), benchmark::Counter::kIsRate);
    // The worker setting outlives this run, so it is put back to all cores.
    vc::SetWorkerThreads(0);
}

void Configure(benchmark::internal::Benchmark* b) {
    // Real time is needed because the work runs on worker threads, which the calling thread's CPU
    // time would not show.
    b->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK_CAPTURE(RunPass, sun, Pass::Sun)->Apply(Configure);
BENCHMARK_CAPTURE(RunPass, point_light, Pass::PointLight)->Apply(Configure);
BENCHMARK_CAPTURE(RunPass, sky_emissive, Pass::SkyEmissive)->Apply(Configure);
BENCHMARK_CAPTURE(RunPass, indirect, Pass::Indirect)->Apply(Configure);

BENCHMARK_MAIN();
