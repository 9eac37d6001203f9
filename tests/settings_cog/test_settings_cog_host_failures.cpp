// Host answers that a real level cannot give, played by a mock host.
#include "settings/SettingsCog.h"
#include "tests/support/MockHost.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;

// Both functions must give up on the empty path before they ask for the level.
TEST(SettingsCogHostFailures, EmptyProjectFolderTouchesNothing) {
    StrictMock<MockHostEditor> host; // any call but GetPath fails the test
    EXPECT_CALL(host, GetPath(kHostPath_Project)).WillRepeatedly(Return(""));
    EXPECT_EQ(FindOrCreateSettingsCog(host), -1);
    SaveSettings(host, BakeSettings{});
}

// AddCog reports failure with -1, and that value must reach neither RemoveCog nor
// SetCogSymbolValue. Without a check of its own, the symbol count of 16 answered for every index
// would make -1 pass for a good cog.
TEST(SettingsCogHostFailures, FailedAddCogIsNotUsedAsAnIndex) {
    ScratchFolder project;
    std::filesystem::create_directory(project.Path() / "cog");
    // The mock hands out this string's pointer at each GetPath call, so the string must outlive
    // those calls.
    const std::string folder = project.Path().string();

    NiceMock<MockHostEditor> host;
    NiceMock<MockHostLevel> level;
    ON_CALL(host, GetPath(kHostPath_Project)).WillByDefault(Return(folder.c_str()));
    ON_CALL(host, GetLevel()).WillByDefault(Return(&level));
    // With no cogs to search, the code goes straight on to creating one.
    ON_CALL(level, GetCogCount()).WillByDefault(Return(0));
    // A host that answers for index -1 as if it were a settings cog must not be believed.
    ON_CALL(level, GetCogSymbolCount(_)).WillByDefault(Return(kSettingsSymbolCount));
    EXPECT_CALL(level, AddCog(_)).WillOnce(Return(-1));
    EXPECT_CALL(level, RemoveCog(_)).Times(0);
    EXPECT_CALL(level, SetCogSymbolValue(_, _, _)).Times(0);

    EXPECT_EQ(FindOrCreateSettingsCog(host), -1);
    // The script is written before AddCog is tried and stays on disk after the failure.
    EXPECT_TRUE(std::filesystem::exists(project.Path() / "cog" / "veltrane_settings.cog"));
}

// With a null level, loading from the plausible index 0 must also leave the settings alone, and
// saving must return quietly.
TEST(SettingsCogHostFailures, NoOpenLevelGivesNoCog) {
    ScratchFolder project;
    const std::string folder = project.Path().string();
    NiceMock<MockHostEditor> host;
    ON_CALL(host, GetPath(kHostPath_Project)).WillByDefault(Return(folder.c_str()));
    EXPECT_CALL(host, GetLevel()).WillRepeatedly(Return(nullptr));

    EXPECT_EQ(FindOrCreateSettingsCog(host), -1);
    BakeSettings settings;
    settings.indirect_bounces = 5;
    LoadSettings(host, 0, settings);
    SaveSettings(host, settings);
    EXPECT_EQ(settings.indirect_bounces, 5);
}

// The index is checked before the host is used at all; 7 differs from tone_map's default of 0, so
// a reset would be noticed.
TEST(SettingsCogHostFailures, NegativeIndexLoadsNothing) {
    StrictMock<MockHostEditor> host; // not even GetLevel may be called
    BakeSettings settings;
    settings.tone_map = 7;
    LoadSettings(host, -1, settings);
    EXPECT_EQ(settings.tone_map, 7);
}
