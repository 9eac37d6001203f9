// The plug-in as the host sees it: a module opened at run time with one exported entry.
#include "../support/MockHost.h"
#include "../support/ScratchFolder.h"
#include "platform/compute/Compute.h"
#include "platform/dialog/Automation.h"
#include "platform/dialog/WindowRegistry.h"
#include "platform/module/ModuleLoader.h"
#include "plugin/PluginEntry.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/RefHost.h"
#include "ui/VeltraneControls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Drives the built plug-in through its exported entry, the way an editor would, against an
// in-memory reference host. For each test the fixture builds a one-room level with one light,
// loads the module afresh and looks up the entry. The tests then call the entry, work the window
// it makes by finding it by caption and pressing its controls, and read the outcome from the
// host's level and its error messages. Compute hooks set in a test act inside the loaded module,
// so a test can force a device or a stage to fail. The module has to be unloaded while the host
// still exists, which is why teardown does it before the members are destroyed.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(project.Path() / "cog");
        LevelBuilder b;
        b.SetStyle({.material = "stone.mat"});
        b.AddBox({0, 0, 0}, {10, 10, 10});
        b.AddLight({.position = {5, 5, 5}, .range = 30});
        host = std::make_unique<RefHost>(b.Take(), project.Path());
        std::string error;
        module = vmod::LoadModule(VELTRANE_PLUGIN_PATH, &error);
        // A fatal failure here skips the test body but not TearDown, so the module may still be
        // null there.
        ASSERT_NE(module, nullptr) << error;
        entry = vmod::FindFunction<PluginEntryFunction>(module, kPluginEntryName);
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override {
        if (module) {
            vmod::UnloadModule(module);
        }
        // Hooks are global state and would otherwise carry a forced failure into the next test.
        vc::testing::ResetHooks();
    }

    // Texts of the host's error messages, in the order the host lists them; messages of other
    // levels are left out, so an empty result does not mean a silent host.
    std::vector<std::u16string> Errors() const {
        std::vector<std::u16string> texts;
        for (const HostMessageEntry& m : host->Messages()) {
            if (m.level == kHostMessage_Error) {
                texts.push_back(m.text);
            }
        }
        return texts;
    }

    // Members are destroyed in reverse order, so the host goes before the project folder it was
    // given.
    ScratchFolder project;
    std::unique_ptr<RefHost> host;
    vmod::Module* module = nullptr;
    PluginEntryFunction entry = nullptr;
};

} // namespace

TEST_F(PluginTest, EntryIsExportedUnderBothNamesAndOrdinals) {
    EXPECT_EQ(vmod::FindSymbol(module, kPluginEntryDecoratedName), reinterpret_cast<void*>(entry));
    EXPECT_EQ(vmod::FindSymbolByOrdinal(module, 1), reinterpret_cast<void*>(entry));
    EXPECT_EQ(vmod::FindSymbolByOrdinal(module, 2), reinterpret_cast<void*>(entry));
}

TEST_F(PluginTest, TwoCallsMakeOneWindowAndUnloadDestroysIt) {
    // Loading the module alone makes no window; the first call of the entry does.
    EXPECT_EQ(dlg::FindWindowByCaption("Veltrane"), nullptr);
    ASSERT_TRUE(entry(host.get()));
    dlg::Window* window = dlg::FindWindowByCaption("Veltrane");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->Owner(), host->GetWindowHandle(0));
    EXPECT_EQ(host->GetCogCount(), 1) << "showing the window loaded (and made) the settings";

    // Closing hides the window without destroying it, so the pointer can still be compared after
    // the second call.
    ASSERT_TRUE(dlg::automation::RequestClose(*window));
    EXPECT_FALSE(window->IsVisible());
    ASSERT_TRUE(entry(host.get()));
    EXPECT_EQ(dlg::FindWindowByCaption("Veltrane"), window) << "the same window is shown again";
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(dlg::Windows().size(), 1u);

    ASSERT_TRUE(vmod::UnloadModule(module));
    // Cleared so that TearDown does not unload the module a second time.
    module = nullptr;
    EXPECT_EQ(dlg::FindWindowByCaption("Veltrane"), nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PluginTest, FailedDeviceLeavesThePluginUnusable) {
    // The cap has to be in place before the first entry call, since that call's outcome is kept
    // for the life of the module.
    vc::testing::GetHooks().maxSupportedLevel = vc::FeatureLevel::Level_11_0;
    EXPECT_FALSE(entry(host.get()));
    EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"Failed to create D3D11 device.",
                                                     u"Failed to initialize 3D device."}));
    // With the cap lifted a new attempt could succeed, so a second failure shows that the first
    // was remembered. Clearing the messages leaves just the second call's error to compare.
    vc::testing::ResetHooks();
    host->ClearMessages();
    EXPECT_FALSE(entry(host.get())) << "nothing is retried";
    EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"Veltrane failed to initialize."}));
    dlg::Window* window = dlg::FindWindowByCaption("Veltrane");
    // The window object exists even after the failure, but it is not shown.
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsVisible());
}

TEST_F(PluginTest, BakeAllThroughTheAutomationLightsTheLevel) {
    ASSERT_TRUE(entry(host.get()));
    dlg::Window* window = dlg::FindWindowByCaption("Veltrane");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(dlg::automation::SelectComboText(*window, IDC_SKY_EMISSIVE_RAYS, "256"));
    ASSERT_TRUE(dlg::automation::SelectComboText(*window, IDC_INDIRECT_RAYS, "256"));
    ASSERT_TRUE(dlg::automation::PressButton(*window, IDC_BAKE_ALL));
    // The light sits at the centre of the 10-unit box, about 8.66 (the square root of 75) from
    // each corner and well inside its range of 30, so no corner may stay dark.
    const RefSurface& floor = host->Level().sectors[0].surfaces[0];
    for (const CornerLight& light : floor.light) {
        EXPECT_GT(light[0], 0.0f);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PluginTest, ABakeWhoseLightIsNotFiniteFailsThePressAndWritesNothing) {
    // Within single precision when loaded; beyond it once scaled: 3e38 times 2.
    host->Level().lights[0].colorScale = 3e38f;
    // Just the first component overflows: 3e38 times 2 is 6e38, past the largest float of about
    // 3.4e38, while 3e38 times 1 still fits. One such component is enough to refuse the whole
    // bake.
    host->Level().lights[0].color = {2.0f, 1.0f, 1.0f};
    // A full copy taken before the entry runs, so the comparisons below also cover anything that
    // opening the window might change.
    const RefLevel before = host->Level();
    ASSERT_TRUE(entry(host.get()));
    dlg::Window* window = dlg::FindWindowByCaption("Veltrane");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(dlg::automation::SelectComboText(*window, IDC_SKY_EMISSIVE_RAYS, "256"));
    EXPECT_FALSE(dlg::automation::PressButton(*window, IDC_BAKE_ALL));
    EXPECT_EQ(Errors(), (std::vector<std::u16string>{
                            u"Light 0 cannot be baked: its colour times its colour scale, its "
                            u"intensity, range or position is beyond single precision. No light "
                            u"was written."}));
    for (std::size_t f = 0; f < before.sectors[0].surfaces.size(); ++f) {
        EXPECT_EQ(host->Level().sectors[0].surfaces[f].light, before.sectors[0].surfaces[f].light);
    }
    EXPECT_EQ(host->Level().sectors[0].light, before.sectors[0].light);
}

// A stage of the bake that fails, here the download of the walks' record, fails the press with
// the reason, as the command line's exit status and the editor's message need.
TEST_F(PluginTest, ABakeWhoseStageFailsFailsThePressAndWritesNothing) {
    const RefLevel before = host->Level();
    ASSERT_TRUE(entry(host.get()));
    dlg::Window* window = dlg::FindWindowByCaption("Veltrane");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(dlg::automation::SelectComboText(*window, IDC_SKY_EMISSIVE_RAYS, "256"));
    // Fails just the read mapping of this one buffer; other mappings go through, so the bake gets
    // as far as the download.
    vc::testing::GetHooks().failMap = [](const vc::Buffer& buffer, vc::MapType type) {
        return buffer.DebugName() == "aRayRecordPages" && type == vc::MapType::Read;
    };
    EXPECT_FALSE(dlg::automation::PressButton(*window, IDC_BAKE_ALL));
    vc::testing::ResetHooks();
    // The adjacent literals join into one string, so exactly one error is expected.
    EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"Failed to map the ray record for "
                                                     u"download. No light was written."}));
    for (std::size_t f = 0; f < before.sectors[0].surfaces.size(); ++f) {
        EXPECT_EQ(host->Level().sectors[0].surfaces[f].light, before.sectors[0].surfaces[f].light);
    }
    EXPECT_EQ(host->Level().sectors[0].light, before.sectors[0].light);
    // The next press bakes.
    EXPECT_TRUE(dlg::automation::PressButton(*window, IDC_BAKE_ALL));
    // Compared with the same snapshot as above: a successful bake does change the sector's light,
    // so the equality after the failed press was a real check.
    EXPECT_NE(host->Level().sectors[0].light, before.sectors[0].light);
}

TEST_F(PluginTest, TheEntryPostsWhatItCaughtBeforeItFails) {
    // A host whose main window cannot be named: the entry meets an exception.
    ::testing::NiceMock<MockHostEditor> throwing(host->GetLevel());
    // The exception is thrown inside the entry's call into the host; the entry has to catch it,
    // report its text and return false instead of letting it reach the caller.
    ON_CALL(throwing, GetWindowHandle(::testing::_))
        .WillByDefault(::testing::Throw(std::runtime_error("no main window")));
    std::vector<std::u16string> errors;
    ON_CALL(throwing, PrintMessage(kHostMessage_Error, ::testing::_))
        .WillByDefault([&errors](int, const char16_t* text) { errors.push_back(text); });
    EXPECT_FALSE(entry(&throwing));
    EXPECT_EQ(errors, (std::vector<std::u16string>{u"Veltrane failed to start: no main window"}));
}
