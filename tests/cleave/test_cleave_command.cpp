// The cleave command on reference-host levels: oversized-surface splitting, script-linked
// marking, the whole run with its question and messages, Cleave All, and the level afterwards.

#include "RefLevelUtil.h"
#include "TimingMessage.h"
#include "cleave/CleaveCommand.h"
#include "cleave/CogLinkedMarking.h"
#include "cleave/LargeSurfaceSplitting.h"
#include "host/Utf16.h"
#include "refhost/geometry/LevelEdit.h"
#include "refhost/levelfile/LevelCheck.h"
#include "refhost/levelfile/LevelFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Keeps the order in which the host lists its messages. In these tests level 0 carries the counts
// and the timing, level 1 the warning about surfaces that are still too large.
std::vector<std::string> MessageTexts(const RefHost& host, int level) {
    std::vector<std::string> texts;
    for (const HostMessageEntry& m : host.Messages()) {
        if (m.level == level) {
            texts.push_back(Utf16ToUtf8(m.text));
        }
    }
    return texts;
}

int LargestSurface(const RefHost& host) {
    int largest = 0;
    for (const RefSector& sector : host.Level().sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            largest = std::max(largest, int(surface.corners.size()));
        }
    }
    return largest;
}

int TotalSurfaces(const RefHost& host) {
    int total = 0;
    for (int count : SurfaceCounts(host)) {
        total += count;
    }
    return total;
}

TEST(SplitLargeSurfaces, HalvesUntilNoSurfaceExceeds24Corners) {
    struct Case {
        int corners; // of the prism's floor and ceiling
        std::optional<int> splits;
    };
    // The limit is inclusive: 24 corners pass, 25 do not. The prism's sides have four corners, so
    // only its floor and ceiling can need work.
    const Case cases[] = {
        {24, std::nullopt}, // left alone, no message
        {25, 2},            // floor and ceiling split once each
        {60, std::nullopt}, // split as often as it takes; the message counts every split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.corners << " corners");
        LevelBuilder b;
        b.AddRegularPrism(0, 0, 10, c.corners, 0, 5);
        RefHost host(b.Take());
        const int before = TotalSurfaces(host);
        SplitLargeSurfaces(host);
        // Each successful split turns one surface into two, so the growth equals the number of
        // splits: a 25-sided prism goes from 27 surfaces to 29.
        const int made = TotalSurfaces(host) - before;
        EXPECT_LE(LargestSurface(host), 24);
        EXPECT_TRUE(MessageTexts(host, 1).empty());
        const std::vector<std::string> info = MessageTexts(host, 0);
        if (c.corners <= 24) {
            EXPECT_EQ(made, 0);
            EXPECT_TRUE(info.empty());
            continue;
        }
        if (c.splits) {
            EXPECT_EQ(made, *c.splits);
        } else {
            // Two splits would mean a single cut each for floor and ceiling. The two pieces of
            // such a cut hold at least 62 corners together, so one of them has 31 or more.
            EXPECT_GT(made, 2); // the halves of a 60-cornered surface are still too large
        }
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0],
                  "Split " + std::to_string(made) + " surfaces with more than 24 vertices.");
        EXPECT_TRUE(CheckLevel(host.Level()).empty());
    }
}

TEST(SplitLargeSurfaces, RefusedSplitsEndInAWarning) {
    LevelBuilder b;
    b.AddRegularPrism(0, 0, 10, 30, 0, 5);
    RefHost host(b.Take());
    // With the host refusing, the 30-cornered floor and ceiling stay as they are. No split
    // succeeds, so the count message must be absent and the pass limit ends the work.
    host.Failures().refuseSplit = true;
    SplitLargeSurfaces(host);
    EXPECT_TRUE(MessageTexts(host, 0).empty());
    const std::vector<std::string> warnings = MessageTexts(host, 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "Some surfaces still have more than 24 vertices after 10 passes of splitting.");
}

// The two prisms meet at z = 5, where the lower one's ceiling and the upper one's floor form one
// adjoined pair of 30-cornered surfaces. Splitting one side has to split the other as well, or the
// halves would no longer match corner for corner.
TEST(SplitLargeSurfaces, SplitAdjoinsStayPairedWithTheirGeometryMode) {
    LevelBuilder b;
    const int upper = b.AddRegularPrism(0, 0, 10, 30, 5, 10);
    const int lower = b.AddRegularPrism(0, 0, 10, 30, 0, 5);
    OpeningStyle drawn;
    drawn.geometryMode = 6;
    ASSERT_TRUE(b.AddOpenWall(upper, lower, drawn).Ok());
    RefHost host(b.Take());
    SplitLargeSurfaces(host);
    EXPECT_LE(LargestSurface(host), 24);
    int portals = 0;
    for (int sector : {upper, lower}) {
        const RefSector& owner = host.Level().sectors[std::size_t(sector)];
        for (std::size_t s = 0; s < owner.surfaces.size(); ++s) {
            if (owner.surfaces[s].HasAdjoin()) {
                ++portals;
                EXPECT_TRUE(IsMutualAdjoin(host.Level(), sector, int(s)));
                EXPECT_EQ(owner.surfaces[s].geometryMode, 6);
            }
        }
    }
    // One unsplit pair counts as 2, once from each sector, so a larger number proves that the
    // opening itself was cut.
    EXPECT_GT(portals, 2);
    EXPECT_TRUE(CheckLevel(host.Level()).empty());
}

// Sector 0 has 5 surfaces (a triangular prism), sector 1 has 3 (three faces of a tetrahedron):
// level-wide surface numbers 0..4 are sector 0's, 5..7 sector 1's.
TEST(MarkCogLinkedSurfaces, MarksTheSurfacesScriptsName) {
    struct Case {
        const char* name;
        std::vector<CogSymbolDesc> symbols;
        std::set<std::pair<int, int>> marked;
        std::optional<std::string> message;
    };
    const auto surfaceSymbol = [](std::optional<std::string> value) {
        return CogSymbolDesc{"s", "surface", std::move(value)};
    };
    // To get from a level-wide number to a surface, take off the surface counts of the sectors
    // before it: 6 - 5 = 1 in sector 1, while 8 - 5 = 3 is past its last surface, 2. The huge
    // number is 2^64 + 6, which would name surface 6 if the conversion wrapped round. A missing
    // value has to be told apart from 0, since 0 is a real surface.
    const std::vector<Case> cases = {
        {"6 is surface 1 of sector 1",
         {surfaceSymbol("6")},
         {{1, 1}},
         "Set CogLinked flag on 1 surfaces."},
        {"8 is beyond the last surface", {surfaceSymbol("8")}, {}, std::nullopt},
        {"0 is surface 0 of sector 0",
         {surfaceSymbol("0")},
         {{0, 0}},
         "Set CogLinked flag on 1 surfaces."},
        {"4 and 5 straddle the sectors",
         {surfaceSymbol("4"), surfaceSymbol("5")},
         {{0, 4}, {1, 0}},
         "Set CogLinked flag on 2 surfaces."},
        {"the same surface twice counts twice",
         {surfaceSymbol("3"), surfaceSymbol(" 3")},
         {{0, 3}},
         "Set CogLinked flag on 2 surfaces."},
        {"digits up to the first other character",
         {surfaceSymbol(" 7xyz")},
         {{1, 2}},
         "Set CogLinked flag on 1 surfaces."},
        {"negative", {surfaceSymbol("-1")}, {}, std::nullopt},
        {"no value", {surfaceSymbol(std::nullopt)}, {}, std::nullopt},
        {"not a surface symbol", {CogSymbolDesc{"n", "int", "6"}}, {}, std::nullopt},
        {"huge number", {surfaceSymbol("18446744073709551622")}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBuilder b;
        b.AddPrism({{0, 0}, {4, 0}, {0, 4}}, 0, 3);
        b.AddConvexSector({{10, 0, 0}, {12, 0, 0}, {10, 2, 0}, {10, 0, 2}},
                          {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}});
        // Gives one surface a bit besides 0x2, so that an assignment in place of an OR would show
        // up. In the first case this same surface also gets marked and must end as 0x402.
        b.SetSurfaceFlags(1, 1, 0x400); // other flags stay
        ASSERT_GE(b.AddCog("door.cog", c.symbols), 0);
        RefHost host(b.Take());
        MarkCogLinkedSurfaces(host);
        for (int sector = 0; sector < 2; ++sector) {
            for (int s = 0; s < SurfaceCount(host, sector); ++s) {
                const std::uint32_t flags =
                    host.Level().sectors[std::size_t(sector)].surfaces[std::size_t(s)].surfaceFlags;
                const bool bMarked = c.marked.count({sector, s}) != 0;
                EXPECT_EQ((flags & 0x2) != 0, bMarked) << "sector " << sector << " surface " << s;
                EXPECT_EQ(flags & ~0x2u, (sector == 1 && s == 1) ? 0x400u : 0u);
            }
        }
        const std::vector<std::string> info = MessageTexts(host, 0);
        if (c.message) {
            ASSERT_EQ(info.size(), 1u);
            EXPECT_EQ(info[0], *c.message);
        } else {
            EXPECT_TRUE(info.empty());
        }
    }
}

// Doorway rooms, a room with a 30-cornered floor and ceiling, and a script naming room B's far
// wall, which the light would otherwise cut.
struct CommandLevel {
    // Moves the finished two-room level into a second builder and extends it there, so the rooms
    // keep their sector numbers 0 and 1. After the move the local rooms object has given up its
    // level and is not used again.
    explicit CommandLevel(std::uint32_t lightFlags) {
        DoorwayRooms rooms;
        LevelBuilder b;
        b.Level() = std::move(rooms.host.Level());
        b.AddRegularPrism(100, 0, 10, 30, 0, 5);
        // This is the level-wide number of surface 3 in sector 1. Sector 0's count is read from
        // the level instead of being written as a constant, because the doorway divides its wall
        // into several pieces.
        farWallNumber = SurfaceCountOf(b.Level(), 0) + 3;
        b.AddCog("door.cog", {{"wall", "surface", std::to_string(farWallNumber)}});
        b.Level().lights[0].flags = lightFlags;
        host.SetLevel(b.Take());
    }
    static int SurfaceCountOf(const RefLevel& level, int sector) {
        return int(level.sectors[std::size_t(sector)].surfaces.size());
    }
    RefHost host;
    int farWallNumber = 0;
};

// Gives a fixed answer, No unless a test changes it, and counts how often the question was put.
struct AskRecorder {
    bool answer = false;
    int asked = 0;
    AskYesNo Service() {
        // The callback holds a pointer to this recorder, so the recorder has to outlive every use
        // of it.
        return [this](std::u16string_view, std::u16string_view) {
            ++asked;
            return answer;
        };
    }
};

TEST(CleaveShadows, NothingHappensWithoutALightThatTakesPart) {
    struct Case {
        const char* name;
        std::uint32_t lightFlags;
        std::uint32_t bakeFlags;
    };
    // In the second case 0x40 is a point light, which needs 0x1001, while 0x2002 serves suns. The
    // third adds 0x20 to the cleave bit, and that alone rules the light out even under 0x3003.
    const Case cases[] = {
        {"light without the cleave bit", 0x0, 0x3003},
        {"sun-only flags and a point light", 0x40, 0x2002},
        {"cleave bit on an ambient light", 0x60, 0x3003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLevel level(c.lightFlags);
        const std::string before = WriteLevel(level.host.Level());
        AskRecorder ask;
        // Yes is the revealing answer: if the question were put by mistake, the run would go on
        // and change the level.
        ask.answer = true;
        EXPECT_EQ(CleaveShadows(level.host, c.bakeFlags, {}, true, ask.Service()), CleaveEnd::Done);
        EXPECT_EQ(ask.asked, 0);
        EXPECT_TRUE(level.host.Messages().empty());
        EXPECT_EQ(level.host.GeometryChangeCount(), 0);
        // No marking, no splitting of the 30-cornered surfaces, no cuts.
        EXPECT_EQ(WriteLevel(level.host.Level()), before);
    }
}

TEST(CleaveShadows, AnswerNoLeavesTheLevelAlone) {
    CommandLevel level(0x40);
    const std::string before = WriteLevel(level.host.Level());
    AskRecorder ask;
    EXPECT_EQ(CleaveShadows(level.host, 0x3003, {}, true, ask.Service()), CleaveEnd::Declined);
    EXPECT_EQ(ask.asked, 1);
    EXPECT_TRUE(level.host.Messages().empty());
    EXPECT_EQ(level.host.GeometryChangeCount(), 0);
    EXPECT_EQ(WriteLevel(level.host.Level()), before);
}

TEST(CleaveShadows, AnswerYesMarksCleavesSplitsAndReports) {
    CommandLevel level(0x40);
    RefHost& host = level.host;
    AskRecorder ask;
    ask.answer = true;
    EXPECT_EQ(CleaveShadows(host, 0x3003, {}, true, ask.Service()), CleaveEnd::Done);
    EXPECT_EQ(ask.asked, 1);

    const std::vector<HostMessageEntry>& messages = host.Messages();
    // The order is fixed: marking, splitting, timing. The split count is 2 because the prism's
    // 30-cornered floor and ceiling need one cut each; a cut through opposite corners leaves 16
    // and 16.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(Utf16ToUtf8(messages[0].text), "Set CogLinked flag on 1 surfaces.");
    EXPECT_EQ(Utf16ToUtf8(messages[1].text), "Split 2 surfaces with more than 24 vertices.");
    EXPECT_TRUE(TimingMessageSeconds(Utf16ToUtf8(messages[2].text)).has_value());
    for (const HostMessageEntry& m : messages) {
        EXPECT_EQ(m.level, 0);
    }
    // The whole run reports one geometry change, however many cuts it made.
    EXPECT_EQ(host.GeometryChangeCount(), 1);

    // The marked far wall stays whole; the floor of room B is cut.
    EXPECT_EQ(SurfacesOnPlane(host, DoorwayRooms::kRoomB, {1, 0, 0}, 20).size(), 1u);
    EXPECT_GT(SurfacesOnPlane(host, DoorwayRooms::kRoomB, {0, 0, 1}, 0).size(), 1u);
    EXPECT_LE(LargestSurface(host), 24);
}

TEST(RunCleaveAll, OpensItsUndoStepRegistersEverySectorAndNeverAsks) {
    CommandLevel level(0x40);
    RefHost& host = level.host;
    // The flags are passed by reference and replaced as a whole, so the starting value has no
    // influence on the run.
    std::uint32_t bakeFlags = 0x7;
    RunCleaveAll(host, bakeFlags, {});
    EXPECT_EQ(bakeFlags, 0x3003u);
    ASSERT_EQ(host.UndoSteps().size(), 1u);
    const UndoStep& step = host.UndoSteps()[0];
    EXPECT_EQ(Utf16ToUtf8(step.label), "Veltrane Cleave All");
    // One call per sector, in rising order. Comparing with the count after the run works because
    // cleaving divides surfaces and adds no sectors.
    ASSERT_EQ(step.calls.size(), host.Level().sectors.size());
    for (std::size_t s = 0; s < step.calls.size(); ++s) {
        EXPECT_EQ(step.calls[s].sector, int(s));
        EXPECT_EQ(step.calls[s].a, 0);
        EXPECT_EQ(step.calls[s].b, 2);
    }
    EXPECT_GT(SurfacesOnPlane(host, DoorwayRooms::kRoomB, {0, 0, 1}, 0).size(), 1u);
    EXPECT_EQ(host.GeometryChangeCount(), 1);
    // The undo step restores the level as it was before the command.
    const int before = TotalSurfaces(host);
    EXPECT_TRUE(host.Undo());
    // The number compared with was taken after the command and before Undo, so it includes the
    // cuts and has to be the larger one.
    EXPECT_LT(TotalSurfaces(host), before);
}

TEST(RunCleaveAll, RefusedUndoStopsSilently) {
    CommandLevel level(0x40);
    RefHost& host = level.host;
    // The refusal has to stop the run ahead of marking, splitting and cutting, since there would
    // be no undo step to take them back. The flags are set all the same.
    host.Failures().refuseUndo = true;
    const std::string before = WriteLevel(host.Level());
    std::uint32_t bakeFlags = 0;
    RunCleaveAll(host, bakeFlags, {});
    EXPECT_EQ(bakeFlags, 0x3003u);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(WriteLevel(host.Level()), before);
}

// Several rooms lit by two point lights and the sun through a sky ceiling, with a cellar below
// a hole in a floor. After Cleave All every surface is still planar and convex, every adjoin is
// mutual with matching corners, no sector has a crack, and the level saves and loads again.
TEST(RunCleaveAll, LeavesASoundLevelThatSavesAndLoads) {
    // Room c is higher than its neighbours and the cellar lies under the second room, so the cuts
    // have to cope with walls of unequal height and with an opening in a floor.
    LevelBuilder b;
    const int a = b.AddBox({0, 0, 0}, {10, 10, 10});
    const int bRoom = b.AddBox({10, 0, 0}, {20, 10, 10});
    const int c = b.AddBox({20, 0, 0}, {30, 10, 12});
    const int d = b.AddBox({30, 0, 0}, {40, 10, 10});
    const int cellar = b.AddBox({10, 0, -8}, {20, 10, 0});
    ASSERT_TRUE(b.AddDoorway(a, bRoom, 3, 1, 7, 8).Ok());
    ASSERT_TRUE(b.AddDoorway(bRoom, c, 1, 0, 9, 9).Ok());
    ASSERT_TRUE(b.AddDoorway(c, d, 4, 2, 6, 7).Ok());
    // This opening lies in a horizontal surface, so its numbers run over x 12..17 and y 2..6,
    // where the doorways above use y and z.
    ASSERT_TRUE(b.AddDoorway(bRoom, cellar, 12, 2, 17, 6).Ok());
    b.SetSky(c, int(BoxFace::Ceiling));
    b.AddLight(PointLight({5, 5, 5}, 60));
    b.AddLight(PointLight({35, 3, 4}, 40));
    LightDesc sun;
    sun.position = {300, 100, 800};
    sun.flags = kLightCleave | kLightSun;
    b.AddLight(sun);
    LightDesc anchor;
    anchor.position = {0, 0, 0};
    anchor.flags = kLightAnchor;
    b.AddLight(anchor);
    RefHost host(b.Take());
    // Checked before the run too, so that issues found afterwards come from the cleaving and not
    // from the setup.
    ASSERT_TRUE(CheckLevel(host.Level()).empty());
    const int before = TotalSurfaces(host);

    std::uint32_t bakeFlags = 0;
    RunCleaveAll(host, bakeFlags, {});
    // The checks below would also pass on an uncut level, so a clear growth in surfaces has to be
    // shown first.
    EXPECT_GT(TotalSurfaces(host), before + 20);
    for (const LevelIssue& issue : CheckLevel(host.Level())) {
        ADD_FAILURE() << issue.Text();
    }
    for (std::size_t s = 0; s < host.Level().sectors.size(); ++s) {
        EXPECT_EQ(CountOpenEdges(host.Level().sectors[s]), 0) << "sector " << s;
    }

    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("veltrane-cleave-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "cleaved.level.json";
    std::string error;
    ASSERT_TRUE(SaveLevelFile(host.Level(), file, &error)) << error;
    const LevelLoadResult loaded = LoadLevelFile(file);
    // Removed before the next ASSERT, which returns from the test at once on failure and would
    // leave the folder behind. The loaded level is already in memory.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(WriteLevel(loaded.level), WriteLevel(host.Level()));
}

} // namespace
