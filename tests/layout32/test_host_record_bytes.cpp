// The 32-bit plug-in against a host that lays its records out as the host's tables do: the light
// tools, the cleave and a bake through such a host change the level exactly as they do through
// the reference host, and every kind of record is read and written on the way.
#include "applib/demo/DemoLevel.h"
#include "applib/demo/DemoProject.h"
#include "platform/compute/Compute.h"
#include "platform/dialog/Automation.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/WindowRegistry.h"
#include "platform/module/ModuleLoader.h"
#include "plugin/PluginEntry.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/layout32/RecordBytesHost.h"
#include "tests/support/ScratchFolder.h"
#include "ui/VeltraneControls.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kAnchorFlag = 0x8;
constexpr std::uint32_t kKeepsLight = 0x20000000u;
constexpr std::uint32_t kCogLinked = 0x2;
constexpr int kHiddenSector = kDemoAnnex;
constexpr int kKeptSector = kDemoGallery;

// The demo level with something for every field to do: no anchor light (the anchor tool then
// creates one), a sector that keeps its light value, a surface with extra light, and a sector on
// a hidden layer (a bake of the visible layers leaves its vertices alone).
RefLevel SessionLevel(RefLevel level) {
    std::erase_if(level.lights, [](const RefLight& l) { return (l.flags & kAnchorFlag) != 0; });
    level.sectors[kKeptSector].flags |= kKeepsLight;
    level.sectors[kDemoHall].surfaces[0].extraLight = 0.75;
    level.layers.push_back({"Hidden", false, {}});
    level.sectors[kHiddenSector].layer = static_cast<std::int32_t>(level.layers.size()) - 1;
    return level;
}

// Opens the plug-in, creates the anchor, cleaves all shadows (answering Yes) and bakes the
// visible layers with few rays and extra light as emission.
void RunSession(IHostEditor& host) {
    std::string error;
    vmod::ModuleRef module = vmod::ModuleRef::Load(VELTRANE_PLUGIN_PATH, &error);
    ASSERT_TRUE(module) << error;
    const auto entry = vmod::FindFunction<PluginEntryFunction>(module.get(), kPluginEntryName);
    ASSERT_NE(entry, nullptr);
    const dlg::ScopedMessageBoxAnswerer yes([](const dlg::MessageBoxRequest& request) {
        return request.buttons == dlg::MessageBoxButtons::YesNo ? dlg::kIdAnswerYes
                                                                : dlg::kIdAnswerOk;
    });
    ASSERT_TRUE(entry(&host));
    dlg::Window* window = dlg::FindWindowByTemplateId(IDD_VELTRANE);
    ASSERT_NE(window, nullptr);
    namespace automation = dlg::automation;
    ASSERT_TRUE(automation::SelectComboText(*window, IDC_SKY_EMISSIVE_RAYS, "256"));
    ASSERT_TRUE(automation::SelectComboText(*window, IDC_INDIRECT_RAYS, "256"));
    automation::TypeEditText(*window, IDC_BOUNCES, "1");
    ASSERT_TRUE(automation::SetCheck(*window, IDC_EXTRA_LIGHT_EMISSIVE, true));
    for (const int button : {IDC_SELECT_ANCHOR, IDC_CLEAVE_ALL, IDC_BAKE_VISIBLE_LAYERS}) {
        ASSERT_TRUE(automation::PressButton(*window, button)) << button;
    }
}

std::size_t SurfaceCount(const RefLevel& level) {
    std::size_t count = 0;
    for (const RefSector& sector : level.sectors) {
        count += sector.surfaces.size();
    }
    return count;
}

bool AnySurfaceFlagged(const RefLevel& level, std::uint32_t flag) {
    for (const RefSector& sector : level.sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            if ((surface.surfaceFlags & flag) != 0) {
                return true;
            }
        }
    }
    return false;
}

TEST(HostRecordBytes, SessionThroughTheTablesOffsetsChangesTheLevelAsThroughTheReferenceHost) {
    // Two workers, as a host's thread setting would give. Calling into the compute layer also
    // keeps it loaded as a host does: its worker threads outlive each load of the plug-in.
    vc::SetWorkerThreads(2);
    ScratchFolder project;
    std::string error;
    ASSERT_TRUE(WriteDemoProject(project.Path(), &error)) << error;
    const LevelLoadResult loaded = LoadLevelFile(project.Path() / kDemoLevelFileName);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const RefLevel before = SessionLevel(loaded.level);

    RefHost plain(before, project.Path());
    RunSession(plain);
    RefHost inner(before, project.Path());
    RecordBytesHost bytes(inner);
    RunSession(bytes);

    for (const std::string& fault : bytes.Faults()) {
        ADD_FAILURE() << fault;
    }
    const RecordBytesHost::Counts& counts = bytes.RecordCounts();
    EXPECT_GT(counts.headerReads, 0);
    EXPECT_GT(counts.sectorReads, 0);
    EXPECT_GT(counts.sectorWrites, 0);
    EXPECT_GT(counts.surfaceReads, 0);
    EXPECT_GT(counts.surfaceWrites, 0);
    EXPECT_GT(counts.lightReads, 0);
    EXPECT_GT(counts.lightWrites, 0);
    EXPECT_EQ(WriteLevel(inner.Level()), WriteLevel(plain.Level()));

    // The session did its work, so the comparison means something.
    const RefLevel& after = inner.Level();
    EXPECT_EQ(after.lights.size(), before.lights.size() + 1) << "the anchor tool made a light";
    EXPECT_TRUE((after.lights.back().flags & kAnchorFlag) != 0);
    EXPECT_GT(SurfaceCount(after), SurfaceCount(before)) << "the cleave cut surfaces";
    EXPECT_TRUE(AnySurfaceFlagged(after, kCogLinked)) << "the door's surface is marked";
    EXPECT_EQ(after.sectors[kKeptSector].light, before.sectors[kKeptSector].light);
    EXPECT_NE(after.sectors[kDemoHall].light, before.sectors[kDemoHall].light);
    for (const RefSurface& surface : after.sectors[kHiddenSector].surfaces) {
        for (const CornerLight& light : surface.light) {
            EXPECT_EQ(light[0], kDemoUnbakedLight) << "a hidden layer's vertex was baked";
        }
    }
}

} // namespace
