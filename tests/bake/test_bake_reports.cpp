// What a bake tells the host's monitor: every pass in its order with its work, the light so far
// after each lighting pass, and a stop asked for at any report writing nothing; the cleave of a
// bake that cleaves first, and a stop in it that ends the bake.
#include "BakeFixture.h"
#include "applib/levelgen/LevelGen.h"
#include "host/HostBakeMonitor.h"
#include "host/Utf16.h"
#include "refhost/levelfile/LevelFile.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Adds one light each for the sun, sky and ambient passes, so that each of them has something to
// light and report.
LevelBuilder LitRoomsWithSunAndSky() {
    LevelBuilder b = TwoLitRooms();
    b.AddLight({.position = {30, 80, 20}, .flags = kHostLight_Sun});
    b.AddLight({.position = {0, 50, 0}, .flags = kHostLight_Sky});
    b.AddLight({.position = {5, 5, 5}, .flags = kHostLight_Ambient});
    return b;
}

// A copy of one progress report. Its strings own their text, so the tests can compare them after
// the bake, whatever becomes of the report itself.
struct Report {
    std::string key;
    std::string name;
    std::string unit;
    std::uint64_t done;
    std::uint64_t total;
};

// Records what it hears; `stop` decides the answer to each report (null: go on).
class RecordingMonitor final : public IHostBakeMonitor {
public:
    std::function<bool(const Report&)> stopAtProgress;
    std::function<bool(const std::string& key)> stopAtLight;

    // Stores the report before asking whether to stop, so the report that ends a bake is recorded
    // too. The stop function runs with the mutex held and must not call the monitor again. True
    // tells the baker to go on, hence the negation.
    bool OnPassProgress(const HostPassProgress& p) override {
        const std::lock_guard lock(mutex_);
        progress.push_back({p.key, p.name, p.unit, p.done, p.total});
        return !(stopAtProgress && stopAtProgress(progress.back()));
    }
    bool OnProvisionalLight(const char* key, const HostVertexLight* lights,
                            std::int32_t count) override {
        const std::lock_guard lock(mutex_);
        lightKeys.push_back(key);
        // Replaces the light of the report before, so after a bake only that of the last report is
        // left.
        lastLight.assign(lights, lights + count);
        return !(stopAtLight && stopAtLight(key));
    }

    std::vector<Report> progress;
    std::vector<std::string> lightKeys;
    std::vector<HostVertexLight> lastLight;

private:
    std::mutex mutex_;
};

// Equal ray counts let one walk serve both the sky and the bounces. The report test relies on this
// when it expects the sky's work in rays and a bounce's in vertices. Three bounces give the keys
// Bounce(1) to Bounce(3).
BakeSettings QuickSettings() {
    BakeSettings s;
    s.sky_emissive_ray_count = 256;
    s.indirect_ray_count = 256;
    s.indirect_bounces = 3;
    return s;
}

} // namespace

TEST_F(BakeTest, EveryPassIsReportedInOrderAndTheLastLightIsWhatIsWritten) {
    LevelBuilder b = LitRoomsWithSunAndSky();
    Start(b);
    RecordingMonitor monitor;
    baker->SetMonitor(&monitor);
    ASSERT_TRUE(baker->Bake(0, QuickSettings()));

    namespace key = HostPassKey;
    const std::vector<std::string> lit = {key::kSun,      key::kLights,   key::kSky,
                                          key::Bounce(1), key::Bounce(2), key::Bounce(3),
                                          key::kAmbient};
    EXPECT_EQ(monitor.lightKeys, lit);

    // Each pass begins at 0 and ends at its total, never going back; the normals come first.
    std::vector<std::string> passes;
    for (std::size_t i = 0; i < monitor.progress.size(); ++i) {
        const Report& r = monitor.progress[i];
        // A pass starts where the key differs from the report before and ends where it differs
        // from the one after. If a pass came back after another, its key would enter the list
        // twice and the comparison with the expected order would fail.
        const bool first = i == 0 || monitor.progress[i - 1].key != r.key;
        if (first) {
            passes.push_back(r.key);
            EXPECT_EQ(r.done, 0u) << r.key;
        } else {
            EXPECT_GE(r.done, monitor.progress[i - 1].done) << r.key;
        }
        const bool last = i + 1 == monitor.progress.size() || monitor.progress[i + 1].key != r.key;
        if (last) {
            EXPECT_EQ(r.done, r.total) << r.key;
        }
    }
    // The normals report progress but bring no light, so they belong in this list and not in
    // lightKeys.
    std::vector<std::string> expected = {key::kNormals};
    expected.insert(expected.end(), lit.begin(), lit.end());
    EXPECT_EQ(passes, expected);

    // Work counts what people count: rays for the passes that walk them (the sky's walk is the
    // bounces' too), vertices for the bounces, which gather from it.
    const auto vertices = static_cast<std::uint64_t>(baker->Census().nTotalVertices);
    for (const Report& r : monitor.progress) {
        if (r.key == HostPassKey::kSky) {
            EXPECT_EQ(r.unit, "rays");
            // 256 rays for each vertex, as QuickSettings asks: 48 vertices would make 12288 rays.
            EXPECT_EQ(r.total, vertices * 256);
        } else if (r.key == HostPassKey::Bounce(2)) {
            EXPECT_EQ(r.unit, "vertices");
            EXPECT_EQ(r.total, vertices);
        } else if (r.key == HostPassKey::kSun) {
            EXPECT_EQ(r.total, vertices);
        }
    }
    const auto bounce =
        std::find_if(monitor.progress.begin(), monitor.progress.end(),
                     [](const Report& r) { return r.key == HostPassKey::Bounce(2); });
    ASSERT_NE(bounce, monitor.progress.end());
    EXPECT_EQ(bounce->name, "indirect light, bounce 2 of 3");

    // After the last pass the light so far is the light the bake stores, vertex for vertex.
    ASSERT_FALSE(monitor.lastLight.empty());
    for (const HostVertexLight& v : monitor.lastLight) {
        const CornerLight& stored = Light(v.sector, v.surface, v.corner);
        EXPECT_EQ(stored, (CornerLight{v.intensity, v.red, v.green, v.blue}))
            << v.sector << "/" << v.surface << "/" << v.corner;
    }
}

// Each case sets one of the two stop functions and leaves the other empty, which never stops. The
// last case stops on the light of the final pass, when all the light is already worked out, so the
// baker may write to the host only after that report has been answered.
TEST_F(BakeTest, AStopAskedForAtAnyReportWritesNothing) {
    struct Case {
        const char* name;
        std::function<bool(const Report&)> atProgress;
        std::function<bool(const std::string&)> atLight;
    };
    const Case cases[] = {
        {"as the point lights begin",
         [](const Report& r) { return r.key == HostPassKey::kLights; },
         {}},
        {"as the first bounce ends",
         [](const Report& r) {
             // done == total also holds for a report of 0 out of 0, which does not mark finished
             // work, so done must be above 0 as well.
             return r.key == HostPassKey::Bounce(1) && r.done == r.total && r.done > 0;
         },
         {}},
        {"on the sun's light", {}, [](const std::string& key) { return key == HostPassKey::kSun; }},
        {"on the light of the last pass",
         {},
         [](const std::string& key) { return key == HostPassKey::kAmbient; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBuilder b = LitRoomsWithSunAndSky();
        b.SetSectorLight(0, 0.5);
        Start(b);
        // A copy and not a reference: the comparison below needs the level as it was before the
        // bake.
        const RefLevel before = host->Level();
        RecordingMonitor monitor;
        monitor.stopAtProgress = c.atProgress;
        monitor.stopAtLight = c.atLight;
        baker->SetMonitor(&monitor);
        EXPECT_FALSE(baker->Bake(0, QuickSettings()));
        for (std::size_t s = 0; s < before.sectors.size(); ++s) {
            EXPECT_EQ(host->Level().sectors[s].light, before.sectors[s].light);
            for (std::size_t f = 0; f < before.sectors[s].surfaces.size(); ++f) {
                EXPECT_EQ(host->Level().sectors[s].surfaces[f].light,
                          before.sectors[s].surfaces[f].light);
            }
        }
        EXPECT_TRUE(host->SectorCommits().empty());
        EXPECT_TRUE(
            HasMessage(kHostMessage_Warning, u"Light bake cancelled. No light was written."));
        for (const std::u16string& text : MessageTexts(kHostMessage_Info)) {
            EXPECT_FALSE(text.starts_with(u"Finished light bake")) << Utf16ToUtf8(text);
        }
    }
}

TEST_F(BakeTest, ACleaveOnBakeIsReportedFirstAndAStopInItEndsTheBake) {
    struct Case {
        const char* name;
        std::function<bool(const Report&)> stopAt; // null: never
    };
    const Case cases[] = {
        {"run to the end", {}},
        // After the top storey's rooms under the sky, all but the last, are cut.
        {"stopped before the cleave's last sector",
         [](const Report& r) { return r.key == HostPassKey::kCleave && r.done + 1 == r.total; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBuilder b = GenerateLevel(ProfileParams(LevelProfile::Rooms, 27, 1));
        // The suns are flagged before Start takes the level. The flag on the light and
        // allow_sun_light_cleave in the settings are both set so that this bake cleaves first.
        for (RefLight& light : b.Level().lights) {
            if ((light.flags & kHostLight_Sun) != 0) {
                light.flags |= kHostLight_Cleave;
            }
        }
        Start(b);
        const std::string before = WriteLevel(host->Level());
        BakeSettings settings = NothingEnabled();
        settings.bake_sun_light = 1;
        settings.allow_sun_light_cleave = 1;
        // Answers yes to whatever the bake asks, so no question can turn the cleave down.
        baker->SetQuestionService([](std::u16string_view, std::u16string_view) { return true; });
        RecordingMonitor monitor;
        monitor.stopAtProgress = c.stopAt;
        baker->SetMonitor(&monitor);
        const bool baked = baker->Bake(0, settings);

        // The cleave's sectors come first, from 0 to where it ended.
        const auto cleave = [](const Report& r) { return r.key == HostPassKey::kCleave; };
        // Splits the reports in two: the cleave's lie before this iterator, and other passes start
        // at it. The assertion that it is not the beginning has to come next, since it proves that
        // there is a front report, and one before firstOther, to read.
        const auto firstOther =
            std::find_if_not(monitor.progress.begin(), monitor.progress.end(), cleave);
        ASSERT_NE(firstOther, monitor.progress.begin());
        EXPECT_EQ(monitor.progress.front().done, 0u);
        EXPECT_EQ(monitor.progress.front().total, host->Level().sectors.size());
        EXPECT_TRUE(std::none_of(firstOther, monitor.progress.end(), cleave));
        if (!c.stopAt) {
            EXPECT_TRUE(baked);
            EXPECT_EQ((firstOther - 1)->done, (firstOther - 1)->total);
            ASSERT_NE(firstOther, monitor.progress.end());
            // Only the sun is enabled, so its pass follows the cleave directly, without the
            // normals that come first in the bake with all the lights.
            EXPECT_EQ(firstOther->key, HostPassKey::kSun);
            EXPECT_NE(WriteLevel(host->Level()), before);
            continue;
        }
        // Stopped: no pass ran, nothing was lit, and the bake's undo step takes the cuts back.
        EXPECT_FALSE(baked);
        EXPECT_EQ(firstOther, monitor.progress.end());
        EXPECT_TRUE(monitor.lightKeys.empty());
        EXPECT_TRUE(host->SectorCommits().empty());
        EXPECT_TRUE(HasMessage(kHostMessage_Warning, u"Light cleaving cancelled."));
        EXPECT_TRUE(
            HasMessage(kHostMessage_Warning, u"Light bake cancelled. No light was written."));
        ASSERT_EQ(host->UndoSteps().size(), 1u);
        // The cuts made before the stop are still in the level: the cancelled bake does not take
        // them back itself. They belong to its one undo step, and reverting that step must restore
        // the level file byte for byte.
        EXPECT_NE(WriteLevel(host->Level()), before);
        ASSERT_TRUE(host->RevertLastStep());
        EXPECT_EQ(WriteLevel(host->Level()), before);
    }
}
