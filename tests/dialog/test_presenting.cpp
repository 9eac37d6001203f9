// What a program that shows the layer's windows on a screen relies on: every change of a
// window reaches the window observer, and dialog units convert to pixels by the font.

#include "platform/dialog/Automation.h"
#include "platform/dialog/DialogUnits.h"
#include "platform/dialog/WindowObserver.h"
#include "platform/dialog/WindowRegistry.h"
#include "tests/dialog/ProbeDialog.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

using dlg::WindowEvent;

int g_owner = 0;

class PresentingTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dlg::SetWindowObserver([this](dlg::Window& window, WindowEvent event) {
            // Visibility as the observer sees it, after the change.
            events.push_back({&window, event, window.IsVisible()});
        });
    }
    void TearDown() override {
        dlg::SetWindowObserver({});
        DialogTest::TearDown();
    }

    struct Seen {
        const dlg::Window* window;
        WindowEvent event;
        bool visible;
        bool operator==(const Seen&) const = default;
    };
    std::vector<WindowEvent> Events(const dlg::Window& window) {
        std::vector<WindowEvent> out;
        for (const Seen& seen : events) {
            if (seen.window == &window) {
                out.push_back(seen.event);
            }
        }
        events.clear();
        return out;
    }
    std::vector<Seen> events;
};

TEST_F(PresentingTest, TheObserverHearsEveryChangeOfAWindowAfterItHappens) {
    using E = WindowEvent;
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create(&g_owner));
    // Created with its controls; then the initialisation (filling the combo box) changed them.
    EXPECT_EQ(Events(dialog), (std::vector<E>{E::Created, E::Changed}));

    dialog.ShowWindow(dlg::ShowCommand::Show);
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.back().visible);
    EXPECT_EQ(Events(dialog), (std::vector<E>{E::Changed, E::Shown}));
    dialog.ShowWindow(dlg::ShowCommand::Show);
    EXPECT_TRUE(Events(dialog).empty()) << "nothing changed";

    // A command that exchanges data nests handlers: one Changed when the outer one ends.
    dlg::automation::PressButton(dialog, kApply);
    EXPECT_EQ(Events(dialog), (std::vector<E>{E::Changed}));
    // Typing and the arrows change controls without any handler.
    dlg::automation::TypeEditText(dialog, kCount, "2");
    dlg::automation::ClickUpDown(dialog, kCountSpin, 1);
    EXPECT_EQ(Events(dialog), (std::vector<E>{E::Changed, E::Changed}));
    EXPECT_EQ(dialog.GetItemText(kCount), "3");

    // The close request hides the window without a show notification (inside its handler); the
    // observer hears it.
    dlg::automation::RequestClose(dialog);
    EXPECT_EQ(Events(dialog), (std::vector<E>{E::Hidden, E::Changed}));
    dialog.ShowWindow(dlg::ShowCommand::Show);
    Events(dialog);
    dlg::NotifyOwnerMinimized(&g_owner);
    EXPECT_EQ(Events(dialog), (std::vector<E>{E::Changed, E::Hidden}));
    dlg::NotifyOwnerRestored(&g_owner);
    EXPECT_EQ(Events(dialog), (std::vector<E>{E::Changed, E::Shown}));

    dialog.DestroyWindow();
    EXPECT_EQ(Events(dialog), (std::vector<E>{E::Changed, E::Destroyed}));

    // A window still live when its object goes is reported gone as well.
    {
        ProbeDialog shortLived;
        ASSERT_TRUE(shortLived.Create(&g_owner));
        events.clear();
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, E::Destroyed);
}

TEST(DialogUnits, ConvertByTheFontsAverageWidthAndHeight) {
    // 52 letters 312 pixels wide: 6 pixels a character; 13 pixels high.
    const dlg::DialogBaseUnits base = dlg::BaseUnitsFromFont(312, 13);
    EXPECT_EQ(base.x, 6);
    EXPECT_EQ(base.y, 13);
    // Halves round up: (326 / 26 + 1) / 2 = 6.
    EXPECT_EQ(dlg::BaseUnitsFromFont(326, 13).x, 6);
    EXPECT_EQ(dlg::BaseUnitsFromFont(338, 13).x, 7);

    const struct {
        dlg::Rect units;
        dlg::Rect pixels;
    } cases[] = {
        {{0, 0, 362, 211}, {0, 0, 543, 343}},   // 362 * 6 / 4 = 543, 211 * 13 / 8 = 342.875
        {{85, 7, 130, 40}, {128, 11, 195, 65}}, // 127.5 rounds up, 11.375 down
        {{301, 55, 39, 12}, {452, 89, 59, 20}},
        {{-3, -5, 0, 1}, {-5, -8, 0, 2}}, // rounding is symmetric about zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dlg::MapDialogRect(c.units, base), c.pixels);
    }
}

TEST_F(PresentingTest, AnUpDownIsPlacedAtItsBuddysRightEdge) {
    dlg::DialogTemplate t = MakeTemplate();
    for (dlg::ControlTemplate& control : t.controls) {
        if (control.id == kCountSpin) {
            control.rect = {150, 90, 10, 30}; // anywhere: the buddy decides
        }
    }
    dlg::Dialog dialog;
    ASSERT_TRUE(dialog.Create(t, &g_owner));
    EXPECT_EQ(dialog.FindControl(kCountSpin)->rect, (dlg::Rect{74, 38, 10, 12}));
}

} // namespace
} // namespace probe
