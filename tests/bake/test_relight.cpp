// A bake after light edits relights from the record the last bake kept, and writes the level a
// bake from scratch writes, byte for byte; anything the walks depend on makes it walk again.
#include "BakeFixture.h"
#include "host/HostBakeMonitor.h"
#include "host/HostRecords.h"
#include "refhost/levelfile/LevelFile.h"

#include <functional>
#include <string>

namespace {

constexpr std::uint32_t kDrawnAdjoin = 0x1;

// Three rooms in a row: the first open to a ceiling sky, the second joined to it by an open
// wall, the third behind a drawn (visible) adjoin. Point lights in each, the sun, the sky light,
// an ambient light, and a light with its own layer.
LevelBuilder ThreeRooms() {
    LevelBuilder b;
    b.SetStyle({.material = "stone.mat"});
    const int sky = b.AddBox({0, 0, 0}, {10, 10, 10});
    const int middle = b.AddBox({10, 0, 0}, {20, 10, 10});
    const int far = b.AddBox({20, 0, 0}, {30, 10, 10});
    b.AddOpenWall(sky, middle);
    b.AddOpenWall(middle, far,
                  {.adjoinFlags = kDrawnAdjoin, .geometryMode = 4, .material = "stone.mat"});
    b.SetSky(sky, static_cast<int>(BoxFace::Ceiling), true);
    // This becomes the host's layers[1], which a case further down hides to change what a bake of
    // the visible layers covers.
    const int layer = b.AddLayer("lamps");
    b.SetSectorLayer(far, layer);
    // The edits below name lights by their place in this list: 0 to 2 are the rooms' point lights,
    // 3 the one that is not blocked, 4 the sun, 5 the sky light, 6 the ambient light and 7 the one
    // with its own layer. A light put in between would shift what they change.
    b.AddLight({.position = {5, 5, 3}, .color = {1.0f, 0.6f, 0.3f}, .range = 12});
    b.AddLight({.position = {15, 3, 6}, .intensity = 0.7, .range = 9});
    b.AddLight({.position = {25, 7, 5}, .color = {0.3f, 0.5f, 1.0f}, .range = 14});
    b.AddLight({.position = {12, 8, 8}, .range = 6, .flags = kHostLight_NotBlocked});
    b.AddLight({.position = {30, 80, 60}, .flags = kHostLight_Sun});
    b.AddLight({.position = {0, 50, 0}, .color = {0.4f, 0.6f, 1.0f}, .flags = kHostLight_Sky});
    b.AddLight(
        {.position = {15, 5, 5}, .intensity = 0.9, .range = 30, .flags = kHostLight_Ambient});
    b.AddLight({.position = {22, 2, 2}, .range = 5, .layer = layer});
    return b;
}

// Equal counts give one walk shared by the sky and the bounces, different counts a walk for each;
// the tests use both. The two bounces set here show up in the expected pass names.
BakeSettings Settings(int skyRays, int indirectRays) {
    BakeSettings s;
    s.sky_emissive_ray_count = skyRays;
    s.indirect_ray_count = indirectRays;
    s.indirect_bounces = 2;
    return s;
}

using Edit = std::function<void(RefHost&)>;

// Returns an edit to be run later on a host. It captures the index and the function by value,
// since the arguments may be gone by then, and hands a changed copy to ReplaceLight instead of
// writing into the level, so the edit goes through the host's own call.
Edit Change(int index, const std::function<void(RefLight&)>& change) {
    return [index, change](RefHost& host) {
        RefLight light = host.Level().lights[std::size_t(index)];
        change(light);
        ASSERT_TRUE(host.ReplaceLight(index, light));
    };
}

struct EditCase {
    const char* name;
    Edit edit;
};

const EditCase kEdits[] = {
    {"move a point light", Change(0, [](RefLight& l) { l.position.x += 1.5; })},
    {"move a point light into the next room", Change(0, [](RefLight& l) { l.position.x = 14; })},
    {"colour", Change(2,
                      [](RefLight& l) {
                          l.color = {1.0f, 0.1f, 0.1f};
                      })},
    {"intensity", Change(1, [](RefLight& l) { l.intensity = 2.5; })},
    {"range", Change(1, [](RefLight& l) { l.range = 20; })},
    {"flags: not blocked", Change(0, [](RefLight& l) { l.flags |= kHostLight_NotBlocked; })},
    {"flags: a point light becomes ambient",
     Change(3, [](RefLight& l) { l.flags = kHostLight_Ambient; })},
    {"add",
     [](RefHost& host) {
         // This light goes in at the end, after the eight of ThreeRooms, so their indices stay as
         // they were.
         RefLight light;
         light.position = {18, 5, 2};
         light.range = 7;
         host.InsertLight(int(host.Level().lights.size()), light);
     }},
    {"duplicate", [](RefHost& host) { host.InsertLight(2, host.Level().lights[1]); }},
    {"delete", [](RefHost& host) { ASSERT_TRUE(host.RemoveLight(1)); }},
    {"delete the sun", [](RefHost& host) { ASSERT_TRUE(host.RemoveLight(4)); }},
    {"move the sun", Change(4,
                            [](RefLight& l) {
                                l.position = {-40, 20, 70};
                            })},
    {"sun colour", Change(4,
                          [](RefLight& l) {
                              l.color = {1.0f, 0.8f, 0.5f};
                          })},
    {"sky colour", Change(5,
                          [](RefLight& l) {
                              l.color = {0.9f, 0.2f, 0.2f};
                          })},
    {"ambient", Change(6, [](RefLight& l) { l.intensity = 0.5; })},
    {"two edits",
     [](RefHost& host) {
         // Both changes run before the next bake, so one relight has to take up two changed
         // lights, at indices 0 and 7.
         Change(0, [](RefLight& l) { l.position.y += 2; })(host);
         Change(7, [](RefLight& l) { l.range = 9; })(host);
     }},
};

// The level file after a bake, `edit` and a second bake: by the same baker (`relit` tells
// whether the second bake relit), or by a fresh one, which walks again.
std::string BakeAfterEdit(const Edit& edit, const BakeSettings& settings, bool sameBaker,
                          bool* relit = nullptr) {
    // Either way there are two bakes on one host, so the light left by the first is in the level
    // in both and only the baker differs. The host is declared before the baker, which is given a
    // pointer to it, and so is destroyed after it.
    LevelBuilder b = ThreeRooms();
    RefHost host(b.Take());
    auto baker = std::make_unique<CVeltraneBaker>(&host);
    EXPECT_TRUE(baker->InitDevice());
    EXPECT_TRUE(baker->Bake(0, settings));
    edit(host);
    if (!sameBaker) {
        // The record of the first bake goes with the old baker, so the new one has nothing to
        // relight from.
        baker = std::make_unique<CVeltraneBaker>(&host);
        EXPECT_TRUE(baker->InitDevice());
    }
    EXPECT_TRUE(baker->Bake(0, settings));
    if (relit != nullptr) {
        *relit = baker->LastBakeRelit();
    }
    return WriteLevel(host.Level());
}

// Bakes the level without an edit, as the mark that an edited level must differ from.
std::string BakeOnce(const BakeSettings& settings) {
    LevelBuilder b = ThreeRooms();
    RefHost host(b.Take());
    CVeltraneBaker baker(&host);
    EXPECT_TRUE(baker.InitDevice());
    EXPECT_TRUE(baker.Bake(0, settings));
    return WriteLevel(host.Level());
}

TEST(Relight, EveryLightEditRelitWritesWhatABakeFromScratchWrites) {
    struct RayCase {
        const char* name;
        BakeSettings settings;
    };
    const RayCase rays[] = {{"one walk for the sky and the bounces", Settings(64, 64)},
                            {"a walk for each", Settings(32, 64)}};
    for (const RayCase& r : rays) {
        SCOPED_TRACE(r.name);
        for (const EditCase& c : kEdits) {
            SCOPED_TRACE(c.name);
            bool relit = false;
            const std::string relitLevel = BakeAfterEdit(c.edit, r.settings, true, &relit);
            // Needed beside the byte comparison, because a baker that simply walked again would
            // pass that one too.
            EXPECT_TRUE(relit);
            const std::string fresh = BakeAfterEdit(c.edit, r.settings, false);
            EXPECT_EQ(relitLevel, fresh);
            EXPECT_NE(relitLevel, BakeOnce(r.settings)) << "the edit must change the light";
        }
    }
}

TEST(Relight, WhatTheWalksDependOnMakesTheNextBakeWalkAgain) {
    struct Case {
        const char* name;
        // Settings and scope are passed by reference because some cases change what the second
        // bake is asked for and not the level.
        std::function<void(RefHost&, BakeSettings&, std::uint32_t&)> change;
    };
    const Case cases[] = {
        {"a surface cut by the cleave",
         [](RefHost& host, BakeSettings&, std::uint32_t&) {
             // The plane x = 14 through (14, 5, 0) crosses the floor of the middle room, which
             // runs from x = 10 to 20.
             const double normal[3] = {1, 0, 0};
             ASSERT_GE(host.SplitSurface(1, static_cast<int>(BoxFace::Floor), normal, 14, 5, 0), 0);
         }},
        {"the scope",
         [](RefHost& host, BakeSettings&, std::uint32_t& scope) {
             host.Level().selection = {1};
             scope = ELightBake_Selected;
         }},
        {"a layer hidden",
         [](RefHost& host, BakeSettings&, std::uint32_t& scope) {
             host.Level().layers[1].shown = false;
             scope = ELightBake_VisibleLayers;
         }},
        {"the indirect ray count",
         [](RefHost&, BakeSettings& s, std::uint32_t&) { s.indirect_ray_count = 128; }},
        {"the sky ray count",
         [](RefHost&, BakeSettings& s, std::uint32_t&) { s.sky_emissive_ray_count = 128; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string levels[2];
        for (const bool same : {true, false}) {
            LevelBuilder b = ThreeRooms();
            RefHost host(b.Take());
            auto baker = std::make_unique<CVeltraneBaker>(&host);
            ASSERT_TRUE(baker->InitDevice());
            // Made anew for each run, so a changed ray count cannot reach the first bake of the
            // next run.
            BakeSettings settings = Settings(64, 64);
            ASSERT_TRUE(baker->Bake(0, settings));
            std::uint32_t scope = 0;
            c.change(host, settings, scope);
            if (!same) {
                baker = std::make_unique<CVeltraneBaker>(&host);
                ASSERT_TRUE(baker->InitDevice());
            }
            ASSERT_TRUE(baker->Bake(scope, settings));
            // Holds for both bakers: the fresh one has no record, and the one that baked before
            // must notice that its record no longer fits. The comparison of the two levels then
            // shows that nothing stale went into the second bake.
            EXPECT_FALSE(baker->LastBakeRelit());
            levels[same ? 0 : 1] = WriteLevel(host.Level());
        }
        EXPECT_EQ(levels[0], levels[1]);
    }
}

// What a host hears of a relight: its passes say so, and the light so far still comes after the
// direct light, every bounce and the ambient lights.
TEST(Relight, ARelightNamesItsPassesAndShowsTheLightAsItComes) {
    struct Monitor final : IHostBakeMonitor {
        std::vector<std::string> names;
        std::vector<std::string> lightKeys;
        bool OnPassProgress(const HostPassProgress& p) override {
            // Folds the successive reports of one pass into a single name; a pass that came back
            // after another would be listed again.
            if (names.empty() || names.back() != p.name) {
                names.push_back(p.name);
            }
            return true;
        }
        bool OnProvisionalLight(const char* key, const HostVertexLight*, std::int32_t) override {
            lightKeys.push_back(key);
            return true;
        }
    };
    LevelBuilder b = ThreeRooms();
    RefHost host(b.Take());
    CVeltraneBaker baker(&host);
    ASSERT_TRUE(baker.InitDevice());
    ASSERT_TRUE(baker.Bake(0, Settings(64, 64)));
    Change(0, [](RefLight& l) { l.position.x += 1; })(host);
    Monitor monitor;
    // Set only now, so the monitor hears the relight and not the bake before it.
    baker.SetMonitor(&monitor);
    ASSERT_TRUE(baker.Bake(0, Settings(64, 64)));
    ASSERT_TRUE(baker.LastBakeRelit());
    // Neither the normals nor the sun are in this list, unlike the full bake in
    // test_bake_reports.cpp. The light keys below match these five passes one for one.
    EXPECT_EQ(monitor.names,
              (std::vector<std::string>{"Relight: point lights", "Relight: sky and emissive",
                                        "Relight: indirect light, bounce 1 of 2",
                                        "Relight: indirect light, bounce 2 of 2",
                                        "Relight: ambient lights"}));
    EXPECT_EQ(monitor.lightKeys,
              (std::vector<std::string>{"lights", "sky", "bounce1", "bounce2", "ambient"}));
}

// A vertex whose weights do not fit its page has its block recorded again in parts: the same
// level, to the byte.
TEST(Relight, VerticesThatReachMoreCornersThanAPageHoldsAreRecordedInParts) {
    std::string levels[2];
    // Level and settings are the same in both runs; only the size of the first page differs. The
    // run with 8 units goes to levels[1]. The size has to be set before the bake that records.
    for (const std::uint32_t units : {1024u, 8u}) {
        LevelBuilder b = ThreeRooms();
        RefHost host(b.Take());
        CVeltraneBaker baker(&host);
        ASSERT_TRUE(baker.InitDevice());
        baker.SetFirstPageUnits(units);
        ASSERT_TRUE(baker.Bake(0, Settings(64, 64)));
        levels[units == 8 ? 1 : 0] = WriteLevel(host.Level());
    }
    EXPECT_EQ(levels[0], levels[1]);
}

// The bake that walks once gives the light of the bake that walks each pass to within rounding.
TEST(Relight, WalkingOnceGivesTheLightOfWalkingEachPass) {
    std::vector<CornerLight> light[2];
    for (const bool each : {true, false}) {
        LevelBuilder b = ThreeRooms();
        RefHost host(b.Take());
        CVeltraneBaker baker(&host);
        ASSERT_TRUE(baker.InitDevice());
        // The bake that walks each pass goes to light[0] and is the reference that the tolerance
        // below is taken from.
        baker.SetWalkEachPass(each);
        ASSERT_TRUE(baker.Bake(0, Settings(64, 64)));
        light[each ? 0 : 1] = AllCornerLight(host.Level());
    }
    ASSERT_EQ(light[0].size(), light[1].size());
    for (std::size_t i = 0; i < light[0].size(); ++i) {
        for (std::size_t c = 0; c < 4; ++c) {
            const float a = light[0][i][c], b = light[1][i][c];
            // The tolerance follows the reference a: 0.5 allows 5e-6. Below 0.001 it stops
            // shrinking and stays at 1e-8, so a corner with a = 0 need not match to the last bit.
            EXPECT_NEAR(a, b, 1e-5f * std::max(std::fabs(a), 1e-3f)) << "corner " << i;
        }
    }
}

} // namespace
