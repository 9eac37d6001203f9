// A short bake with cleaving, then Cleave All, on small levels that pass the loader's checks.
// The input is a level file; anything refused or too large for a quick run is skipped. Never a
// crash, no vertex light that is not a finite number, and the level stays sound: adjoins
// mutual with mirrored corners, and the result writes and reads back as a valid level.
#include "bake/VeltraneBaker.h"
#include "fuzz/FuzzCheck.h"
#include "platform/compute/KernelProgram.h"
#include "refhost/host/RefHost.h"
#include "refhost/levelfile/LevelCheck.h"
#include "refhost/levelfile/LevelFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Small enough that one run stays in the millisecond range.
constexpr std::size_t kQuickMaxInputBytes = 1 << 15;
constexpr std::size_t kQuickMaxSectors = 12;
constexpr std::size_t kQuickMaxCorners = 400;
constexpr std::size_t kQuickMaxLights = 4;

std::size_t CornerCount(const RefLevel& level) {
    std::size_t n = 0;
    for (const RefSector& sector : level.sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            n += surface.corners.size();
        }
    }
    return n;
}

bool AllLightFinite(const RefLevel& level) {
    for (const RefSector& sector : level.sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            for (const CornerLight& light : surface.light) {
                for (const float channel : light) {
                    if (!std::isfinite(channel)) {
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

void ExpectSound(const RefLevel& level) {
    for (const LevelIssue& issue : CheckLevel(level)) {
        if (issue.error) {
            std::fprintf(stderr, "level broken: %s\n", issue.Text().c_str());
        }
        FUZZ_CHECK(!issue.error);
    }
    FUZZ_CHECK(AllLightFinite(level));
    FUZZ_CHECK(ParseLevel(WriteLevel(level)).ok);
}

// One host and one baker with its device for the whole process; each input replaces the level.
struct BakeRig {
    BakeRig() : baker(&host) {
        vc::SetWorkerThreads(1);
        FUZZ_CHECK(baker.InitDevice());
        baker.SetQuestionService([](std::u16string_view, std::u16string_view) { return true; });
    }
    RefHost host;
    CVeltraneBaker baker;
};

BakeRig& Rig() {
    static BakeRig rig;
    return rig;
}

BakeSettings QuickSettings() {
    BakeSettings s;
    s.bake_sky_light = 0;
    s.bake_emissive_light = 0;
    s.bake_indirect_light = 0;
    s.allow_light_cleave = 1;
    s.allow_sun_light_cleave = 1;
    s.sky_emissive_ray_count = 256;
    s.indirect_ray_count = 256;
    s.indirect_bounces = 1;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kQuickMaxInputBytes) {
        return 0;
    }
    LevelLoadResult loaded =
        ParseLevel(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!loaded.ok || loaded.level.sectors.size() > kQuickMaxSectors ||
        loaded.level.lights.size() > kQuickMaxLights ||
        CornerCount(loaded.level) > kQuickMaxCorners) {
        return 0;
    }
    BakeRig& rig = Rig();
    rig.baker.Caches().Clear();
    rig.host.SetLevel(std::move(loaded.level));
    rig.host.ClearMessages();

    rig.baker.Bake(0, QuickSettings());
    ExpectSound(rig.host.Level());
    rig.baker.CleaveAll();
    ExpectSound(rig.host.Level());
    return 0;
}
