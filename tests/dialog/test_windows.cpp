// Window life: creation, show and hide, close, owner minimise/restore, destruction, styles.

#include "platform/dialog/WindowRegistry.h"
#include "tests/dialog/ProbeDialog.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

using Show = ProbeDialog::ShowEvent;
using dlg::ShowCommand;
using dlg::ShowStatus::Command;
using dlg::ShowStatus::ParentClosing;
using dlg::ShowStatus::ParentOpening;

// The tests use only the addresses of these two, so that windows of different owners can be told
// apart.
int g_ownerA = 0;
int g_ownerB = 0;

class WindowTest : public DialogTest {};

TEST_F(WindowTest, CreatesHiddenAndInitialisesOnceWithAFirstExchange) {
    ProbeDialog dialog;
    // Set before Create, because the exchange during initialisation reads them: the 4 comes back
    // below as the text "4" in the control.
    dialog.nEnable = 1;
    dialog.nCount = 4;
    ASSERT_TRUE(dialog.Create(&g_ownerA));

    EXPECT_TRUE(dialog.HasWindow());
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_TRUE(dialog.shows.empty());
    EXPECT_EQ(dialog.initCount, 1);
    EXPECT_EQ(dialog.Owner(), &g_ownerA);
    EXPECT_EQ(dialog.Caption(), kCaption);
    // The framework's part of initialisation moved the members into the controls.
    EXPECT_EQ(dialog.GetCheck(kEnable), dlg::kChecked);
    EXPECT_EQ(dialog.GetItemText(kCount), "4");
    EXPECT_EQ(dialog.GetItemText(kOffset), "-7");
    EXPECT_EQ(dlg::FindWindowByTemplateId(kTemplateId), &dialog);
    EXPECT_EQ(dlg::FindWindowByCaption(kCaption), &dialog);

    // The refused call must also leave the first window as it was, so initCount stays at 1.
    EXPECT_FALSE(dialog.Create(&g_ownerA)) << "a live window is not created twice";
    EXPECT_EQ(dialog.initCount, 1);
}

TEST_F(WindowTest, VisibleTemplateIsShownAfterInitialisation) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create(&g_ownerA, dlg::WindowStyle::Visible));
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(dialog.shows, (std::vector<Show>{{true, Command, false}}));
    // Creation takes the Visible bit as a request and does not keep it in the style; whether the
    // window shows is asked through IsVisible().
    EXPECT_EQ(dialog.Style() & dlg::WindowStyle::Visible, 0u);
}

TEST_F(WindowTest, ShowAndHideNotifyOnlyWhenVisibilityChanges) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create(&g_ownerA));

    struct Step {
        ShowCommand command;
        bool returned; // visible before
        bool visibleAfter;
        std::vector<Show> notified;
    };
    // The rows run on one dialog, each starting from the state the row before left, so `returned`
    // in a row equals `visibleAfter` in the row above. The first is false because the window is
    // created hidden.
    const Step steps[] = {
        {ShowCommand::Hide, false, false, {}},
        {ShowCommand::Show, false, true, {{true, Command, false}}},
        {ShowCommand::Show, true, true, {}},
        {ShowCommand::Hide, true, false, {{false, Command, true}}},
        {ShowCommand::Hide, false, false, {}},
        {ShowCommand::Show, false, true, {{true, Command, false}}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        // Clearing here makes the expected list hold the events of this step alone.
        dialog.shows.clear();
        EXPECT_EQ(dialog.ShowWindow(steps[i].command), steps[i].returned);
        EXPECT_EQ(dialog.IsVisible(), steps[i].visibleAfter);
        EXPECT_EQ(dialog.shows, steps[i].notified);
    }
    EXPECT_TRUE(dialog.IsActive());
}

TEST_F(WindowTest, CloseRequestHidesWithoutNotificationAndKeepsTheWindow) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create(&g_ownerA));
    dialog.ShowWindow(ShowCommand::Show);
    dialog.shows.clear();

    // The true result says that the request reached a live window; the same call returns false
    // once the window is destroyed.
    EXPECT_TRUE(dialog.SendCloseRequest());
    EXPECT_EQ(dialog.closeCount, 1);
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_FALSE(dialog.IsActive());
    EXPECT_TRUE(dialog.HasWindow());
    EXPECT_TRUE(dialog.shows.empty());
    // A close request ends with the Cancel result although the window itself lives on.
    EXPECT_EQ(dialog.Result(), dlg::kIdCancel);
    EXPECT_EQ(dialog.destroyCount, 0);

    // Shown again later, it is notified as usual.
    dialog.ShowWindow(ShowCommand::Show);
    EXPECT_EQ(dialog.shows, (std::vector<Show>{{true, Command, false}}));
}

TEST_F(WindowTest, OwnerMinimiseAndRestoreReachOnlyItsVisibleWindows) {
    ProbeDialog shownA, hiddenA, shownB;
    ASSERT_TRUE(shownA.Create(&g_ownerA));
    ASSERT_TRUE(hiddenA.Create(&g_ownerA));
    ASSERT_TRUE(shownB.Create(&g_ownerB));
    shownA.ShowWindow(ShowCommand::Show);
    shownB.ShowWindow(ShowCommand::Show);
    // Drops the events of the setup, so that the lists below hold what the owner caused.
    for (ProbeDialog* dialog : {&shownA, &hiddenA, &shownB}) {
        dialog->shows.clear();
    }

    dlg::NotifyOwnerMinimized(&g_ownerA);
    EXPECT_EQ(shownA.shows, (std::vector<Show>{{false, ParentClosing, true}}));
    EXPECT_FALSE(shownA.IsVisible());
    EXPECT_TRUE(hiddenA.shows.empty());
    EXPECT_TRUE(shownB.shows.empty());
    EXPECT_TRUE(shownB.IsVisible());

    dlg::NotifyOwnerRestored(&g_ownerA);
    // The list was not cleared after the minimise, so it holds both events in order: hidden by the
    // owner, then shown by the owner.
    EXPECT_EQ(shownA.shows,
              (std::vector<Show>{{false, ParentClosing, true}, {true, ParentOpening, false}}));
    EXPECT_TRUE(shownA.IsVisible());
    EXPECT_TRUE(hiddenA.shows.empty()) << "a window hidden before the minimise stays hidden";
    EXPECT_FALSE(hiddenA.IsVisible());

    // A restore without a minimise before it changes nothing.
    shownA.shows.clear();
    dlg::NotifyOwnerRestored(&g_ownerA);
    EXPECT_TRUE(shownA.shows.empty());
}

TEST_F(WindowTest, DestroyRunsOnDestroyAndRemovesTheWindow) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create(&g_ownerA));
    dialog.ShowWindow(ShowCommand::Show);
    dialog.shows.clear();
    ASSERT_EQ(dialog.modeCombo.GetCount(), 3);

    dialog.DestroyWindow();
    EXPECT_EQ(dialog.destroyCount, 1);
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_FALSE(dialog.IsVisible());
    // The window was visible when destroyed, yet no hide event is sent.
    EXPECT_TRUE(dialog.shows.empty());
    EXPECT_TRUE(dialog.Controls().empty());
    EXPECT_EQ(dlg::FindWindowByCaption(kCaption), nullptr);
    EXPECT_EQ(dlg::ActiveWindow(), nullptr);
    // The combo member outlives its control; without a window behind it the count is the error
    // value and not 0.
    EXPECT_EQ(dialog.modeCombo.GetCount(), dlg::kComboError);
    // Without a window these calls report false and do nothing else.
    EXPECT_FALSE(dialog.ShowWindow(ShowCommand::Show));
    EXPECT_FALSE(dialog.SendCloseRequest());
    EXPECT_FALSE(dialog.SendCommand(kApply, dlg::Notify::Clicked));

    dialog.DestroyWindow();
    EXPECT_EQ(dialog.destroyCount, 1);
    // The object can make a new window.
    EXPECT_TRUE(dialog.Create(&g_ownerA));
    // The counters belong to the object and not to the window, so the second creation brings
    // initCount to 2.
    EXPECT_EQ(dialog.initCount, 2);
    EXPECT_EQ(dialog.modeCombo.GetCount(), 3);
}

TEST_F(WindowTest, ObjectDestructionUnregistersALiveWindow) {
    {
        ProbeDialog dialog;
        ASSERT_TRUE(dialog.Create(&g_ownerA));
        dialog.ShowWindow(ShowCommand::Show);
        ASSERT_EQ(dlg::Windows().size(), 1u);
    }
    // The dialog went out of scope without DestroyWindow; an entry left in the registry would
    // point to a dead object.
    EXPECT_TRUE(dlg::Windows().empty());
    EXPECT_EQ(dlg::ActiveWindow(), nullptr);
}

TEST_F(WindowTest, StyleChangesAndBringingToTopWithoutActivating) {
    ProbeDialog first, second;
    ASSERT_TRUE(first.Create(&g_ownerA));
    ASSERT_TRUE(second.Create(&g_ownerA));
    first.ShowWindow(ShowCommand::Show);
    ASSERT_TRUE(first.IsActive());
    // The window that was shown lies on top, although the other was created after it.
    ASSERT_GT(first.ZOrder(), second.ZOrder());

    // The first argument names the bits to clear and the second the bits to set, so this removes
    // the resizable frame and adds nothing.
    second.ModifyStyle(dlg::WindowStyle::ResizableFrame, 0);
    EXPECT_EQ(second.Style(), dlg::WindowStyle::Caption | dlg::WindowStyle::SystemMenu |
                                  dlg::WindowStyle::ToolWindow);

    // False raises the window in the order but leaves the activation with the first one.
    second.BringToTop(false);
    EXPECT_GT(second.ZOrder(), first.ZOrder());
    EXPECT_TRUE(first.IsActive());
    EXPECT_FALSE(second.IsActive());
    EXPECT_FALSE(second.IsVisible()) << "bringing to the top does not show";

    second.BringToTop(true);
    EXPECT_TRUE(second.IsActive());
    EXPECT_FALSE(first.IsActive());
}

} // namespace
} // namespace probe
