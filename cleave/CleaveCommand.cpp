#include "cleave/CleaveCommand.h"

#include "cleave/CleaveContext.h"
#include "cleave/CogLinkedMarking.h"
#include "cleave/LargeSurfaceSplitting.h"
#include "cleave/ShadowPropagation.h"
#include "host/HostMessage.h"
#include "scene/SceneRecords.h"
#include "settings/BakeSettings.h"

#include <chrono>

namespace {

constexpr std::uint32_t kNeverCleaved = ELight_Sky | ELight_Anchor | ELight_Ambient;
constexpr std::uint32_t kSunCleaveBake = ELightBake_Sun | ELightBake_AllowSunCleave;
constexpr std::uint32_t kLightCleaveBake = ELightBake_Lights | ELightBake_AllowLightCleave;

bool TakesPart(std::uint32_t lightFlags, std::uint32_t bakeFlags) {
    if ((lightFlags & ELight_Cleave) == 0 || (lightFlags & kNeverCleaved) != 0) {
        return false;
    }
    const bool bSun =
        (lightFlags & ELight_Sun) != 0 && (bakeFlags & kSunCleaveBake) == kSunCleaveBake;
    // Sun lights take part through the point-light flags as well.
    return bSun || (bakeFlags & kLightCleaveBake) == kLightCleaveBake;
}

} // namespace

bool AnyLightTakesPart(IHostLevel& level, int lightCount, std::uint32_t bakeFlags) {
    for (int i = 0; i < lightCount; ++i) {
        HostLightRecord record{};
        if (level.GetLight(i, &record, HostMask::kLightFlags) >= 0 &&
            TakesPart(record.flags, bakeFlags)) {
            return true;
        }
    }
    return false;
}

bool CleaveShadows(IHostEditor& host, std::uint32_t bakeFlags,
                   const std::vector<std::uint32_t>& sectorScopeCopy, bool askFirst,
                   const AskYesNo& ask) {
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return true;
    }
    // One light count bounds both the check and the cleave loop.
    const int lightCount = level->GetLightCount();
    if (!AnyLightTakesPart(*level, lightCount, bakeFlags)) {
        return true;
    }
    if (askFirst && !(ask && ask(kCleaveQuestionTitle, kCleaveQuestionText))) {
        return false;
    }
    const auto start = std::chrono::steady_clock::now();

    MarkCogLinkedSurfaces(host);
    for (int j = 0; j < lightCount; ++j) {
        HostLightRecord light{};
        if (level->GetLight(j, &light, HostMask::kLightAll) < 0) {
            continue;
        }
        const CleaveContext context{&host, host.GetLevel(), bakeFlags};
        CleaveLight(context, light, sectorScopeCopy);
    }
    SplitLargeSurfaces(host);

    const auto elapsed = std::chrono::steady_clock::now() - start;
    const float nanoseconds =
        float(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    PostHostMessage(host, kHostMessage_Info, "Finished light cleaving in %g seconds.",
                    double(nanoseconds / 1e9f));
    host.NotifyGeometryChanged();
    return true;
}

void RunCleaveAll(IHostEditor& host, std::uint32_t& bakeFlags,
                  const std::vector<std::uint32_t>& sectorScopeCopy) {
    bakeFlags = kCleaveAllBakeFlags;
    if (host.StartUndo(kCleaveAllUndoLabel) < 0) {
        return;
    }
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return;
    }
    const int sectorCount = level->GetSectorCount();
    for (int s = 0; s < sectorCount; ++s) {
        host.AddUndoSector(s, 0, 2);
    }
    CleaveShadows(host, bakeFlags, sectorScopeCopy, false, AskYesNo{});
}
