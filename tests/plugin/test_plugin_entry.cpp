// The plug-in as the host sees it: a module opened at run time with one exported entry.
#include "../support/ScratchFolder.h"
#include "platform/compute/Compute.h"
#include "platform/dialog/Automation.h"
#include "platform/dialog/WindowRegistry.h"
#include "platform/module/ModuleLoader.h"
#include "plugin/PluginEntry.h"
#include "refhost/LevelBuilder.h"
#include "refhost/RefHost.h"
#include "ui/VeltraneControls.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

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
        ASSERT_NE(module, nullptr) << error;
        entry = vmod::FindFunction<PluginEntryFunction>(module, kPluginEntryName);
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override {
        if (module) {
            vmod::UnloadModule(module);
        }
        vc::testing::ResetHooks();
    }

    std::vector<std::u16string> Errors() const {
        std::vector<std::u16string> texts;
        for (const HostMessageEntry& m : host->Messages()) {
            if (m.level == kHostMessage_Error) {
                texts.push_back(m.text);
            }
        }
        return texts;
    }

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
    EXPECT_EQ(dlg::FindWindowByCaption("Veltrane"), nullptr);
    ASSERT_TRUE(entry(host.get()));
    dlg::Window* window = dlg::FindWindowByCaption("Veltrane");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->Owner(), host->GetWindowHandle(0));
    EXPECT_EQ(host->GetCogCount(), 1) << "showing the window loaded (and made) the settings";

    ASSERT_TRUE(dlg::automation::RequestClose(*window));
    EXPECT_FALSE(window->IsVisible());
    ASSERT_TRUE(entry(host.get()));
    EXPECT_EQ(dlg::FindWindowByCaption("Veltrane"), window) << "the same window is shown again";
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(dlg::Windows().size(), 1u);

    ASSERT_TRUE(vmod::UnloadModule(module));
    module = nullptr;
    EXPECT_EQ(dlg::FindWindowByCaption("Veltrane"), nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PluginTest, FailedDeviceLeavesThePluginUnusable) {
    vc::testing::GetHooks().maxSupportedLevel = vc::FeatureLevel::Level_11_0;
    EXPECT_FALSE(entry(host.get()));
    EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"Failed to create D3D11 device.",
                                                     u"Failed to initialize 3D device."}));
    vc::testing::ResetHooks();
    host->ClearMessages();
    EXPECT_FALSE(entry(host.get())) << "nothing is retried";
    EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"Veltrane failed to initialize."}));
    dlg::Window* window = dlg::FindWindowByCaption("Veltrane");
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
    const RefSurface& floor = host->Level().sectors[0].surfaces[0];
    for (const CornerLight& light : floor.light) {
        EXPECT_GT(light[0], 0.0f);
    }
    EXPECT_TRUE(Errors().empty());
}
