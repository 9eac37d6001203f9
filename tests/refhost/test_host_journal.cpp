// What the host keeps for the embedding program: the undo journal, the message log, commits,
// selection, layers, edit mode, selected item and the main window.
#include "RefhostTestSupport.h"
#include "host/Utf16.h"

#include <functional>

TEST(HostUndo, StepsKeepTheirLabelAndCallsAndSnapshotEachSectorOnce) {
    TwoRooms rooms = MakeTwoRooms();
    RefHost host(std::move(rooms.level));
    EXPECT_EQ(host.StartUndo(u"Veltrane"), 0);
    // The calls name sector 1, then 0, then 1 again, then the missing 9. All four are logged, but
    // just the first call for each existing sector takes a snapshot, which leaves two snapshots in
    // the order 1, 0.
    host.AddUndoSector(1, 0, 2);
    host.AddUndoSector(0, 0, 2);
    host.AddUndoSector(1, 0, 2);
    host.AddUndoSector(9, 0, 2); // no such sector: logged, nothing to snapshot
    ASSERT_EQ(host.UndoSteps().size(), 1u);
    const UndoStep& step = host.UndoSteps()[0];
    EXPECT_EQ(step.label, u"Veltrane");
    ASSERT_EQ(step.calls.size(), 4u);
    EXPECT_EQ(step.calls[0].sector, 1);
    EXPECT_EQ(step.calls[0].a, 0);
    EXPECT_EQ(step.calls[0].b, 2);
    ASSERT_EQ(step.snapshots.size(), 2u);
    EXPECT_EQ(step.snapshots[0].first, 1);
    EXPECT_EQ(step.snapshots[1].first, 0);

    // StartUndo returns the index of the new step, here 1 after the first step's 0.
    EXPECT_EQ(host.StartUndo(u"Veltrane Cleave All"), 1);
    EXPECT_EQ(host.UndoSteps()[1].label, u"Veltrane Cleave All");
    // A refused start returns -1 and adds no step, so the list still holds the two earlier ones.
    host.Failures().refuseUndo = true;
    EXPECT_EQ(host.StartUndo(u"refused"), -1);
    EXPECT_EQ(host.UndoSteps().size(), 2u);

    // Another level: the old snapshots must not be restored into it.
    host.SetLevel(MakeTwoRooms().level);
    EXPECT_TRUE(host.UndoSteps().empty());
    EXPECT_FALSE(host.Undo());
}

TEST(HostUndo, UndoRestoresASplitLevelExactly) {
    TwoRooms rooms = MakeTwoRooms();
    // The opening is copied out before the level is moved into the host, because the split below
    // needs its surface number.
    const Opening door = rooms.door;
    RefHost host(std::move(rooms.level));
    host.SetVertexLight(0, 0, 0, 1, 2, 3, 4);
    // The written form of the level is compared as text, so a difference in anything WriteLevel
    // puts out makes the test fail.
    const std::string before = WriteLevel(host.Level());

    // A sector changed before the step opens keeps that change.
    ASSERT_EQ(host.StartUndo(u"Veltrane"), 0);
    // Both sectors are registered before the first change. Cutting the doorway in sector 0 also
    // cuts its mirror in sector 1, so a snapshot of sector 0 alone could not restore the level.
    for (int s = 0; s < host.GetSectorCount(); ++s) {
        host.AddUndoSector(s, 0, 2);
    }
    // The cutting plane is given by a normal and a point. Here it is y = 1.5, halfway across the
    // doorway that runs from y 1 to 2; the next split uses the plane x = 6, halfway along room 1.
    const double across[3] = {0, 1, 0};
    ASSERT_GE(host.SplitSurface(0, door.surfaceA, across, 4, 1.5, 1), 0); // cuts the mirror too
    const double along[3] = {1, 0, 0};
    ASSERT_GE(host.SplitSurface(1, 0, along, 6, 2, 0), 0);
    host.SetVertexLight(0, 0, 0, 9, 9, 9, 9);
    HostSectorRecord record{};
    record.light = 0.75;
    host.SetSector(1, &record, HostMask::kSectorLight);
    // The edits must really have changed the level, or the comparison after the undo would prove
    // nothing.
    ASSERT_NE(WriteLevel(host.Level()), before);

    ASSERT_TRUE(host.Undo());
    EXPECT_EQ(WriteLevel(host.Level()), before);
    // Undo takes the step off the list, so a second call finds none and returns false.
    EXPECT_TRUE(host.UndoSteps().empty());
    EXPECT_FALSE(host.Undo());
    ExpectSoundLevel(host.Level());
}

TEST(HostUndo, AnEditorStepPutsBackTheLightsEditModeAndSelectedItem) {
    RefHost host(MakeTwoRooms().level);
    // The mode and the item are set before the step opens, with values that the edits below
    // replace, so that restoring them can be seen.
    host.SetEditMode(1);
    host.SelectItem(3);
    const std::string before = WriteLevel(host.Level());
    const std::uint64_t editsBefore = host.EditCount();

    // No sector is registered for this kind of step. Opening it is enough to record the lights,
    // the edit mode and the selected item.
    host.StartLightsUndo(u"Select/Create Sunlight");
    const int light = host.AddLight();
    HostLightRecord record{};
    record.flags = 0x2;
    host.SetLight(light, &record, HostMask::kLightAll);
    host.SetEditMode(kHostEditMode_Lights);
    host.SelectItem(light);
    EXPECT_GT(host.EditCount(), editsBefore);
    ASSERT_EQ(host.UndoSteps().size(), 1u);
    EXPECT_EQ(host.UndoSteps()[0].label, u"Select/Create Sunlight");

    ASSERT_TRUE(host.Undo());
    EXPECT_EQ(WriteLevel(host.Level()), before);
    EXPECT_EQ(host.EditMode(), 1);
    EXPECT_EQ(host.SelectedItem(), 3);

    // A step that is dropped restores nothing.
    host.StartLightsUndo(u"dropped");
    host.AddLight();
    // Discarding removes the step but leaves the edit in place, hence the one extra light below.
    // With no step left, a second discard returns false.
    EXPECT_TRUE(host.DiscardUndoStep());
    EXPECT_TRUE(host.UndoSteps().empty());
    EXPECT_EQ(host.GetLightCount(), static_cast<int>(MakeTwoRooms().level.lights.size()) + 1);
    EXPECT_FALSE(host.DiscardUndoStep());
}

TEST(HostEdits, OnlyCornerAndSectorLightCountAsStoredLightEdits) {
    RefHost host(MakeTwoRooms().level);
    HostSectorRecord sector{};
    HostSurfaceRecord surface{};
    // The records are filled from the level first, so the writes below put back what is already
    // there. They must count as edits all the same.
    host.GetSector(0, &sector, HostMask::kSectorAll);
    host.GetSurface(0, 0, &surface, HostMask::kSurfaceAll);
    // Writing the sector's light counts as a stored light edit when it is the whole write.
    // Together with the flags it is an ordinary edit, and so is adding a light.
    const struct {
        const char* edit;
        std::function<void()> run;
        bool lightOnly;
    } cases[] = {
        {"corner light", [&] { host.SetVertexLight(0, 0, 0, 0.5f, 0.1f, 0.2f, 0.3f); }, true},
        {"sector light", [&] { host.SetSector(0, &sector, HostMask::kSectorLight); }, true},
        {"sector flags and light",
         [&] { host.SetSector(0, &sector, HostMask::kSectorFlags | HostMask::kSectorLight); },
         false},
        {"surface flags", [&] { host.SetSurface(0, 0, &surface, HostMask::kSurfaceFlags); }, false},
        {"a light", [&] { host.AddLight(); }, false},
    };
    for (const auto& c : cases) {
        // Both counters are read again for each case because they keep growing from case to case.
        // An edit must raise the total by exactly one, even when it raises the light count too.
        const std::uint64_t edits = host.EditCount();
        const std::uint64_t lightEdits = host.StoredLightEditCount();
        c.run();
        EXPECT_EQ(host.EditCount(), edits + 1) << c.edit;
        EXPECT_EQ(host.StoredLightEditCount(), lightEdits + (c.lightOnly ? 1 : 0)) << c.edit;
    }
}

TEST(HostActivity, TheCallbackRunsWhileThePlugInReadsAndNotOtherwise) {
    RefHost host(MakeTwoRooms().level);
    int calls = 0;
    host.SetActivityCallback([&] { ++calls; });
    const std::uint64_t edits = host.EditCount();
    HostSurfaceRecord record{};
    // The callback runs once for every 256 reads, so 768 reads give 3 calls.
    for (int i = 0; i < 256 * 3; ++i) {
        host.GetSurface(0, 0, &record, HostMask::kSurfaceAll);
    }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(host.EditCount(), edits) << "reads are no edits";
    // An empty function switches the callback off. The 256 reads that follow would otherwise have
    // brought a fourth call.
    host.SetActivityCallback({});
    for (int i = 0; i < 256; ++i) {
        host.GetSurface(0, 0, &record, HostMask::kSurfaceAll);
    }
    EXPECT_EQ(calls, 3);
}

TEST(HostMessages, AreLoggedInOrderAndPassedToTheCallbackAsTheyCome) {
    RefHost host;
    std::vector<std::pair<int, std::u16string>> seen;
    host.SetMessageCallback([&](int level, std::u16string_view text) {
        // The log already holds the message when the callback runs.
        EXPECT_EQ(host.Messages().back().text, text);
        // The text arrives as a view, which does not own its characters, so the test makes a copy
        // to look at later.
        seen.emplace_back(level, std::u16string(text));
    });
    host.PrintMessage(0, u"Cleared material and colormap caches.");
    host.PrintMessage(2, u"Failed to read file 'a.cmp'.");
    // A null text is not dropped: it is logged as an empty message and passed to the callback like
    // the others.
    host.PrintMessage(1, nullptr);
    ASSERT_EQ(host.Messages().size(), 3u);
    EXPECT_EQ(host.Messages()[0].level, 0);
    EXPECT_EQ(host.Messages()[1].level, 2);
    EXPECT_EQ(host.Messages()[1].text, u"Failed to read file 'a.cmp'.");
    EXPECT_EQ(host.Messages()[2].text, u"");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].first, 2);
    host.ClearMessages();
    EXPECT_TRUE(host.Messages().empty());
}

TEST(HostState, SelectionLayersModesCommitsAndWindow) {
    LevelBuilder builder;
    for (int i = 0; i < 4; ++i) {
        // The four boxes stand in a row, each 2 wide; the last, sector 3, covers x 6 to 8.
        builder.AddBox({i * 2.0, 0, 0}, {i * 2.0 + 2, 2, 2});
    }
    builder.Select(3);
    builder.Select(1);
    builder.SetLayer(0, "Base", true);
    builder.AddLayer("Hidden", false);
    builder.AddLayer("Shown");
    RefHost host(builder.Take());

    EXPECT_EQ(host.GetSelectionCount(kHostSelection_Sectors), 2);
    EXPECT_EQ(host.GetSelectionCount(1), 0);
    // Selected sectors come back in the order they were selected, 3 before 1, and are not sorted.
    // An index past the end gives -1.
    EXPECT_EQ(host.GetSelectedSector(0), 3);
    EXPECT_EQ(host.GetSelectedSector(1), 1);
    EXPECT_EQ(host.GetSelectedSector(2), -1);
    // The test changes the level directly. The host must answer from the level at each query,
    // without a copy of its own; the same is checked for the layers below.
    host.Level().selection = {2};
    EXPECT_EQ(host.GetSelectionCount(0), 1);

    EXPECT_EQ(host.GetLayerCount(), 3);
    EXPECT_TRUE(host.IsLayerShown(0));
    EXPECT_FALSE(host.IsLayerShown(1));
    EXPECT_TRUE(host.IsLayerShown(2));
    // A layer number outside the list reads as not shown, so callers need no range check of their
    // own.
    EXPECT_FALSE(host.IsLayerShown(3));
    EXPECT_FALSE(host.IsLayerShown(-1));
    host.Level().layers[1].shown = true;
    EXPECT_TRUE(host.IsLayerShown(1));

    host.SetEditMode(kHostEditMode_Lights);
    host.SelectItem(4);
    // The plain 5 pins the number of the lights mode, so that changing the constant is noticed
    // here.
    EXPECT_EQ(host.EditMode(), 5);
    EXPECT_EQ(host.SelectedItem(), 4);

    host.CommitSurface(1, 2, 0);
    host.CommitSector(1);
    // Geometry notices are counted one by one and not merged, so two calls give 2. Commits are
    // kept as lists of the indices they were given.
    host.NotifyGeometryChanged();
    host.NotifyGeometryChanged();
    ASSERT_EQ(host.SurfaceCommits().size(), 1u);
    EXPECT_EQ(host.SurfaceCommits()[0].sector, 1);
    EXPECT_EQ(host.SurfaceCommits()[0].surface, 2);
    EXPECT_EQ(host.SectorCommits(), std::vector<int>{1});
    EXPECT_EQ(host.GeometryChangeCount(), 2);
    host.ClearCommits();
    EXPECT_TRUE(host.SectorCommits().empty());

    // Window 0 has a handle even before one is set, while other numbers give null. The address of
    // a local variable then serves as a handle that can be told from the default.
    EXPECT_NE(host.GetWindowHandle(0), nullptr);
    EXPECT_EQ(host.GetWindowHandle(1), nullptr);
    int owner = 0;
    host.SetWindowHandle(&owner);
    EXPECT_EQ(host.GetWindowHandle(0), &owner);
    EXPECT_EQ(host.GetLevel(), static_cast<IHostLevel*>(&host));
}

namespace {

// The x position marks each light, so a test can tell which one it finds after the indices have
// moved.
RefLight LightAt(double x, std::uint32_t flags = 0) {
    RefLight light;
    light.position = {x, 1, 1};
    light.flags = flags;
    return light;
}

} // namespace

TEST(HostLightEdits, TheSelectedLightFollowsItsLightWhenIndicesMove) {
    RefHost host(MakeTwoRooms().level);
    for (int i = 0; i < 4; ++i) {
        host.InsertLight(i, LightAt(i));
    }
    host.SetEditMode(kHostEditMode_Lights);
    host.SelectItem(2);

    // The lights now stand at x = 0, 9, 1, 2, 3. An insert before the selected light raises the
    // selection by one, while the next one goes to the end and leaves it alone.
    EXPECT_EQ(host.InsertLight(1, LightAt(9)), 1);
    EXPECT_EQ(host.SelectedItem(), 3);              // still the light at x = 2
    EXPECT_EQ(host.InsertLight(99, LightAt(8)), 5); // clamped to the end
    EXPECT_EQ(host.SelectedItem(), 3);
    EXPECT_TRUE(host.RemoveLight(0));
    EXPECT_EQ(host.SelectedItem(), 2);
    // Removing the first light leaves x = 9, 1, 2, 3, 8, so index 2 is still the light that was
    // selected at the start.
    EXPECT_EQ(host.Level().lights[2].position.x, 2.0);
    // Removing the selected light itself clears the selection to -1. Four lights remain, which
    // makes index 4 one past the end.
    EXPECT_TRUE(host.RemoveLight(2));
    EXPECT_EQ(host.SelectedItem(), -1);
    EXPECT_FALSE(host.RemoveLight(4));
    EXPECT_FALSE(host.ReplaceLight(-1, LightAt(0)));

    // Outside the lights mode the selected item is some other kind of thing: left alone.
    host.SetEditMode(0);
    host.SelectItem(1);
    host.RemoveLight(0);
    EXPECT_EQ(host.SelectedItem(), 1);
}

TEST(HostLightEdits, EachEditCountsAndUndoesInALightsStep) {
    RefHost host(MakeTwoRooms().level);
    // This light is added before any step is open, so it belongs to the state that the last undo
    // has to bring back, flags included.
    host.InsertLight(0, LightAt(0, 0x2));
    const std::string before = WriteLevel(host.Level());
    const std::uint64_t edits = host.EditCount();

    host.StartLightsUndo(u"Delete Light 0");
    ASSERT_TRUE(host.RemoveLight(0));
    host.StartLightsUndo(u"Add Light 0");
    host.InsertLight(0, LightAt(5));
    ASSERT_TRUE(host.ReplaceLight(0, LightAt(6)));
    // The removal, the insertion and the replacement count as three. Opening a step is not an
    // edit.
    EXPECT_EQ(host.EditCount(), edits + 3);

    // The first undo takes back both edits of the second step and arrives at the level without
    // lights. The second undo then returns the deleted light.
    ASSERT_TRUE(host.Undo());
    EXPECT_TRUE(host.Level().lights.empty());
    ASSERT_TRUE(host.Undo());
    EXPECT_EQ(WriteLevel(host.Level()), before);
}

TEST(HostLightEdits, MergedStepsUndoTogetherKeepingTheEarlierLabelAndSnapshots) {
    RefHost host(MakeTwoRooms().level);
    host.InsertLight(0, LightAt(0));
    const std::string before = WriteLevel(host.Level());

    // With no steps in the list there is nothing to merge, and the call returns false.
    EXPECT_FALSE(host.MergeLastUndoSteps());
    host.StartLightsUndo(u"Move Light 0");
    host.ReplaceLight(0, LightAt(3));
    ASSERT_EQ(host.StartUndo(u"Veltrane"), 1);
    host.AddUndoSector(0, 0, 2);
    // The corner light changes between the two registrations of sector 0. If the second one
    // replaced the snapshot, undo would keep these values in place of the earlier ones.
    host.SetVertexLight(0, 0, 0, 1, 2, 3, 4);
    host.AddUndoSector(0, 0, 2); // taken already: the first snapshot stays
    host.SetVertexLight(0, 0, 1, 1, 2, 3, 4);

    ASSERT_TRUE(host.MergeLastUndoSteps());
    ASSERT_EQ(host.UndoSteps().size(), 1u);
    EXPECT_EQ(host.UndoSteps()[0].label, u"Move Light 0");
    EXPECT_EQ(host.UndoSteps()[0].calls.size(), 2u);
    // One undo has to restore both halves of the merged step: the moved light from the first and
    // the corner lights from the second.
    ASSERT_TRUE(host.Undo());
    EXPECT_EQ(WriteLevel(host.Level()), before);
}
