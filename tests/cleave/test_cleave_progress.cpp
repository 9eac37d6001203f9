// The cleave's reports to the host's monitor: sectors done of the sectors its beams start from,
// and a stop asked for at any report, after which the host takes back the command's undo step
// and has the level as it was, to the byte.

#include "applib/levelgen/LevelGen.h"
#include "cleave/CleaveCommand.h"
#include "cleave/CleaveContext.h"
#include "host/HostBakeMonitor.h"
#include "host/Utf16.h"
#include "refhost/host/RefHost.h"
#include "refhost/levelfile/LevelFile.h"
#include "scene/SceneRecords.h"
#include "settings/BakeSettings.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Report {
    std::string key;
    std::string name;
    std::string unit;
    std::uint64_t done;
    std::uint64_t total;
};

// Records what it hears; `stopAt` decides the answer to each report (null: go on). `editsAtStop`
// is the host's count of edits when it answered false.
class RecordingMonitor final : public IHostBakeMonitor {
public:
    explicit RecordingMonitor(RefHost& host) : host_(host) {}

    std::function<bool(const Report&)> stopAt;
    std::vector<Report> reports;
    std::uint64_t editsAtStop = 0;
    bool stopped = false;

    bool OnPassProgress(const HostPassProgress& p) override {
        reports.push_back({p.key, p.name, p.unit, p.done, p.total});
        if (stopAt && stopAt(reports.back())) {
            stopped = true;
            editsAtStop = host_.EditCount();
            return false;
        }
        return true;
    }
    bool OnProvisionalLight(const char*, const HostVertexLight*, std::int32_t) override {
        return true;
    }

private:
    RefHost& host_;
};

// Generated rooms, the top storey under a sky ceiling, with the sun and the first two point
// lights (which come before it in the light list) set to cleave.
constexpr int kCleavingPointLights = 2;

RefLevel RoomsToCleave() {
    RefLevel level = GenerateLevel(ProfileParams(LevelProfile::Rooms, 48, 1)).Take();
    int points = 0;
    for (RefLight& light : level.lights) {
        if ((light.flags & kHostLight_Sun) != 0) {
            light.flags |= kHostLight_Cleave;
        } else if (light.flags == 0 && points < kCleavingPointLights) {
            light.flags |= kHostLight_Cleave;
            ++points;
        }
    }
    return level;
}

bool HasMessage(const RefHost& host, int level, std::u16string_view start) {
    for (const HostMessageEntry& m : host.Messages()) {
        if (m.level == level && m.text.starts_with(start)) {
            return true;
        }
    }
    return false;
}

std::vector<std::uint32_t> ScopeOf(const std::vector<int>& sectors, int sectorCount) {
    std::vector<std::uint32_t> mask((std::size_t(sectorCount) + 31) / 32, 0u);
    for (const int s : sectors) {
        mask[std::size_t(s) / 32] |= 1u << (s % 32);
    }
    return mask;
}

TEST(CleaveProgress, ReportsSectorsDoneOfTheSectorsToCleaveAndCutsAsWithoutReports) {
    struct Case {
        const char* name;
        std::uint32_t bakeFlags;
        std::vector<int> selected; // the bake's scope, with ELightBake_Selected
    };
    // A point light set to cleave cleaves in a bake of the sun too, from a sector in scope.
    const Case cases[] = {
        {"Cleave All: the sun from every sector, and each point light", kCleaveAllBakeFlags, {}},
        {"a bake of the sun, from the selected sectors",
         ELightBake_Sun | ELightBake_AllowSunCleave | ELightBake_Selected,
         {0, 5, 31, 32, 47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefHost quiet(RoomsToCleave());
        RefHost host(RoomsToCleave());
        const int sectorCount = host.GetSectorCount();
        const std::vector<std::uint32_t> scope =
            c.selected.empty() ? std::vector<std::uint32_t>{} : ScopeOf(c.selected, sectorCount);
        const std::uint64_t sunSectors =
            c.selected.empty() ? std::uint64_t(sectorCount) : c.selected.size();
        std::uint64_t pointLights = 0;
        for (const RefLight& light : host.Level().lights) {
            const int sector =
                host.FindSectorAtPoint(light.position.x, light.position.y, light.position.z);
            const bool inScope = c.selected.empty() || std::ranges::count(c.selected, sector) > 0;
            pointLights += light.flags == kHostLight_Cleave && inScope ? 1 : 0;
        }

        RecordingMonitor monitor(host);
        EXPECT_EQ(CleaveShadows(host, c.bakeFlags, scope, false, {}, &monitor), CleaveEnd::Done);
        EXPECT_EQ(CleaveShadows(quiet, c.bakeFlags, scope, false, {}), CleaveEnd::Done);

        ASSERT_GE(monitor.reports.size(), 2u);
        const std::uint64_t total = sunSectors + pointLights;
        EXPECT_EQ(monitor.reports.front().done, 0u);
        EXPECT_EQ(monitor.reports.back().done, total);
        std::uint64_t last = 0;
        for (const Report& r : monitor.reports) {
            EXPECT_EQ(r.key, HostPassKey::kCleave);
            EXPECT_EQ(r.name, "cleaving shadows");
            EXPECT_EQ(r.unit, "sectors");
            EXPECT_EQ(r.total, total);
            EXPECT_GE(r.done, last);
            last = r.done;
        }
        // One report at the start, then one for each sector of the sun and each point light.
        EXPECT_EQ(monitor.reports.size(), 1 + total);
        EXPECT_TRUE(HasMessage(host, kHostMessage_Info, u"Finished light cleaving in"));
        // Being heard changes nothing of what is cut.
        EXPECT_EQ(WriteLevel(host.Level()), WriteLevel(quiet.Level()));
        EXPECT_NE(WriteLevel(host.Level()), WriteLevel(RoomsToCleave()));
    }
}

TEST(CleaveProgress, AStopAtAnyReportEndsTheCommandAndItsUndoStepTakesEverythingBack) {
    struct Case {
        const char* name;
        std::function<bool(const Report&)> stopAt;
    };
    const Case cases[] = {
        {"at the start", [](const Report& r) { return r.done == 0; }},
        {"after the point lights", [](const Report& r) { return r.done == kCleavingPointLights; }},
        {"half way through the sun", [](const Report& r) { return r.done * 2 >= r.total; }},
        {"at the end, before large surfaces are split",
         [](const Report& r) { return r.done == r.total; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefHost host(RoomsToCleave());
        const std::string before = WriteLevel(host.Level());
        const std::uint64_t stateBefore = host.StateSerial();
        RecordingMonitor monitor(host);
        monitor.stopAt = c.stopAt;
        std::uint32_t bakeFlags = 0;
        RunCleaveAll(host, bakeFlags, {}, &monitor);

        ASSERT_TRUE(monitor.stopped);
        // Nothing is heard or changed after the stop.
        EXPECT_TRUE(c.stopAt(monitor.reports.back()));
        EXPECT_EQ(host.EditCount(), monitor.editsAtStop);
        EXPECT_TRUE(HasMessage(host, kHostMessage_Warning, u"Light cleaving cancelled."));
        EXPECT_FALSE(HasMessage(host, kHostMessage_Info, u"Finished light cleaving"));
        if (monitor.reports.size() == 1) {
            EXPECT_EQ(WriteLevel(host.Level()), before); // stopped before the first change
        }

        // What the host does on its Cancel: the command's undo step goes, as if never made.
        ASSERT_EQ(host.UndoSteps().size(), 1u);
        ASSERT_TRUE(host.RevertLastStep());
        EXPECT_EQ(WriteLevel(host.Level()), before);
        EXPECT_EQ(host.StateSerial(), stateBefore);
        EXPECT_TRUE(host.UndoSteps().empty());
        EXPECT_TRUE(host.RedoSteps().empty());
    }
}

} // namespace
