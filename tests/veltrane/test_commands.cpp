// The veltrane command's exit statuses and its effect on level files.
#include "refhost/builder/LevelBuilder.h"
#include "refhost/levelfile/LevelFile.h"
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"
#include "support/VeltraneRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Both searches rely on npos + 1 being 0. Text that is empty or all newlines gives an empty
// string, and text of a single line is returned whole. For example, "info: saved\n2\n" is trimmed
// to "info: saved\n2" and gives "2".
std::string LastLine(const std::string& text) {
    const std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

// googletest builds a new fixture object for each test, so each has its own project folder and
// nothing stored by one test reaches another.
class VeltraneCliTest : public ::testing::Test {
protected:
    // A room open to the sky above a floor, with a point light set to cleave, a sun and a sky
    // light, saved as room.level.json in a fresh project.
    std::filesystem::path WriteRoom(const std::string& name = "room.level.json") {
        std::filesystem::create_directories(project.Path() / "cog");
        LevelBuilder b;
        b.SetStyle({.material = "stone.mat"});
        // The two boxes share the plane x = 10, where the doorway joins them. They are the two
        // sectors that the bake and `info` tests count, and this one, added first, is the
        // sectors[0] whose light is checked.
        const int room = b.AddBox({0, 0, 0}, {10, 10, 10});
        const int side = b.AddBox({10, 0, 0}, {20, 10, 10});
        b.AddDoorway(room, side, 3, 0, 6, 6);
        b.SetSky(room, static_cast<int>(BoxFace::Ceiling));
        // The order of the lights matters: this one has index 0 and the sky light below has index
        // 1, which LightAndInfo expects to see printed.
        b.AddLight({.position = {15, 5, 5}, .range = 25, .flags = 0x40});
        b.AddLight({.position = {0, 0, 1}, .color = {0.6f, 0.7f, 1.0f}, .flags = 0x4});
        const std::filesystem::path path = project.Path() / name;
        std::string error;
        // A failed save is recorded without ending the helper, since a function that returns a
        // value cannot use the ASSERT macros. The path is returned either way.
        EXPECT_TRUE(SaveLevelFile(b.Take(), path, &error)) << error;
        return path;
    }

    // RunVeltraneLine takes its arguments as one string, so a path must be quoted to stay a single
    // argument when it contains spaces.
    static std::string Quote(const std::filesystem::path& path) {
        return ShellQuoted(path.string());
    }

    ScratchFolder project;
};

} // namespace

TEST_F(VeltraneCliTest, BakeLightsTheLevelAndSavesIt) {
    const auto level = WriteRoom();
    // No `-o` is given, so the result replaces the level file itself, and that file is loaded
    // again below. 256 is the smallest ray count the command accepts.
    const VeltraneRun run = RunVeltraneLine("bake " + Quote(level) +
                                            " --set sky_emissive_ray_count=256 "
                                            "--set indirect_ray_count=256");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("info: 2 Sectors in Level queued for baking."), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("info: Finished light bake in "), std::string::npos);
    const LevelLoadResult baked = LoadLevelFile(level);
    ASSERT_TRUE(baked.ok) << baked.error;
    // This reads the first component of the first corner's light on the first surface; a value
    // above zero shows that the baked light reached the saved file.
    EXPECT_GT(baked.level.sectors[0].surfaces[0].light[0][0], 0.0f);
}

TEST_F(VeltraneCliTest, MalformedLevelExitsOneNamingThePlace) {
    const auto level = WriteRoom();
    std::string text = ReadBytes(level);
    // The first "corners" in the file belongs to the first surface of the first sector, which is
    // why the message must name sectors[0].surfaces[0].
    const auto at = text.find("\"corners\"");
    ASSERT_NE(at, std::string::npos);
    // The text stays valid JSON and keeps its length, so the refusal comes from checking the
    // level's members and not from parsing.
    text.replace(at, 9, "\"cornerz\"");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the command starts. Binary mode keeps them identical to `text` for the later comparison.
    std::ofstream(level, std::ios::binary) << text;
    const VeltraneRun run = RunVeltraneLine("bake " + Quote(level));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("sectors[0].surfaces[0]"), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(level), text) << "the file on disk is untouched";
}

TEST_F(VeltraneCliTest, ValidationMessageStopsTheBakeWithExitThree) {
    const auto level = WriteRoom();
    const std::string before = ReadBytes(level);
    // 9 is a well-formed integer above the upper bound of 5. Such a value gives exit 3, unlike the
    // exit 2 of a setting that takes one of a few fixed values.
    const VeltraneRun run = RunVeltraneLine("bake " + Quote(level) + " --set indirect_bounces=9");
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("Enter an integer between 1 and 5."), std::string::npos);
    EXPECT_EQ(run.output.find("queued for baking"), std::string::npos) << "nothing was baked";
    EXPECT_EQ(ReadBytes(level), before);
}

TEST_F(VeltraneCliTest, AnsweringNoToTheCleaveQuestionExitsThreeWithTheLevelUnchanged) {
    const auto level = WriteRoom();
    const std::string before = ReadBytes(level);
    // Both runs use the same file, and each checks that it is unchanged, so the `--yes` run below
    // starts from the original level too.
    for (const char* answer : {"--no", ""}) { // without a terminal the answer is No
        SCOPED_TRACE(answer);
        const VeltraneRun run =
            RunVeltraneLine("bake " + Quote(level) + " --set allow_light_cleave=1 " + answer);
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_EQ(ReadBytes(level), before);
    }
    // The same cleave setting now succeeds, which shows that the answer alone stopped the earlier
    // runs.
    const VeltraneRun yes =
        RunVeltraneLine("bake " + Quote(level) + " --set allow_light_cleave=1 --yes " +
                        "--set sky_emissive_ray_count=256 --set indirect_ray_count=256");
    EXPECT_EQ(yes.status, 0) << yes.output;
    EXPECT_NE(yes.output.find("info: Finished light cleaving in "), std::string::npos);
}

TEST_F(VeltraneCliTest, StoredSettingsApplyUnlessSetOnTheCommandLine) {
    const auto level = WriteRoom();
    // Store bake_sky_light = 0 (and nothing else on) through the settings command.
    std::string off;
    // All the light sources are turned off, so once the sky is enabled again below, any light
    // found can come only from it.
    for (const char* name : {"bake_point_lights", "bake_sun_light", "bake_sky_light",
                             "bake_emissive_light", "bake_indirect_light", "gamma_correct"}) {
        off += std::string(" --set ") + name + "=0";
    }
    const VeltraneRun stored = RunVeltraneLine("settings " + Quote(level) + off);
    ASSERT_EQ(stored.status, 0) << stored.output;
    EXPECT_NE(stored.output.find("bake_sky_light = 0"), std::string::npos) << stored.output;

    // None of the stored switches is repeated here, so a dark result proves that the bake read
    // them from the project.
    const VeltraneRun dark =
        RunVeltraneLine("bake " + Quote(level) + " --set sky_emissive_ray_count=256");
    ASSERT_EQ(dark.status, 0) << dark.output;
    const LevelLoadResult unlit = LoadLevelFile(level);
    ASSERT_TRUE(unlit.ok);
    EXPECT_EQ(unlit.level.sectors[0].surfaces[0].light[0][0], 0.0f) << "no sky was baked";

    // `--set` overrides the stored 0 for this one setting while the other sources stay off.
    const VeltraneRun lit = RunVeltraneLine(
        "bake " + Quote(level) + " --set bake_sky_light=1 --set sky_emissive_ray_count=256");
    ASSERT_EQ(lit.status, 0) << lit.output;
    const LevelLoadResult sky = LoadLevelFile(level);
    ASSERT_TRUE(sky.ok);
    EXPECT_GT(sky.level.sectors[0].surfaces[0].light[0][0], 0.0f);
}

TEST_F(VeltraneCliTest, WorkerThreadsDoNotChangeTheOutputFile) {
    const auto level = WriteRoom();
    // The string ends with `-o `, so the output path must be appended directly after it.
    const std::string options =
        " --set sky_emissive_ray_count=256 --set indirect_ray_count=256 -o ";
    // Both bakes write elsewhere and leave the level alone, so they start from the same input. The
    // second names no thread count and uses the command's own default.
    ASSERT_EQ(RunVeltraneLine("bake " + Quote(level) + " --threads 1" + options +
                              Quote(project.Path() / "one.level.json"))
                  .status,
              0);
    ASSERT_EQ(
        RunVeltraneLine("bake " + Quote(level) + options + Quote(project.Path() / "all.level.json"))
            .status,
        0);
    const std::string one = ReadBytes(project.Path() / "one.level.json");
    // Two empty results would also compare equal, so this rules that out first.
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, ReadBytes(project.Path() / "all.level.json"));
}

TEST_F(VeltraneCliTest, UsageErrorsExitTwo) {
    const auto level = WriteRoom();
    // The lines cover an unknown command, a missing level, a bad scope, a setting without a value,
    // two values not on offer, an unknown setting and an unknown kind of light. The level exists,
    // so a missing file cannot be the reason for the failure.
    for (const std::string& arguments :
         {std::string("frobnicate"), std::string("bake"),
          "bake " + Quote(level) + " --scope everything",
          "bake " + Quote(level) + " --set tone_map", "bake " + Quote(level) + " --set tone_map=2",
          "bake " + Quote(level) + " --set sky_emissive_ray_count=300",
          "bake " + Quote(level) + " --set colour=1", "light " + Quote(level) + " moon"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(RunVeltraneLine(arguments).status, 2);
    }
}

TEST_F(VeltraneCliTest, ValuesOutsideASettingsRangeAreNamedWithTheRange) {
    const auto level = WriteRoom();
    struct Case {
        const char* set;
        int status;
        const char* message;
    };
    // Settings with a fixed list of values, and unknown names, give 2; integers checked against a
    // range give 3. The numbers sit close to the limits: 0 is just below 1, 181 just above 180,
    // and 300 falls between 256 and 512.
    for (const Case& c : {
             Case{"bake_sun_light=2", 2, "error: bake_sun_light takes 0 or 1\n"},
             Case{"allow_light_cleave=yes", 2, "error: allow_light_cleave takes 0 or 1\n"},
             Case{"indirect_ray_count=300", 2,
                  "error: indirect_ray_count takes 256, 512 or 1024\n"},
             Case{"sky_emissive_ray_count=2048", 2,
                  "error: sky_emissive_ray_count takes 256, 512 or 1024\n"},
             Case{"indirect_bounces=0", 3, "error: Enter an integer between 1 and 5.\n"},
             Case{"normal_smoothing_angle=181", 3, "error: Enter an integer between 0 and 180.\n"},
             Case{"sky_light=1", 2, "error: unknown setting 'sky_light'\n"},
         }) {
        SCOPED_TRACE(c.set);
        const VeltraneRun run =
            RunVeltraneLine("settings " + Quote(level) + " --set " + std::string(c.set));
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

// The demo's settings go through the tool window as bake's do; its bake is the one of the
// same-light check, so only the refusals are tried here.
TEST_F(VeltraneCliTest, DemoRefusesSettingsAsBakeDoes) {
    struct Case {
        const char* set;
        int status;
        const char* message;
    };
    for (const Case& c : {
             Case{"tone_map=2", 2, "error: tone_map takes 0 or 1\n"},
             Case{"colour=1", 2, "error: unknown setting 'colour'\n"},
             Case{"indirect_bounces=6", 3, "error: Enter an integer between 1 and 5.\n"},
         }) {
        SCOPED_TRACE(c.set);
        // The cases share one folder, so an after.png written by any of them would also fail those
        // that follow.
        const std::filesystem::path folder = project.Path() / "demo";
        const VeltraneRun run =
            RunVeltraneLine("demo " + Quote(folder) + " --size 16x16 --set " + std::string(c.set));
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(folder / "after.png")) << "nothing was baked";
    }
}

TEST_F(VeltraneCliTest, LightAndInfo) {
    const auto level = WriteRoom();
    // The last line printed is the light's index. Two lights exist, with indices 0 and 1, so a new
    // one gets 2.
    const VeltraneRun sun = RunVeltraneLine("light " + Quote(level) + " sun");
    ASSERT_EQ(sun.status, 0) << sun.output;
    EXPECT_EQ(LastLine(sun.output), "2") << "a new sun after the two lights";
    // A sky light is present already, so its index is printed and none is added.
    const VeltraneRun sky = RunVeltraneLine("light " + Quote(level) + " sky");
    EXPECT_EQ(LastLine(sky.output), "1") << "the existing sky light";
    const VeltraneRun info = RunVeltraneLine("info " + Quote(level));
    ASSERT_EQ(info.status, 0);
    EXPECT_NE(info.output.find("sectors: 2\n"), std::string::npos) << info.output;
    // Two original lights plus the new sun make three, which confirms that the sun was saved to
    // the file and that asking for the sky added nothing. The newline in the search keeps a number
    // such as 30 from matching.
    EXPECT_NE(info.output.find("lights: 3\n"), std::string::npos);
    EXPECT_NE(info.output.find("bake_point_lights = 1"), std::string::npos);
}
