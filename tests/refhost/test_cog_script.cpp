// Cog scripts: the symbols section parser, and cog instances made by the host from the
// project's cog/ folder.
#include "RefhostTestSupport.h"
#include "host/Utf16.h"
#include "refhost/project/CogScript.h"

namespace {
// Both the parser test and the AddCog test read this script, and both rely on the order of its
// symbol lines: door is symbol 0, count 1, speed 2, activated 3, room 4 and tpl 5. Its irregular
// spacing, the upper-case INT, the trailing comment and the hash inside quotes are each there to
// be parsed, so tidying the text would weaken the tests.
const char* const kDoorScript = "# a door\n"
                                "flags=0x240\n"
                                "symbols\n"
                                "\tsurface door=12 desc=\"the door's surface\" linkid=1 # note\n"
                                "  INT   count = 3\n"
                                "float speed=0.5\n"
                                "message activated\n"
                                "sector room mask=0x400\n"
                                "template tpl=\"with # hash\"\n"
                                "end\n"
                                "code\n"
                                "activated: stop;\n"
                                "end\n";
} // namespace

TEST(CogScript, ParsesTypesDefaultsDescriptionsAndExtraWords) {
    const CogScriptParse parsed = ParseCogScript(kDoorScript);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_EQ(parsed.symbols.size(), 6u);
    struct Expected {
        const char* name;
        const char* typeWord;
        // The type numbers are written out as plain numbers, so that renumbering the types makes
        // this test fail.
        int type;
        const char* defaultValue; // null: none
    };
    // The script says INT but the expected type word is int, so the parser lowers the case. The
    // sector line has mask=0x400 but no default: a default belongs directly to the symbol's name,
    // and later words do not count as one.
    const Expected expected[] = {
        {"door", "surface", 9, "12"},   {"count", "int", 1, "3"},
        {"speed", "float", 2, "0.5"},   {"activated", "message", 4, nullptr},
        {"room", "sector", 5, nullptr}, {"tpl", "template", 7, "with # hash"},
    };
    // The size was asserted to be 6 above, which keeps expected[i] inside its table.
    for (std::size_t i = 0; i < parsed.symbols.size(); ++i) {
        const CogScriptSymbol& s = parsed.symbols[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.name, expected[i].name);
        EXPECT_EQ(s.typeWord, expected[i].typeWord);
        EXPECT_EQ(s.type, expected[i].type);
        EXPECT_EQ(s.defaultValue.has_value(), expected[i].defaultValue != nullptr);
        // The second condition is needed because a failed EXPECT does not stop the test, and
        // reading an empty optional would be undefined.
        if (expected[i].defaultValue != nullptr && s.defaultValue) {
            EXPECT_EQ(*s.defaultValue, expected[i].defaultValue);
        }
    }
    // The outer quote marks are dropped while the apostrophe inside stays. The extra word linkid=1
    // is kept whole, and nothing of the trailing "# note" may show up in the list.
    EXPECT_EQ(parsed.symbols[0].desc.value_or(""), "the door's surface");
    EXPECT_EQ(parsed.symbols[0].otherWords, std::vector<std::string>{"linkid=1"});
    EXPECT_EQ(parsed.symbols[4].otherWords, std::vector<std::string>{"mask=0x400"});
    // A symbol without a description has an empty optional, which differs from a description that
    // is present but blank.
    EXPECT_FALSE(parsed.symbols[1].desc.has_value());
}

TEST(CogScript, ReadsTheSettingsScriptLayout) {
    // The lines end in carriage return and line feed. The carriage return must not stick to a
    // word, or "end" would not be recognised and the default would read as "1\r".
    const CogScriptParse parsed = ParseCogScript(
        "# dummy cog\r\nsymbols\r\n\tint bake_point_lights=1 desc=\"Whether to bake point "
        "lights\"\r\n\tint indirect_ray_count=1024 desc=\"Number of "
        "rays\"\r\nend\r\ncode\r\nend\r\n");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_EQ(parsed.symbols.size(), 2u);
    EXPECT_EQ(parsed.symbols[0].name, "bake_point_lights");
    EXPECT_EQ(parsed.symbols[0].defaultValue.value_or(""), "1");
    EXPECT_EQ(parsed.symbols[0].desc.value_or(""), "Whether to bake point lights");
    EXPECT_EQ(parsed.symbols[1].defaultValue.value_or(""), "1024");
}

TEST(CogScript, EmptySymbolsSectionIsValid) {
    // The code section may be missing altogether, and a section without symbols still counts as a
    // success.
    const CogScriptParse parsed = ParseCogScript("symbols\nend\n");
    EXPECT_TRUE(parsed.ok);
    EXPECT_TRUE(parsed.symbols.empty());
}

TEST(CogScript, MalformedScriptsAreRefusedWithTheLine) {
    using namespace std::string_literals;
    // The text is a std::string because one case holds a zero byte. A plain character pointer
    // would end there, and the parser would not see the rest.
    struct Bad {
        std::string text;
        const char* error;
    };
    const Bad cases[] = {
        {"", "no symbols section"},
        {"code\nend\n", "no symbols section"},
        {"symbols\nint a=1\n", "symbols section has no end"},
        {"symbols\nwidget a=1\nend\n", "line 2: unknown symbol type 'widget'"},
        {"symbols\nint\nend\n", "line 2: expected a type and a name"},
        {"symbols\nint 9lives=1\nend\n", "line 2: bad symbol name '9lives'"},
        {"symbols\nint a=\nend\n", "line 2: missing default value"},
        {"symbols\nint a =\nend\n", "line 2: missing default value"},
        {"symbols\nint a=1 desc=\"open\nend\n", "line 2: unterminated quote"},
        {"symbols\nint a\0b\nend\n"s, "zero byte"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        const CogScriptParse parsed = ParseCogScript(c.text);
        EXPECT_FALSE(parsed.ok);
        // The expected text need only occur somewhere in the error, so wording may be added around
        // it without breaking the test.
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        // A failed parse hands back no partial result. In "symbols\nint a=1\n" the symbol line
        // itself is good, yet the list must be empty because the section does not end.
        EXPECT_TRUE(parsed.symbols.empty());
    }
}

TEST(CogScript, TypeNumbersAreStableAndCaseBlind) {
    EXPECT_EQ(CogSymbolTypeNumber("surface"), 9);
    EXPECT_EQ(CogSymbolTypeNumber("SURFACE"), 9);
    EXPECT_EQ(CogSymbolTypeNumber("int"), 1);
    EXPECT_EQ(CogSymbolTypeNumber("float"), 2);
    EXPECT_EQ(CogSymbolTypeNumber("sector"), 5);
    EXPECT_EQ(CogSymbolTypeNumber("thing"), 6);
    // A word that names no type gives 0, the empty word included, so callers can use 0 as the sign
    // of an unknown type.
    EXPECT_EQ(CogSymbolTypeNumber("flexible"), 0);
    EXPECT_EQ(CogSymbolTypeNumber(""), 0);
}

TEST(HostCogs, AddCogMakesAnInstanceWithTheScriptDefaults) {
    ScratchFolder project;
    // The script goes into the project's cog folder, while AddCog is given the bare file name and
    // looks there itself.
    project.Write("cog/door.cog", kDoorScript);
    RefHost host(RefLevel{}, project.Path());
    const int cog = host.AddCog(u"door.cog");
    ASSERT_EQ(cog, 0);
    EXPECT_EQ(host.GetCogCount(), 1);
    EXPECT_EQ(Utf16ToUtf8(host.GetCogScriptName(cog)), "door.cog");
    // Every symbol of the script gets a place in the instance, also the message and the sector
    // that have no default, so symbol indices equal the parser's.
    ASSERT_EQ(host.GetCogSymbolCount(cog), 6);
    EXPECT_EQ(host.GetCogSymbolType(cog, 0), kHostCogSymbol_Surface);
    EXPECT_EQ(host.GetCogSymbolType(cog, 1), 1);
    EXPECT_EQ(Utf16ToUtf8(host.GetCogSymbolValue(cog, 0)), "12");
    EXPECT_EQ(Utf16ToUtf8(host.GetCogSymbolValue(cog, 2)), "0.5");
    EXPECT_EQ(host.GetCogSymbolValue(cog, 3), nullptr); // no default

    // A symbol that had no default accepts a value later. Setting null clears a value, and the
    // script's default of 12 does not come back in its place.
    host.SetCogSymbolValue(cog, 3, u"7");
    EXPECT_EQ(Utf16ToUtf8(host.GetCogSymbolValue(cog, 3)), "7");
    host.SetCogSymbolValue(cog, 0, nullptr);
    EXPECT_EQ(host.GetCogSymbolValue(cog, 0), nullptr);

    // A second instance has its own values.
    const int second = host.AddCog(u"door.cog");
    ASSERT_EQ(second, 1);
    EXPECT_EQ(Utf16ToUtf8(host.GetCogSymbolValue(second, 0)), "12");

    // Removing the first moves the second to index 0.
    host.RemoveCog(0);
    EXPECT_EQ(host.GetCogCount(), 1);
    // Symbol 0 of the first instance was cleared above, so reading 12 here proves that the second
    // instance is the one that survived.
    EXPECT_EQ(Utf16ToUtf8(host.GetCogSymbolValue(0, 0)), "12");
    // With one cog left, index 1 is past the end, and symbol 6 is one past the last of six.
    // Queries that return numbers answer -1 and those that return strings answer null.
    EXPECT_EQ(host.GetCogSymbolCount(1), -1);
    EXPECT_EQ(host.GetCogSymbolType(0, 6), -1);
    EXPECT_EQ(host.GetCogScriptName(1), nullptr);
}

TEST(HostCogs, MissingMalformedOrUnsafeScriptsAddNothing) {
    ScratchFolder project;
    project.Write("cog/broken.cog", "symbols\nint a=1\n");
    // This script and outside.cog are well formed, so when they are refused it is because of the
    // name asked for and not because of their content.
    project.Write("cog/sub/inner.cog", "symbols\nend\n");
    project.Write("outside.cog", "symbols\nend\n");
    project.Write("cog/ok.cog", "symbols\nend\n");
    RefHost host(RefLevel{}, project.Path());
    // Besides a missing and a malformed file, the list holds names that are more than a plain file
    // name: a subfolder, a parent folder with either slash, the empty name and absolute paths.
    const char16_t* refused[] = {
        u"missing.cog", u"broken.cog", u"sub/inner.cog", u"..\\outside.cog", u"../outside.cog",
        u"..",          u"",           u"/etc/passwd",   u"C:\\x.cog",
    };
    for (const char16_t* name : refused) {
        SCOPED_TRACE(Utf16ToUtf8(name));
        EXPECT_EQ(host.AddCog(name), -1);
    }
    EXPECT_EQ(host.AddCog(nullptr), -1);
    EXPECT_EQ(host.GetCogCount(), 0);
    // Getting index 0 shows that the refused calls used up no index and that the host still
    // accepts a good script.
    EXPECT_EQ(host.AddCog(u"ok.cog"), 0);

    // With an empty project path there is no cog folder to search, so even the name that just
    // worked is refused.
    RefHost noProject(RefLevel{}, {});
    EXPECT_EQ(noProject.AddCog(u"ok.cog"), -1);
}
