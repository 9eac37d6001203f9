/*
 * Decides whether a cleave run has anything to do, then drives it on the host's open level.
 * CleaveShadows checks the lights before asking the user, counts the work ahead when a monitor
 * listens, marks script-linked surfaces, cuts light by light and finally splits surfaces with too
 * many vertices. One CleaveProgress carries both the count and the stop request through the light
 * loop. CleaveShadows opens no undo step itself; RunCleaveAll opens one and then calls it.
 */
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

// Both bits of a pair are needed: the one that bakes the light kind and the one that lets that
// kind cleave. A sky, anchor or ambient flag rules a light out even when its cleave flag is set.
bool TakesPart(std::uint32_t lightFlags, std::uint32_t bakeFlags) {
    if ((lightFlags & ELight_Cleave) == 0 || (lightFlags & kNeverCleaved) != 0) {
        return false;
    }
    const bool bSun =
        (lightFlags & ELight_Sun) != 0 && (bakeFlags & kSunCleaveBake) == kSunCleaveBake;
    // Sun lights take part through the point-light flags as well.
    return bSun || (bakeFlags & kLightCleaveBake) == kLightCleaveBake;
}

// The running count of sectors to cleave after each light, in light order: the last is the total.
std::vector<std::uint64_t> SectorsDoneAfterEachLight(IHostEditor& host, std::uint32_t bakeFlags,
                                                     const std::vector<std::uint32_t>& scope,
                                                     int lightCount) {
    const CleaveContext context{&host, host.GetLevel(), bakeFlags};
    std::vector<std::uint64_t> doneAfter;
    std::uint64_t done = 0;
    for (int j = 0; j < lightCount; ++j) {
        HostLightRecord light{};
        if (context.level->GetLight(j, &light, HostMask::kLightAll) >= 0) {
            done += SectorsToCleave(context, light, scope);
        }
        // An unreadable light still gets an entry, so that index j stays the light's index: counts
        // of 5, unreadable and 3 give 5, 5, 8.
        doneAfter.push_back(done);
    }
    return doneAfter;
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

CleaveEnd CleaveShadows(IHostEditor& host, std::uint32_t bakeFlags,
                        const std::vector<std::uint32_t>& sectorScopeCopy, bool askFirst,
                        const AskYesNo& ask, IHostBakeMonitor* monitor) {
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return CleaveEnd::Done;
    }
    // One light count bounds both the check and the cleave loop.
    const int lightCount = level->GetLightCount();
    if (!AnyLightTakesPart(*level, lightCount, bakeFlags)) {
        return CleaveEnd::Done;
    }
    if (askFirst && !(ask && ask(kCleaveQuestionTitle, kCleaveQuestionText))) {
        return CleaveEnd::Declined;
    }
    // Started after the question, so the time the user takes to answer is not reported as cleaving
    // time.
    const auto start = std::chrono::steady_clock::now();

    CleaveProgress progress(monitor);
    // Where the count stands after each light; counted only for a host that hears it.
    const std::vector<std::uint64_t> doneAfter =
        progress.Reports() ? SectorsDoneAfterEachLight(host, bakeFlags, sectorScopeCopy, lightCount)
                           : std::vector<std::uint64_t>{};
    // No surface has been changed yet, so a stop here needs no geometry notification. Without a
    // monitor Begin returns true and the run goes on.
    if (!progress.Begin(doneAfter.empty() ? 0 : doneAfter.back())) {
        PostHostMessage(host, kHostMessage_Warning, "Light cleaving cancelled.");
        return CleaveEnd::Stopped;
    }
    // Must come before the first cut: scripts name surfaces by a level-wide running number, and
    // new pieces would shift the numbers of later sectors.
    MarkCogLinkedSurfaces(host);
    for (int j = 0; j < lightCount && !progress.Stopped(); ++j) {
        HostLightRecord light{};
        if (level->GetLight(j, &light, HostMask::kLightAll) >= 0) {
            const CleaveContext context{&host, host.GetLevel(), bakeFlags, &progress};
            CleaveLight(context, light, sectorScopeCopy);
        }
        // A point light's one sector, or what a sun left uncounted.
        if (!doneAfter.empty() && !progress.Stopped()) {
            // With entries 5, 5, 8 and a count of 6 after the third light's cuts, this steps by 2;
            // the second light's step is 0 and sends no report.
            progress.Step(doneAfter[std::size_t(j)] - progress.Done());
        }
    }
    if (progress.Stopped()) {
        // The cuts so far stay in the command's undo step, for the host to take back.
        PostHostMessage(host, kHostMessage_Warning, "Light cleaving cancelled.");
        host.NotifyGeometryChanged();
        return CleaveEnd::Stopped;
    }
    // Takes no progress object, so from here on the monitor can no longer stop the run.
    SplitLargeSurfaces(host);

    const auto elapsed = std::chrono::steady_clock::now() - start;
    const float nanoseconds =
        float(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    PostHostMessage(host, kHostMessage_Info, "Finished light cleaving in %g seconds.",
                    double(nanoseconds / 1e9f));
    host.NotifyGeometryChanged();
    return CleaveEnd::Done;
}

void RunCleaveAll(IHostEditor& host, std::uint32_t& bakeFlags,
                  const std::vector<std::uint32_t>& sectorScopeCopy, IHostBakeMonitor* monitor) {
    // Set before the undo step is opened, so the caller sees the new flags even when that fails.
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
    CleaveShadows(host, bakeFlags, sectorScopeCopy, false, AskYesNo{}, monitor);
}
