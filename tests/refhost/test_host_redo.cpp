// Redo in the host's journal, and the state serial that tells an editor when undo and redo have
// brought the level back to a state it saved.
#include "RefhostTestSupport.h"

#include <functional>
#include <string>

namespace {

// One kind of undo step: how it is opened and what it changes.
struct StepCase {
    const char* name;
    std::function<void(RefHost&, const Opening&)> run;
};

void WholeLevelStep(RefHost& host, const char16_t* label) {
    ASSERT_GE(host.StartUndo(label), 0);
    for (int s = 0; s < host.GetSectorCount(); ++s) {
        host.AddUndoSector(s, 0, 2);
    }
}

const StepCase kSteps[] = {
    {"cleave",
     [](RefHost& host, const Opening& door) {
         WholeLevelStep(host, u"Veltrane Cleave All");
         const double across[3] = {0, 1, 0};
         ASSERT_GE(host.SplitSurface(0, door.surfaceA, across, 4, 1.5, 1), 0);
     }},
    {"bake",
     [](RefHost& host, const Opening&) {
         WholeLevelStep(host, u"Veltrane");
         host.SetVertexLight(0, 0, 0, 0.5f, 0.25f, 0.125f, 1.0f);
         HostSectorRecord record{};
         record.light = 0.75;
         host.SetSector(1, &record, HostMask::kSectorLight);
     }},
    {"light_tool",
     [](RefHost& host, const Opening&) {
         host.StartLightsUndo(u"Select/Create Sunlight");
         const int light = host.AddLight();
         HostLightRecord record{};
         record.flags = 0x2;
         host.SetLight(light, &record, HostMask::kLightAll);
         host.SetEditMode(kHostEditMode_Lights);
         host.SelectItem(light);
     }},
    {"light_edit_and_its_bake_merged",
     [](RefHost& host, const Opening&) {
         host.StartLightsUndo(u"Light 0 Intensity");
         RefLight light = host.Level().lights.at(0);
         light.intensity = 7.0f;
         host.ReplaceLight(0, light);
         WholeLevelStep(host, u"Veltrane");
         host.SetVertexLight(1, 2, 1, 2.0f, 1.0f, 1.0f, 1.0f);
         ASSERT_TRUE(host.MergeLastUndoSteps());
     }},
};

RefLevel RoomsWithALight(Opening* door) {
    TwoRooms rooms = MakeTwoRooms();
    RefLight light;
    light.position = {2, 2, 2};
    light.range = 5;
    rooms.level.lights.push_back(light);
    *door = rooms.door;
    return std::move(rooms.level);
}

TEST(HostRedo, RedoAfterUndoGivesTheLevelByteForByteAndItsStateBack) {
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.name);
        Opening door;
        RefHost host(RoomsWithALight(&door));
        host.SetEditMode(1);
        host.SelectItem(3);
        const std::string before = WriteLevel(host.Level());
        const std::uint64_t stateBefore = host.StateSerial();
        c.run(host, door);
        const std::string after = WriteLevel(host.Level());
        const std::uint64_t stateAfter = host.StateSerial();
        const int modeAfter = host.EditMode();
        const int itemAfter = host.SelectedItem();
        ASSERT_NE(after, before);
        ASSERT_NE(stateAfter, stateBefore);
        ASSERT_EQ(host.UndoSteps().size(), 1u);
        const std::u16string label = host.UndoSteps().back().label;

        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(host.Undo());
            EXPECT_EQ(WriteLevel(host.Level()), before);
            EXPECT_EQ(host.StateSerial(), stateBefore);
            ASSERT_EQ(host.RedoSteps().size(), 1u);
            EXPECT_EQ(host.RedoSteps().back().label, label);
            EXPECT_FALSE(host.Undo());

            ASSERT_TRUE(host.Redo());
            EXPECT_EQ(WriteLevel(host.Level()), after);
            EXPECT_EQ(host.StateSerial(), stateAfter);
            EXPECT_EQ(host.EditMode(), modeAfter);
            EXPECT_EQ(host.SelectedItem(), itemAfter);
            ASSERT_EQ(host.UndoSteps().size(), 1u);
            EXPECT_EQ(host.UndoSteps().back().label, label);
            EXPECT_TRUE(host.RedoSteps().empty());
            EXPECT_FALSE(host.Redo());
        }
        ExpectSoundLevel(host.Level());
    }
}

TEST(HostRedo, ANewStepEndsRedoUnlessItIsRevertedOrDroppedUnchanged) {
    Opening door;
    RefHost host(RoomsWithALight(&door));
    kSteps[1].run(host, door);
    kSteps[2].run(host, door);
    ASSERT_TRUE(host.Undo());
    ASSERT_TRUE(host.Undo());
    ASSERT_EQ(host.RedoSteps().size(), 2u);
    const std::string undone = WriteLevel(host.Level());

    // A command that is rolled back, or a step dropped with nothing changed, leaves the history
    // as it was.
    WholeLevelStep(host, u"Veltrane");
    EXPECT_TRUE(host.RedoSteps().empty());
    host.SetVertexLight(0, 1, 0, 3.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(host.RevertLastStep());
    EXPECT_EQ(WriteLevel(host.Level()), undone);
    EXPECT_EQ(host.RedoSteps().size(), 2u);
    host.StartLightsUndo(u"Select/Create Sunlight");
    ASSERT_TRUE(host.DiscardUndoStep());
    EXPECT_EQ(host.RedoSteps().size(), 2u);

    // Redo takes them in the order they were undone.
    ASSERT_TRUE(host.Redo());
    EXPECT_EQ(host.UndoSteps().back().label, u"Veltrane");
    EXPECT_EQ(host.RedoSteps().size(), 1u);

    // A step that changes something is a new branch: the rest cannot be redone.
    host.StartLightsUndo(u"Delete Light 0");
    EXPECT_TRUE(host.RedoSteps().empty());
    host.RemoveLight(0);
    EXPECT_FALSE(host.Redo());
    EXPECT_FALSE(host.DiscardUndoStep() && !host.RedoSteps().empty());
}

TEST(HostRedo, TheStateSerialFollowsTrackedEditsAndCogEditsAreCountedApart) {
    Opening door;
    RefHost host(RoomsWithALight(&door));
    const std::uint64_t start = host.StateSerial();
    const std::uint64_t untracked = host.UntrackedEditCount();
    // Cogs and their symbols are no undo step's: the state stays, the count grows.
    host.Level().cogs.push_back(RefCog{});
    host.SetCogSymbolValue(0, 0, u"1");
    host.RemoveCog(0);
    EXPECT_EQ(host.StateSerial(), start);
    EXPECT_EQ(host.UntrackedEditCount(), untracked + 2);

    // Two different edits never share a state, even when they undo to the same one.
    kSteps[1].run(host, door);
    const std::uint64_t first = host.StateSerial();
    ASSERT_TRUE(host.Undo());
    kSteps[1].run(host, door);
    EXPECT_NE(host.StateSerial(), first);
    EXPECT_NE(host.StateSerial(), start);

    // Another level is another state.
    const std::uint64_t old = host.StateSerial();
    host.SetLevel(MakeTwoRooms().level);
    EXPECT_NE(host.StateSerial(), old);
    EXPECT_TRUE(host.RedoSteps().empty());
}

} // namespace
