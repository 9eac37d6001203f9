// The bake from host to host: lighting cases through the whole pipeline, scope, messages.
#include "BakeFixture.h"
#include "host/HostMessage.h"

#include <cmath>

namespace {

constexpr std::uint32_t kCeilingSky = 0x400;
constexpr std::uint32_t kHorizonSky = 0x200;

// Two rooms side by side joined through their whole common wall: room 0 is open to a horizon
// sky above, room 1 has a solid roof.
LevelBuilder SkyAndRoofedRoom() {
    // The boxes share y 0 to 10 and z 0 to 10 and meet at x = 10, so the opening takes both faces
    // whole and leaves no strip of wall to cast a shadow. False as the last argument of SetSky
    // gives the horizon sky; ThreeRooms in test_relight.cpp passes true for a ceiling sky.
    LevelBuilder b;
    b.SetStyle({.material = "stone.mat"});
    const int open = b.AddBox({0, 0, 0}, {10, 10, 10});
    const int roofed = b.AddBox({10, 0, 0}, {20, 10, 10});
    b.AddOpenWall(open, roofed);
    b.SetSky(open, static_cast<int>(BoxFace::Ceiling), false);
    return b;
}

// Guards tests that read surfaces[0] as the floor. The index is compared first, so a wrong one
// returns false before the surfaces are indexed; the sector number itself must be valid.
bool IsFloorOf(const RefHost& host, int sector, int surface) {
    return surface == static_cast<int>(BoxFace::Floor) &&
           host.Level().sectors[sector].surfaces[surface].corners.size() >= 3;
}

} // namespace

TEST_F(BakeTest, SunStraightAboveLightsTheOpenFloorAndNotTheRoofedOne) {
    // The stored light is (intensity, red, green, blue); an intensity that differs from the
    // red channel shows that the channels land where they belong.
    for (const double intensity : {1.0, 0.8}) {
        SCOPED_TRACE(testing::Message() << "intensity " << intensity);
        LevelBuilder b = SkyAndRoofedRoom();
        // The position lies inside the open room, yet its floor corners are all expected to get
        // the same light: for a sun the position gives a direction, here straight up, with no
        // falloff over distance.
        b.AddLight({.position = {0, 0, 1},
                    .color = {1.0f, 0.5f, 0.25f},
                    .intensity = intensity,
                    .flags = 0x2});
        Start(b);
        BakeSettings s = NothingEnabled();
        s.bake_sun_light = 1;
        ASSERT_TRUE(baker->Bake(0, s));

        // The colour is stored unscaled beside the intensity: at 0.8 a lit corner holds (0.8, 1,
        // 0.5, 0.25), not (0.8, 0.8, 0.4, 0.2).
        const CornerLight lit{static_cast<float>(intensity), 1.0f, 0.5f, 0.25f};
        for (int sector : {0, 1}) {
            ASSERT_TRUE(IsFloorOf(*host, sector, 0));
            const RefSurface& floor = host->Level().sectors[sector].surfaces[0];
            for (std::size_t k = 0; k < floor.corners.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "sector " << sector << " corner " << k);
                // The roofed floor has corners at x = 10 too, at the same points as corners of the
                // open floor. They must stay dark, so light belongs to a sector's corner and not
                // to a point in space.
                EXPECT_EQ(floor.light[k], sector == 0 ? lit : (CornerLight{0, 0, 0, 0}));
            }
        }
    }
}

TEST_F(BakeTest, PointLightFalloffThroughTheWholePipeline) {
    // A thin slab with a tall room on top, joined through the slab's whole ceiling; the light
    // sits 0.5 above a floor corner, in the slab (own sector) or in the room (through the
    // open adjoin).
    struct Case {
        const char* name;
        double lightZ;
        double slabTop;
        int physical;
        float expected;
    };
    // The light stays 0.5 above the corner with a range of 1; only the slab's top moves. At 1.0
    // the light is inside the slab, at 0.25 it is in the room and shines through the opening. The
    // linear results differ, 0.125 against 0.25, so the sector that holds the light matters as
    // well as the distance. A float holds these values exactly, which allows EXPECT_EQ.
    const Case cases[] = {
        {"linear, own sector", 0.5, 1.0, 0, 0.125f},
        {"linear, through an open adjoin", 0.5, 0.25, 0, 0.25f},
        {"physical, own sector", 0.5, 1.0, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBuilder b;
        b.SetStyle({.material = "stone.mat"});
        const int slab = b.AddBox({0, 0, 0}, {10, 10, c.slabTop});
        const int room = b.AddBox({0, 0, c.slabTop}, {10, 10, 10});
        ASSERT_TRUE(b.AddOpenWall(slab, room).Ok());
        b.AddLight({.position = {0, 0, c.lightZ}, .range = 1.0});
        Start(b);
        BakeSettings s = NothingEnabled();
        s.bake_point_lights = 1;
        s.physical_falloff = c.physical;
        ASSERT_TRUE(baker->Bake(0, s));

        const RefSector& sector = host->Level().sectors[slab];
        const RefSurface& floor = sector.surfaces[0];
        bool found = false;
        // The corner is found by its coordinates, so the test does not depend on the order of the
        // floor's corners. The others lie at least 10 away, well past the range.
        for (std::size_t k = 0; k < floor.corners.size(); ++k) {
            const Vec3d& p = sector.vertices[floor.corners[k]];
            if (p.x == 0 && p.y == 0 && p.z == 0) {
                found = true;
                EXPECT_EQ(floor.light[k],
                          (CornerLight{c.expected, c.expected, c.expected, c.expected}));
            } else {
                EXPECT_EQ(floor.light[k][0], 0.0f) << "corners beyond the range stay dark";
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(BakeTest, MessagesOfAFullBake) {
    LevelBuilder b = SkyAndRoofedRoom();
    b.AddLight({.position = {5, 5, 5}, .range = 20});
    Start(b);
    // Counts a point once for each surface corner that uses it, because light is stored per
    // surface corner. The message must give this number and not the number of distinct points.
    const int vertices = [&] {
        int n = 0;
        for (const RefSector& sector : host->Level().sectors) {
            for (const RefSurface& surface : sector.surfaces) {
                n += static_cast<int>(surface.corners.size());
            }
        }
        return n;
    }();
    ASSERT_TRUE(baker->Bake(0, BakeSettings{}));

    const std::vector<std::u16string> info = MessageTexts(kHostMessage_Info);
    ASSERT_EQ(info.size(), 3u) << "no other message at information level";
    EXPECT_EQ(info[0], u"2 Sectors in Level queued for baking.");
    EXPECT_EQ(info[1], FormatHostMessage("%u Vertices in Level queued for baking.",
                                         static_cast<unsigned>(vertices)));
    EXPECT_EQ(info[2].rfind(u"Finished light bake in ", 0), 0u);
    EXPECT_TRUE(MessageTexts(kHostMessage_Error).empty());
    ASSERT_EQ(host->UndoSteps().size(), 1u);
    EXPECT_EQ(host->UndoSteps()[0].label, u"Veltrane");
    EXPECT_EQ(host->UndoSteps()[0].calls.size(), 2u);
    EXPECT_EQ(baker->BakeFlags() & ELightBake_Sun, 0u) << "no sun light in the level";
}

// Three ways a bake returns false before it lights anything: no lights, a selected scope with
// nothing selected, and a refused undo step. The undo step is asked for before the checks, so the
// first case leaves one behind and the last gives no message.
TEST_F(BakeTest, EarlyStops) {
    {
        LevelBuilder b = SkyAndRoofedRoom();
        Start(b);
        EXPECT_FALSE(baker->Bake(0, BakeSettings{}));
        EXPECT_TRUE(HasMessage(kHostMessage_Info, u"No lights available for baking."));
        EXPECT_EQ(host->UndoSteps().size(), 1u) << "the undo step is opened before the checks";
    }
    {
        LevelBuilder b = SkyAndRoofedRoom();
        b.AddLight({.position = {5, 5, 5}, .range = 20});
        Start(b);
        EXPECT_FALSE(baker->Bake(ELightBake_Selected, BakeSettings{}));
        EXPECT_TRUE(HasMessage(kHostMessage_Info, u"No sectors selected for light baking."));
    }
    {
        LevelBuilder b = SkyAndRoofedRoom();
        b.AddLight({.position = {5, 5, 5}, .range = 20});
        Start(b);
        host->Failures().refuseUndo = true;
        EXPECT_FALSE(baker->Bake(0, BakeSettings{}));
        EXPECT_TRUE(host->Messages().empty()) << "a refused undo step stops silently";
        EXPECT_EQ(host->Level().sectors[0].surfaces[0].light[0], (CornerLight{0, 0, 0, 0}));
    }
}

TEST_F(BakeTest, SelectedScopeWritesOnlyTheSelectedSectors) {
    LevelBuilder b;
    b.SetStyle({.material = "stone.mat"});
    for (int i = 0; i < 3; ++i) {
        b.AddBox({10.0 * i, 0, 0}, {10.0 * i + 10, 10, 10});
        b.SetSectorLight(i, 0.75);
    }
    b.AddOpenWall(0, 1);
    b.AddOpenWall(1, 2);
    // From (15, 5, 5) the furthest corners of room 0 are about 16.6 away, well inside the range of
    // 40. If that room stays dark, it is the scope that keeps it so and not the distance.
    b.AddLight({.position = {15, 5, 5}, .range = 40, .flags = 0x1});
    b.Select(2);
    b.Select(1);
    Start(b);
    BakeSettings s = NothingEnabled();
    s.bake_point_lights = 1;
    ASSERT_TRUE(baker->Bake(ELightBake_Selected, s));

    EXPECT_TRUE(HasMessage(kHostMessage_Info, u"2 Sectors in Level queued for baking."));
    // One bit for each sector by its index: sectors 1 and 2 give binary 110, whatever order they
    // were selected in.
    EXPECT_EQ(baker->SectorScopeCopy(), (std::vector<std::uint32_t>{0b110}));
    EXPECT_EQ(host->Level().sectors[0].light, 0.75) << "unselected sector keeps its light value";
    EXPECT_EQ(Light(0, 0, 0), (CornerLight{0, 0, 0, 0}));
    for (int sector : {1, 2}) {
        EXPECT_GT(Light(sector, 0, 0)[0], 0.0f);
        EXPECT_NE(host->Level().sectors[sector].light, 0.75);
    }
}

TEST_F(BakeTest, VisibleLayersScopeKeepsHiddenVerticesButRecomputesEverySector) {
    LevelBuilder b;
    b.SetStyle({.material = "stone.mat"});
    b.AddBox({0, 0, 0}, {10, 10, 10});
    b.AddBox({10, 0, 0}, {20, 10, 10});
    b.AddOpenWall(0, 1);
    const int hidden = b.AddLayer("hidden", false);
    b.SetSectorLayer(1, hidden);
    b.SetSurfaceLight(1, 0, {0.5f, 0.1f, 0.2f, 0.3f});
    b.SetSectorLight(1, 0.9);
    b.AddLight({.position = {10, 5, 5}, .range = 40, .flags = 0x1});
    Start(b);
    BakeSettings s = NothingEnabled();
    s.bake_point_lights = 1;
    ASSERT_TRUE(baker->Bake(ELightBake_VisibleLayers, s));

    EXPECT_EQ(Light(1, 0, 0), (CornerLight{0.5f, 0.1f, 0.2f, 0.3f})) << "hidden layer untouched";
    EXPECT_GT(Light(0, 0, 0)[0], 0.0f);
    // The hidden sector's light value is the mean of its current vertex intensities.
    const RefSector& sector = host->Level().sectors[1];
    float sum = 0;
    float count = 0;
    for (const RefSurface& surface : sector.surfaces) {
        for (const CornerLight& light : surface.light) {
            sum += light[0];
            count += 1;
        }
    }
    // The sum is kept in float and multiplied by the reciprocal instead of divided by the count.
    // The comparison is exact, and sum / count can round differently in the last bit.
    EXPECT_EQ(sector.light, static_cast<double>(sum * (1.0f / count)));
    EXPECT_NE(sector.light, 0.9);
}

TEST_F(BakeTest, SectorThatKeepsItsLightValueAndCommits) {
    LevelBuilder b = SkyAndRoofedRoom();
    // This flag makes the bake leave the sector's own light value alone; it holds back neither the
    // corner light nor the commit.
    b.SetSectorFlags(1, 0x20000000);
    b.SetSectorLight(1, 0.33);
    b.AddLight({.position = {10, 5, 5}, .range = 40, .flags = 0x1});
    Start(b);
    BakeSettings s = NothingEnabled();
    s.bake_point_lights = 1;
    ASSERT_TRUE(baker->Bake(0, s));
    EXPECT_EQ(host->Level().sectors[1].light, 0.33);
    EXPECT_GT(Light(1, 0, 0)[0], 0.0f) << "its vertices are still written";
    EXPECT_EQ(host->SectorCommits(), (std::vector<int>{0, 1}));
}

TEST_F(BakeTest, SunOnItsAnchorIsSkippedWithAWarning) {
    LevelBuilder b = SkyAndRoofedRoom();
    // Flag 0x2 is the sun and 0x8 its anchor. The sun's direction runs between the two, and with
    // both at (3, 3, 3) it has no length. The sun is left out, but the bake still returns true.
    b.AddLight({.position = {3, 3, 3}, .flags = 0x2});
    b.AddLight({.position = {3, 3, 3}, .flags = 0x8});
    Start(b);
    BakeSettings s = NothingEnabled();
    s.bake_sun_light = 1;
    ASSERT_TRUE(baker->Bake(0, s));
    EXPECT_EQ(MessageTexts(kHostMessage_Warning).size(), 1u);
    for (const RefSector& sector : host->Level().sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            for (const CornerLight& light : surface.light) {
                for (float c : light) {
                    EXPECT_EQ(c, 0.0f);
                }
            }
        }
    }
}

TEST_F(BakeTest, RayCountsOfZeroAddNothingInsteadOfNaN) {
    const auto bake = [this](int skyRays, int indirectRays) {
        LevelBuilder b = SkyAndRoofedRoom();
        b.AddLight({.position = {5, 5, 5}, .range = 40, .flags = 0x1});
        b.AddLight({.position = {0, 0, 1}, .flags = 0x4}); // sky light
        Start(b);
        BakeSettings s = NothingEnabled();
        s.bake_point_lights = 1;
        // A count of 0 turns the pass off, while a negative one turns it on with no rays to walk:
        // bake(-1, 0) sets bake_sky_light to 1 and the ray count to -1.
        s.bake_sky_light = skyRays != 0;
        s.bake_indirect_light = indirectRays != 0;
        s.sky_emissive_ray_count = skyRays;
        s.indirect_ray_count = indirectRays;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // has to return one.
        EXPECT_TRUE(baker->Bake(0, s));
        return Light(0, 0, 0);
    };
    const CornerLight pointOnly = bake(0, 0);
    // NaN compares unequal to everything, so the comparisons below would fail on it. This check
    // makes sure they do not merely compare zeros.
    ASSERT_GT(pointOnly[0], 0.0f);
    // Passes asked for with no rays contribute nothing: the result is the point light alone.
    EXPECT_EQ(bake(-1, 0), pointOnly);
    EXPECT_EQ(bake(0, -4), pointOnly);
}
