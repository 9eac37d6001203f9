// The tool window driven as a user would: through the automation API, on a reference host.
#include "../support/ScratchFolder.h"
#include "platform/compute/Compute.h"
#include "platform/dialog/Automation.h"
#include "platform/dialog/MessageBox.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/RefHost.h"
#include "settings/SettingsCog.h"
#include "ui/VeltraneControls.h"
#include "ui/VeltraneDlg.h"

#include <gtest/gtest.h>
#include <memory>

namespace automation = dlg::automation;

namespace {

// Each test gets a visible tool window on a level of two joined boxes, without lights. The dialog
// holds a plain pointer to the host, so it is declared last and destroyed first.
class ToolWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Showing the window creates the settings cog, and its script can be written only if this
        // folder exists.
        std::filesystem::create_directories(project.Path() / "cog");
        LevelBuilder b;
        b.SetStyle({.material = "stone.mat"});
        b.AddBox({0, 0, 0}, {10, 10, 10});
        b.AddBox({10, 0, 0}, {20, 10, 10});
        // The boxes meet at x = 10, and opening that wall joins the two sectors.
        b.AddOpenWall(0, 1);
        host = std::make_unique<RefHost>(b.Take(), project.Path());
        dialog = std::make_unique<CVeltraneDlg>(host.get(), host->GetWindowHandle(0));
        ASSERT_TRUE(dialog->CreateToolWindow());
        ASSERT_TRUE(dialog->InitDevice());
        dialog->ShowWindow(dlg::ShowCommand::Show);
        // The log is shared by the whole process; clearing it lets tests count from zero the boxes
        // they cause.
        dlg::ClearMessageBoxLog();
    }
    void TearDown() override {
        // The window is destroyed explicitly while the host still exists. The hooks are global too
        // and would otherwise carry over into the next test.
        dialog->DestroyWindow();
        vc::testing::ResetHooks();
    }

    // The light sits in the centre of the first box. The farthest corner, (20, 10, 10), is about
    // 16.6 away, so a range of 30 reaches the whole level.
    void AddLight() {
        HostLightRecord light{};
        light.position[0] = 5;
        light.position[1] = 5;
        light.position[2] = 5;
        light.intensity = 1;
        light.range = 30;
        light.color[0] = light.color[1] = light.color[2] = 1;
        light.colorScale = 1;
        host->SetLight(host->AddLight(), &light, HostMask::kLightAll);
    }

    // Looks for the exact text anywhere in the messages, so other lines before or after it do no
    // harm.
    bool HostSaid(std::u16string_view text) const {
        for (const HostMessageEntry& m : host->Messages()) {
            if (m.text == text) {
                return true;
            }
        }
        return false;
    }

    ScratchFolder project;
    std::unique_ptr<RefHost> host;
    std::unique_ptr<CVeltraneDlg> dialog;
};

} // namespace

// The test presses nothing itself: the cog and its script come from the ShowWindow call in SetUp.
TEST_F(ToolWindowTest, FirstShowCreatesTheSettingsCogAndShowsTheDefaults) {
    EXPECT_TRUE(std::filesystem::exists(project.Path() / "cog" / "veltrane_settings.cog"));
    ASSERT_EQ(host->GetCogCount(), 1);
    EXPECT_EQ(dialog->Settings(), BakeSettings{});
    EXPECT_EQ(automation::GetCheck(*dialog, IDC_ENABLE_LIGHTS), dlg::kChecked);
    EXPECT_EQ(automation::GetCheck(*dialog, IDC_TONE_MAP), dlg::kUnchecked);
    EXPECT_EQ(automation::GetText(*dialog, IDC_BOUNCES), "3");
    EXPECT_EQ(automation::GetText(*dialog, IDC_SMOOTHING_ANGLE), "35");
    EXPECT_EQ(automation::GetComboItems(*dialog, IDC_SKY_EMISSIVE_RAYS),
              (std::vector<std::string>{"256", "512", "1024"}));
    // Selection is by position, so 2 stands for the third item, 1024.
    EXPECT_EQ(automation::GetComboSelection(*dialog, IDC_INDIRECT_RAYS), 2);
    EXPECT_EQ(dialog->Style() & dlg::WindowStyle::ResizableFrame, 0u);
}

TEST_F(ToolWindowTest, SettingsReloadOnEveryShowAndCloseOnlyHides) {
    ASSERT_TRUE(automation::SetCheck(*dialog, IDC_TONE_MAP, true));
    ASSERT_TRUE(automation::RequestClose(*dialog));
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_TRUE(dialog->HasWindow());
    // Showing reads the settings from the cog again, where tone_map is still 0 because nothing was
    // saved.
    dialog->ShowWindow(dlg::ShowCommand::Show);
    EXPECT_EQ(automation::GetCheck(*dialog, IDC_TONE_MAP), dlg::kUnchecked)
        << "unsaved changes give way to the stored settings";

    // Saved settings come back after hiding and showing; a stored ray count that is no item
    // shows no selection but is kept.
    ASSERT_TRUE(automation::SetCheck(*dialog, IDC_TONE_MAP, true));
    ASSERT_TRUE(automation::PressButton(*dialog, IDC_SAVE_SETTINGS));
    // Symbol 12 is sky_emissive_ray_count. 300 is not among 256, 512 and 1024, so the box has
    // nothing to select, but the setting must not be forced to a listed value.
    host->SetCogSymbolValue(0, 12, u"300");
    dialog->ShowWindow(dlg::ShowCommand::Hide);
    dialog->ShowWindow(dlg::ShowCommand::Show);
    EXPECT_EQ(automation::GetCheck(*dialog, IDC_TONE_MAP), dlg::kChecked);
    EXPECT_EQ(dialog->Settings().sky_emissive_ray_count, 300);
    EXPECT_EQ(automation::GetComboSelection(*dialog, IDC_SKY_EMISSIVE_RAYS), -1);
}

// Choosing by text and by index both change the setting without a save: item 1 is 512. The cog's
// symbols 12 and 13 are compared after Save is pressed.
TEST_F(ToolWindowTest, ChoosingARayCountSetsItAtOnceAndSaveWritesIt) {
    ASSERT_TRUE(automation::SelectComboText(*dialog, IDC_SKY_EMISSIVE_RAYS, "256"));
    EXPECT_EQ(dialog->Settings().sky_emissive_ray_count, 256);
    ASSERT_TRUE(automation::SelectComboIndex(*dialog, IDC_INDIRECT_RAYS, 1));
    EXPECT_EQ(dialog->Settings().indirect_ray_count, 512);
    ASSERT_TRUE(automation::PressButton(*dialog, IDC_SAVE_SETTINGS));
    EXPECT_EQ(std::u16string(host->GetCogSymbolValue(0, 12)), u"256");
    EXPECT_EQ(std::u16string(host->GetCogSymbolValue(0, 13)), u"512");
}

TEST_F(ToolWindowTest, BadBouncesStopTheBakeWithTheRangeMessage) {
    // Without a light the bake would stop early anyway, and the empty undo list would prove
    // nothing about the bad number.
    AddLight();
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c :
         {Case{"9", "Enter an integer between 1 and 5."}, Case{"abc", "Enter an integer."}}) {
        SCOPED_TRACE(c.text);
        // Each round counts its own messages, so the one from the round before has to go.
        dlg::ClearMessageBoxLog();
        ASSERT_TRUE(automation::SetEditText(*dialog, IDC_BOUNCES, c.text));
        ASSERT_TRUE(automation::PressButton(*dialog, IDC_BAKE_ALL));
        ASSERT_EQ(dlg::MessageBoxLog().size(), 1u);
        EXPECT_EQ(dlg::MessageBoxLog()[0].request.text, c.message);
        EXPECT_TRUE(host->UndoSteps().empty()) << "nothing was baked";
        // The bad text is still in the box, so Save has to refuse it too and leave symbol 14 at
        // its default of 3.
        ASSERT_TRUE(automation::PressButton(*dialog, IDC_SAVE_SETTINGS));
        EXPECT_EQ(std::u16string(host->GetCogSymbolValue(0, 14)), u"3") << "nothing was saved";
    }
}

// The three values differ by the scope alone: 0x49F | 0x20 = 0x4BF for the selection and 0x49F |
// 0x40 = 0x4DF for the visible layers.
TEST_F(ToolWindowTest, BakeButtonsPassTheirScope) {
    // Without lights each bake stops after building its flags.
    const std::pair<int, std::uint32_t> cases[] = {
        {IDC_BAKE_ALL, 0x49F}, {IDC_BAKE_SELECTED, 0x4BF}, {IDC_BAKE_VISIBLE_LAYERS, 0x4DF}};
    for (const auto& [button, flags] : cases) {
        ASSERT_TRUE(automation::PressButton(*dialog, button));
        EXPECT_EQ(dialog->Baker().BakeFlags(), flags) << "button " << button;
    }
}

TEST_F(ToolWindowTest, BakeAllLightsTheLevel) {
    AddLight();
    // 256 rays instead of the default 1024 keep the bake short.
    ASSERT_TRUE(automation::SelectComboText(*dialog, IDC_SKY_EMISSIVE_RAYS, "256"));
    ASSERT_TRUE(automation::SelectComboText(*dialog, IDC_INDIRECT_RAYS, "256"));
    ASSERT_TRUE(automation::PressButton(*dialog, IDC_BAKE_ALL));
    EXPECT_GT(host->Level().sectors[0].surfaces[0].light[0][0], 0.0f);
    ASSERT_FALSE(host->Messages().empty());
    // rfind with position 0 tests for a prefix; the time that follows differs from run to run.
    EXPECT_EQ(host->Messages().back().text.rfind(u"Finished light bake in ", 0), 0u);
}

TEST_F(ToolWindowTest, CleaveAllUsesItsOwnFlagsWhateverTheBoxes) {
    // With these four boxes cleared, flags taken from the settings would come out different, so
    // 0x3003 has to be the button's own set.
    for (int id : {IDC_ENABLE_LIGHTS, IDC_ENABLE_SUN, IDC_SUN_CLEAVE, IDC_LIGHT_CLEAVE}) {
        ASSERT_TRUE(automation::SetCheck(*dialog, id, false));
    }
    ASSERT_TRUE(automation::PressButton(*dialog, IDC_CLEAVE_ALL));
    EXPECT_EQ(dialog->Baker().BakeFlags(), 0x3003u);
    // The level has no lights, and still one undo step is recorded under the button's label.
    ASSERT_EQ(host->UndoSteps().size(), 1u);
    EXPECT_EQ(host->UndoSteps()[0].label, u"Veltrane Cleave All");
    EXPECT_TRUE(dlg::MessageBoxLog().empty()) << "Cleave All never asks";
}

TEST_F(ToolWindowTest, CleaveOnBakeAsksAndNoStopsTheBake) {
    AddLight();
    HostLightRecord cleaving{};
    // The light is read, given one more flag and written back with the same mask, so its other
    // fields keep the values from AddLight.
    host->GetLight(0, &cleaving, HostMask::kLightAll);
    cleaving.flags |= 0x40;
    host->SetLight(0, &cleaving, HostMask::kLightAll);
    ASSERT_TRUE(automation::SetCheck(*dialog, IDC_LIGHT_CLEAVE, true));
    // The answer applies while this object lives, so it must stay in scope until the bake button
    // has been pressed.
    dlg::ScopedMessageBoxAnswerer no(
        [](const dlg::MessageBoxRequest&) { return dlg::kIdAnswerNo; });
    // Messages from before the bake would hide whether the bake itself printed something.
    host->ClearMessages();
    ASSERT_TRUE(automation::PressButton(*dialog, IDC_BAKE_ALL));
    ASSERT_EQ(dlg::MessageBoxLog().size(), 1u);
    const dlg::MessageBoxRequest& question = dlg::MessageBoxLog()[0].request;
    EXPECT_EQ(question.caption, "Warning");
    EXPECT_EQ(question.buttons, dlg::MessageBoxButtons::YesNo);
    EXPECT_EQ(question.icon, dlg::MessageBoxIcon::Warning);
    EXPECT_EQ(question.owner, dialog.get());
    EXPECT_TRUE(host->Messages().empty()) << "a No ends the bake silently";
    // The surface keeps its unlit value, so the No came before any light was written.
    EXPECT_EQ(host->Level().sectors[0].surfaces[0].light[0][0], 0.0f);
}

TEST_F(ToolWindowTest, ClearCachesPrintsItsLineAndCloseEmptiesThem) {
    ASSERT_TRUE(automation::PressButton(*dialog, IDC_CLEAR_CACHES));
    EXPECT_TRUE(HostSaid(u"Cleared material and colormap caches."));
    // A colormap that cannot be found still takes an entry, which gives the close something to
    // remove.
    dialog->Baker().Caches().LoadColormap(*host, u"missing.cmp");
    ASSERT_EQ(dialog->Baker().Caches().ColormapEntryCount(), 1u);
    // Closing hides the window and keeps the dialog, so its caches can still be inspected
    // afterwards.
    ASSERT_TRUE(automation::RequestClose(*dialog));
    EXPECT_EQ(dialog->Baker().Caches().ColormapEntryCount(), 0u);
}

// The first press creates the light and the second finds it by its kind. After the sun there is 1
// light with index 0 selected, after the sky 2 with index 1, after the anchor 3 with index 2, so
// each button has to pass over the lights of other kinds.
TEST_F(ToolWindowTest, LightButtonsSelectOrCreateTheirLight) {
    const std::pair<int, std::uint32_t> cases[] = {
        {IDC_SELECT_SUN, 0x2}, {IDC_SELECT_SKY, 0x4}, {IDC_SELECT_ANCHOR, 0x8}};
    int expected = 0;
    for (const auto& [button, kind] : cases) {
        ASSERT_TRUE(automation::PressButton(*dialog, button));
        ASSERT_TRUE(automation::PressButton(*dialog, button)) << "a second press creates nothing";
        EXPECT_EQ(host->GetLightCount(), expected + 1);
        EXPECT_EQ(host->EditMode(), 5);
        EXPECT_EQ(host->SelectedItem(), expected);
        // Compared as a whole: a new light carries its kind and no other flag.
        EXPECT_EQ(host->Level().lights[expected].flags, kind);
        ++expected;
    }
}

// The first and last ids pin the order of the template as well as its size. Two controls share one
// caption, so they can be told apart by id but not by text.
TEST_F(ToolWindowTest, TemplateHasEveryControl) {
    const std::vector<dlg::Control> controls = automation::EnumerateControls(*dialog);
    ASSERT_EQ(controls.size(), 38u);
    EXPECT_EQ(dialog->Caption(), "Veltrane");
    EXPECT_EQ(controls.front().id, IDC_GROUP_SUN);
    EXPECT_EQ(controls.back().id, IDC_LOAD_SETTINGS);
    EXPECT_EQ(automation::GetText(*dialog, IDC_LIGHT_CLEAVE), "Cleave Shadows On Bake");
    EXPECT_EQ(automation::GetText(*dialog, IDC_SUN_CLEAVE), "Cleave Shadows On Bake");
}
