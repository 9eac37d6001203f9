/*
 * Times single bakes of generated rooms levels. Both public functions choose the seed and settings
 * and pass them to one helper, which generates the level and opens the device before the clock
 * starts, so that only the bake call is measured.
 */
#include "BakeScaling.h"

#include "applib/levelgen/LevelGen.h"
#include "bake/KernelPrograms.h"
#include "bake/VeltraneBaker.h"
#include "platform/compute/Compute.h"
#include "refhost/host/RefHost.h"

#include <chrono>
#include <stdexcept>

namespace {

BakeTiming TimeBake(int sectors, std::uint64_t seed, const BakeSettings& settings, int workers) {
    LevelBuilder builder = GenerateLevel(ProfileParams(LevelProfile::Rooms, sectors, seed));
    RefHost host(builder.Take());
    CVeltraneBaker baker(&host);
    if (!baker.InitDevice()) {
        throw std::runtime_error("no compute device");
    }
    vc::SetWorkerThreads(workers);
    const auto t = std::chrono::steady_clock::now();
    const bool ok = baker.Bake(0, settings);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    // The worker count outlives this call, so it goes back to 0 before the check below can throw.
    vc::SetWorkerThreads(0);
    if (!ok) {
        throw std::runtime_error("bake failed");
    }
    // The sector count is read back from the level because the generator only aims at the number
    // asked for.
    return {host.GetLevel()->GetSectorCount(), baker.Census().nTotalVertices, seconds};
}

} // namespace

BakeTiming TimeWholeBake(int sectors, int workers) {
    BakeSettings settings;
    settings.sky_emissive_ray_count = 256;
    settings.indirect_ray_count = 256;
    settings.indirect_bounces = 1;
    return TimeBake(sectors, 11, settings, workers);
}

BakeTiming TimeDefaultBake(int sectors, bool singleRayWalk) {
    SetSingleRayWalk(singleRayWalk);
    const BakeTiming timing = TimeBake(sectors, 1, BakeSettings{}, 0);
    SetSingleRayWalk(false);
    return timing;
}
