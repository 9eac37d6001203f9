/*
 * Runs FindOrCreateSettingsCog, LoadSettings and SaveSettings against a reference host whose
 * project is a scratch folder. The tests prepare a script file, a level with chosen cogs, or
 * neither, then compare the returned index, the bytes on disk and the level's symbol texts.
 * Symbols are addressed by position, so the order of the sixteen settings is part of what is
 * checked. The fixture starts each test with an empty cog folder and no script.
 */
#include "host/Utf16.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/RefHost.h"
#include "settings/SettingsCog.h"
#include "tests/settings_cog/ExpectedScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::optional<std::string>>;

// In symbol order, as the host should report them: positions 12 and 13 are the ray counts, 14 the
// bounces and 15 the smoothing angle.
const Texts kDefaultTexts = {"1", "0", "0", "1", "1",    "1",    "1", "1",
                             "0", "1", "0", "0", "1024", "1024", "3", "35"};

// An instance as the level file would hold it: `count` int symbols with the given values.
std::vector<CogSymbolDesc> IntSymbols(int count, const Texts& values = {}) {
    std::vector<CogSymbolDesc> symbols;
    for (int i = 0; i < count; ++i) {
        const std::optional<std::string> value =
            static_cast<std::size_t>(i) < values.size() ? values[i] : std::nullopt;
        symbols.push_back({"s" + std::to_string(i), "int", value});
    }
    return symbols;
}

Texts RepeatedText(const std::string& text) {
    return Texts(16, text);
}

// The members are destroyed in reverse order, so the host goes before the scratch folder it points
// at is deleted.
class SettingsCogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cog folder has to exist beforehand, since FindOrCreateSettingsCog does not make it;
        // without it no script is written and the result is -1.
        fs::create_directory(project.Path() / "cog");
        host.SetProjectFolder(project.Path());
    }

    fs::path ScriptPath() const { return project.Path() / "cog" / "veltrane_settings.cog"; }

    // Replaces the level by one holding these cog instances.
    void SetCogs(const std::vector<std::pair<std::string, std::vector<CogSymbolDesc>>>& cogs) {
        LevelBuilder builder;
        for (const auto& [script, symbols] : cogs) {
            // A failed ASSERT leaves this helper but not the test that called it; the level then
            // stays as it was.
            ASSERT_GE(builder.AddCog(script, symbols), 0);
        }
        host.SetLevel(builder.Take());
    }

    std::string ScriptName(int cog) { return Utf16ToUtf8(host.GetCogScriptName(cog)); }

    Texts SymbolTexts(int cog) {
        Texts texts;
        // A null value becomes nullopt and an empty text stays "", so comparisons can tell the two
        // apart.
        for (int i = 0; i < host.GetCogSymbolCount(cog); ++i) {
            const char16_t* text = host.GetCogSymbolValue(cog, i);
            texts.push_back(text ? std::optional<std::string>(Utf16ToUtf8(text)) : std::nullopt);
        }
        return texts;
    }

    ScratchFolder project;
    RefHost host;
};

} // namespace

TEST_F(SettingsCogTest, FirstUseWritesTheScriptAndAddsOneCogWithDefaults) {
    ASSERT_FALSE(fs::exists(ScriptPath()));
    // The level starts without cogs, so the added one gets index 0.
    EXPECT_EQ(FindOrCreateSettingsCog(host), 0);

    const std::string onDisk = ReadBytes(ScriptPath());
    EXPECT_EQ(onDisk, JoinScriptLines("\r\n"));
    // The 21 lines take 1295 bytes with "\n"; "\r\n" adds one byte for each, giving 1316. The
    // number also catches a change made to both the script and the expected list.
    EXPECT_EQ(onDisk.size(), 1316u);
    ASSERT_EQ(host.GetCogCount(), 1);
    EXPECT_EQ(ScriptName(0), "veltrane_settings.cog");
    EXPECT_EQ(SymbolTexts(0), kDefaultTexts);

    BakeSettings loaded;
    for (const SettingsSymbol& symbol : SettingsSymbols()) {
        // No setting has 77 as its default, so a member that LoadSettings skipped would show up in
        // the comparison below.
        loaded.*symbol.member = 77;
    }
    LoadSettings(host, 0, loaded);
    EXPECT_EQ(loaded, BakeSettings{});

    // The next operation finds the same cog and adds nothing.
    EXPECT_EQ(FindOrCreateSettingsCog(host), 0);
    EXPECT_EQ(host.GetCogCount(), 1);
    EXPECT_TRUE(host.Messages().empty());
}

// The script on disk has the right sixteen names, so it yields a usable cog. Neither creating the
// cog nor saving settings may touch the file, even though its text differs from what would be
// written today.
TEST_F(SettingsCogTest, ExistingScriptIsNeverRewritten) {
    // Another version of the script: other defaults, other descriptions, LF line breaks.
    std::string other = "symbols\n";
    for (const SettingsSymbol& symbol : SettingsSymbols()) {
        other += std::string("int ") + symbol.name + "=9 desc=\"older text\"\n";
    }
    other += "end\ncode\nend\n";
    WriteBytes(ScriptPath(), other);

    const int cog = FindOrCreateSettingsCog(host);
    ASSERT_EQ(cog, 0);
    EXPECT_EQ(ReadBytes(ScriptPath()), other);
    EXPECT_EQ(SymbolTexts(cog), kDefaultTexts); // the table's defaults, not the script's

    // Saving changes the symbol values in the level; the defaults in the script file stay at 9.
    SaveSettings(host, BakeSettings{});
    EXPECT_EQ(ReadBytes(ScriptPath()), other);
}

TEST_F(SettingsCogTest, ScriptGoesIntoTheProjectsCogFolder) {
    struct Case {
        const char* what;
        fs::path folder;
    };
    // The escapes are the two UTF-8 bytes of one accented letter. The literal ends right after
    // them because a hex escape would swallow any following hex digits.
    fs::create_directories(project.Path() / "proj\xc3\xa9" / "cog");
    fs::create_directories(project.Path() / "plain" / "cog");
    fs::create_directories(project.Path() / "slash" / "cog");
    const Case cases[] = {
        {"non-ASCII folder name", project.Path() / "proj\xc3\xa9"},
        {"folder ending in a name", project.Path() / "plain"},
        {"folder ending in a separator", fs::path(project.Path().string() + "/slash/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty level makes each round create its cog again. With the cog of the previous round
        // still there, it would be found and no script would be needed in the new folder.
        host.SetLevel(RefLevel{});
        host.SetProjectFolder(c.folder);
        EXPECT_EQ(FindOrCreateSettingsCog(host), 0);
        EXPECT_EQ(ReadBytes(c.folder / "cog" / "veltrane_settings.cog"), JoinScriptLines("\r\n"));
    }
}

// The texts "5" and "6" mark which instance is which, and door.cog in front makes the right answer
// 1 rather than 0.
TEST_F(SettingsCogTest, LowerOfTwoInstancesIsUsed) {
    SetCogs({{"door.cog", IntSymbols(1, {"4"})},
             {"veltrane_settings.cog", IntSymbols(16, RepeatedText("5"))},
             {"veltrane_settings.cog", IntSymbols(16, RepeatedText("6"))}});
    EXPECT_EQ(FindOrCreateSettingsCog(host), 1);
    EXPECT_EQ(host.GetCogCount(), 3);
    EXPECT_EQ(SymbolTexts(1), RepeatedText("5"));
}

// The search stops at the first name match, index 1, even though its 15 symbols make it unusable
// and a good instance follows. Removing it moves lift.cog from 2 to 1 and the second instance from
// 3 to 2, and the replacement is appended at 3. The count therefore ends at 4 again, and the old
// values "5" are gone in favour of the defaults.
TEST_F(SettingsCogTest, WrongSymbolCountIsReplacedAndTheSecondInstanceLeftAlone) {
    SetCogs({{"door.cog", IntSymbols(1, {"4"})},
             {"veltrane_settings.cog", IntSymbols(15, RepeatedText("5"))},
             {"lift.cog", IntSymbols(2, {"8", "9"})},
             {"veltrane_settings.cog", IntSymbols(16, RepeatedText("6"))}});
    const int cog = FindOrCreateSettingsCog(host);
    ASSERT_EQ(host.GetCogCount(), 4);
    EXPECT_EQ(cog, 3);
    EXPECT_EQ(ScriptName(0), "door.cog");
    EXPECT_EQ(SymbolTexts(0), Texts{"4"});
    EXPECT_EQ(ScriptName(1), "lift.cog");
    EXPECT_EQ(ScriptName(2), "veltrane_settings.cog"); // the old second instance
    EXPECT_EQ(SymbolTexts(2), RepeatedText("6"));
    EXPECT_EQ(ScriptName(3), "veltrane_settings.cog");
    EXPECT_EQ(SymbolTexts(3), kDefaultTexts);
}

// Each name has sixteen symbols, so the name alone must rule it out: different case, a trailing
// blank, a folder in front, a missing extension. The look-alike keeps its place and values, and a
// real settings cog is added behind it at index 1.
TEST_F(SettingsCogTest, OnlyTheExactScriptNameIsRecognised) {
    const char* lookAlikes[] = {"Veltrane_Settings.cog", "VELTRANE_SETTINGS.COG",
                                "veltrane_settings.cog ", "cog/veltrane_settings.cog",
                                "veltrane_settings"};
    for (const char* name : lookAlikes) {
        SCOPED_TRACE(name);
        SetCogs({{name, IntSymbols(16, RepeatedText("5"))}});
        EXPECT_EQ(FindOrCreateSettingsCog(host), 1);
        ASSERT_EQ(host.GetCogCount(), 2);
        EXPECT_EQ(ScriptName(0), name);
        EXPECT_EQ(SymbolTexts(0), RepeatedText("5"));
        EXPECT_EQ(SymbolTexts(1), kDefaultTexts);
    }
}

TEST_F(SettingsCogTest, CogWithoutScriptNameIsPassedOver) {
    SetCogs({{"x.cog", IntSymbols(16)}, {"veltrane_settings.cog", IntSymbols(16)}});
    // The name is taken away in the finished level, since AddCog was given one. The search has to
    // step over the null and go on to index 1.
    host.Level().cogs[0].script = kNoString; // GetCogScriptName gives null
    ASSERT_EQ(host.GetCogScriptName(0), nullptr);
    EXPECT_EQ(FindOrCreateSettingsCog(host), 1);
    EXPECT_EQ(host.GetCogCount(), 2);
}

// Two instances are dropped in one call. The level's 15-symbol cog is removed, a new one is made
// from the script on disk, and as that has 15 symbols too it is removed as well. The result is -1
// and an empty level rather than another attempt.
TEST_F(SettingsCogTest, ScriptWithoutSixteenSymbolsGivesNoCog) {
    // An old script on disk makes 15-symbol instances: the new one is taken out again.
    std::string old = "symbols\n";
    for (int i = 0; i < 15; ++i) {
        old += "int s" + std::to_string(i) + "=1\n";
    }
    old += "end\ncode\nend\n";
    WriteBytes(ScriptPath(), old);
    SetCogs({{"veltrane_settings.cog", IntSymbols(15)}});

    EXPECT_EQ(FindOrCreateSettingsCog(host), -1);
    EXPECT_EQ(host.GetCogCount(), 0);

    BakeSettings settings;
    settings.indirect_bounces = 5;
    // SaveSettings looks for the cog in the same way, so it meets the same failure and must leave
    // no half-made instance behind.
    SaveSettings(host, settings);
    EXPECT_EQ(host.GetCogCount(), 0);
}

TEST_F(SettingsCogTest, MissingCogFolderWritesNothingAndGivesNoCog) {
    // fs::remove deletes a folder only when it is empty, which holds here because no script has
    // been written yet.
    fs::remove(project.Path() / "cog");
    EXPECT_EQ(FindOrCreateSettingsCog(host), -1);
    EXPECT_FALSE(fs::exists(project.Path() / "cog"));
    EXPECT_EQ(host.GetCogCount(), 0);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SettingsCogTest, EmptyProjectFolderWritesNothingAnywhere) {
    // With the working folder set up as a project, a relative path would land here.
    const fs::path previous = fs::current_path();
    // An empty project path joined with "cog" would be relative and resolve to this scratch
    // project, where ScriptPath would reveal the file.
    fs::current_path(project.Path());
    host.SetProjectFolder(fs::path());

    EXPECT_EQ(FindOrCreateSettingsCog(host), -1);
    SaveSettings(host, BakeSettings{});
    BakeSettings settings;
    settings.tone_map = 1;
    // The index passed on is -1, so the changed tone_map must survive the load.
    LoadSettings(host, FindOrCreateSettingsCog(host), settings);

    // The working folder belongs to the whole process. It is put back before the scratch folder is
    // deleted, and before later tests run.
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(ScriptPath()));
    EXPECT_EQ(host.GetCogCount(), 0);
    EXPECT_EQ(settings.tone_map, 1);
}

// A number is optional blanks, an optional sign and then digits; whatever follows the digits is
// ignored, so "8 9" gives 8. Without digits, or outside the 32-bit range, the setting keeps its
// value instead of being clamped: 2147483648 is one too many and leaves 3. The limit is on the
// value, not the length, as the 21-character text for 42 shows.
TEST_F(SettingsCogTest, ValueTextsLoadAsLeadingDecimalNumbers) {
    struct Case {
        std::optional<std::string> text;
        std::int32_t expected; // indirect_bounces afterwards; it starts at 3
    };
    const Case cases[] = {
        {"512", 512},
        {" 7", 7},
        {"-3", -3},
        {"12ab", 12},
        {"+4", 4},
        {"\t\n 0009", 9},
        {"-0", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"000000000000000000042", 42},
        {"8 9", 8},
        {std::nullopt, 3},  // null keeps the setting
        {"", 3},            // no number: kept
        {"abc", 3},         //
        {"-", 3},           //
        {"- 5", 3},         // blanks only before the sign
        {"2147483648", 3},  // beyond 32 bits: kept
        {"-2147483649", 3}, //
        {"99999999999999999999", 3},
    };
    ASSERT_EQ(FindOrCreateSettingsCog(host), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(null)"));
        const std::u16string text = Utf8ToUtf16(c.text.value_or(""));
        // Symbol 14 is indirect_bounces. `text` is a named variable so that the pointer stays
        // valid through the call, and a case without text passes a real null, not "".
        host.SetCogSymbolValue(0, 14, c.text ? text.c_str() : nullptr);
        BakeSettings settings;
        LoadSettings(host, 0, settings);
        EXPECT_EQ(settings.indirect_bounces, c.expected);
        // Putting the bounces back to 3 lets one comparison cover the other fifteen settings.
        BakeSettings others = settings;
        others.indirect_bounces = 3;
        EXPECT_EQ(others, BakeSettings{}); // the other fifteen still the stored defaults
    }
}

// Symbol i holds 100 + i, so two swapped settings or one loaded twice would give a wrong number.
TEST_F(SettingsCogTest, EachSymbolLoadsIntoItsOwnSetting) {
    ASSERT_EQ(FindOrCreateSettingsCog(host), 0);
    for (int i = 0; i < 16; ++i) {
        host.SetCogSymbolValue(0, i, Utf8ToUtf16(std::to_string(100 + i)).c_str());
    }
    BakeSettings s;
    LoadSettings(host, 0, s);
    EXPECT_EQ(s.bake_point_lights, 100);
    EXPECT_EQ(s.allow_sun_light_cleave, 101);
    EXPECT_EQ(s.allow_light_cleave, 102);
    EXPECT_EQ(s.bake_sun_light, 103);
    EXPECT_EQ(s.bake_sky_light, 104);
    EXPECT_EQ(s.bake_emissive_light, 105);
    EXPECT_EQ(s.bake_indirect_light, 106);
    EXPECT_EQ(s.gamma_correct, 107);
    EXPECT_EQ(s.extra_light_emissive, 108);
    EXPECT_EQ(s.physical_falloff, 109);
    EXPECT_EQ(s.tone_map, 110);
    EXPECT_EQ(s.sky_color_from_materials, 111);
    EXPECT_EQ(s.sky_emissive_ray_count, 112);
    EXPECT_EQ(s.indirect_ray_count, 113);
    EXPECT_EQ(s.indirect_bounces, 114);
    EXPECT_EQ(s.normal_smoothing_angle, 115);
}

TEST_F(SettingsCogTest, LoadingGoesOnPastAValueThatIsNoNumber) {
    ASSERT_EQ(FindOrCreateSettingsCog(host), 0);
    host.SetCogSymbolValue(0, 0, u"on");
    host.SetCogSymbolValue(0, 7, nullptr);
    host.SetCogSymbolValue(0, 15, u"90");
    BakeSettings s;
    // Both settings default to 1. Starting them at 0 shows that an unreadable value keeps what the
    // caller had, instead of falling back to the default.
    s.bake_point_lights = 0;
    s.gamma_correct = 0;
    LoadSettings(host, 0, s);
    EXPECT_EQ(s.bake_point_lights, 0);
    EXPECT_EQ(s.gamma_correct, 0);
    EXPECT_EQ(s.normal_smoothing_angle, 90);
    EXPECT_EQ(s.indirect_bounces, 3);
}

// Except for bake_indirect_light, each setting differs from its default, so a symbol that was not
// written would stand out. The set includes negative values, with INT32_MIN as the lowest that
// must survive the round trip.
TEST_F(SettingsCogTest, SavingWritesDecimalTextsInSymbolOrder) {
    BakeSettings s;
    s.bake_point_lights = 0;
    s.allow_sun_light_cleave = 1;
    s.allow_light_cleave = -7;
    s.bake_sun_light = 0;
    s.bake_sky_light = 10;
    s.bake_emissive_light = 0;
    s.bake_indirect_light = 1;
    s.gamma_correct = 0;
    s.extra_light_emissive = 1;
    s.physical_falloff = 0;
    s.tone_map = 1;
    s.sky_color_from_materials = 1;
    s.sky_emissive_ray_count = 256;
    s.indirect_ray_count = 512;
    s.indirect_bounces = INT32_MIN;
    s.normal_smoothing_angle = 180;

    SaveSettings(host, s); // the level has no settings cog yet: it is made, then overwritten
    ASSERT_EQ(host.GetCogCount(), 1);
    const Texts expected = {"0", "1", "-7", "0", "10",  "0",   "1",           "0",
                            "1", "0", "1",  "1", "256", "512", "-2147483648", "180"};
    EXPECT_EQ(SymbolTexts(0), expected);

    BakeSettings back;
    LoadSettings(host, FindOrCreateSettingsCog(host), back);
    EXPECT_EQ(back, s);
}
