// The demo project on disk: its files, and the level and resources read back the way the
// host and the baker read them.
#include "host/HostMessage.h"
#include "host/Utf16.h"
#include "refhost/levelfile/LevelCheck.h"
#include "refhost/project/CogScript.h"
#include "scene/ResourceCaches.h"
#include "tests/demo/DemoFixture.h"

#include <fstream>
#include <set>

namespace {

// The set drops repeats, so its size is the number of distinct materials, however many surfaces
// share one. A surface holding kNoString adds nothing. Level strings are UTF-16 and become UTF-8
// here to serve as file names.
std::set<std::string> MaterialNames(const RefLevel& level) {
    std::set<std::string> names;
    for (const RefSector& sector : level.sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            if (surface.material != kNoString) {
                names.insert(Utf16ToUtf8(level.strings.Get(surface.material)));
            }
        }
    }
    return names;
}

// The master colormap and the sectors' own end up in one set, so a level whose sectors all name
// the master gives a single entry.
std::set<std::string> ColormapNames(const RefLevel& level) {
    std::set<std::string> names;
    if (level.masterColormap != kNoString) {
        names.insert(Utf16ToUtf8(level.strings.Get(level.masterColormap)));
    }
    for (const RefSector& sector : level.sectors) {
        if (sector.colormap != kNoString) {
            names.insert(Utf16ToUtf8(level.strings.Get(sector.colormap)));
        }
    }
    return names;
}

TEST_F(DemoProjectTest, LevelLoadsWithoutErrorsOrWarningsAndIsWatertight) {
    EXPECT_TRUE(loaded.errors.empty());
    // The streamed front() is evaluated only when the expectation fails, that is, when the list
    // has an element to show.
    EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
    // Each issue becomes a failure of its own, so one run lists them all instead of stopping at
    // the first.
    for (const LevelIssue& issue : CheckLevel(Level())) {
        ADD_FAILURE() << issue.Text();
    }
    for (std::size_t s = 0; s < Level().sectors.size(); ++s) {
        EXPECT_EQ(CountOpenEdges(Level().sectors[s]), 0) << "sector " << s;
    }
}

TEST_F(DemoProjectTest, EveryNamedResourceIsAReadableFile) {
    const std::set<std::string> materials = MaterialNames(Level());
    const std::set<std::string> colormaps = ColormapNames(Level());
    // With no names the loops below would check nothing, and the comparison of sizes at the end
    // would pass as 0 == 0.
    ASSERT_FALSE(materials.empty());
    ASSERT_EQ(colormaps, std::set<std::string>{kDemoColormapName});
    for (const std::string& name : materials) {
        EXPECT_TRUE(std::filesystem::is_regular_file(project.Path() / "mat" / name)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(project.Path() / "cmp" / kDemoColormapName));
    EXPECT_TRUE(std::filesystem::is_regular_file(project.Path() / "cog" / kDemoCogScriptName));

    CResourceCaches caches;
    for (const std::string& name : colormaps) {
        EXPECT_NE(caches.LoadColormap(*host, Utf8ToUtf16(name).c_str()), nullptr) << name;
    }
    std::set<std::int32_t> indices;
    for (const std::string& name : materials) {
        indices.insert(caches.GetMaterialColorIndex(*host, Utf8ToUtf16(name).c_str()));
    }
    // Whatever the host was told during the loads above fails the test with its own text.
    for (const HostMessageEntry& message : host->Messages()) {
        ADD_FAILURE() << Utf16ToUtf8(message.text);
    }
    // A count above zero would mean that one of the loads left its file open in the host.
    EXPECT_EQ(host->OpenFileCount(), 0u);
    // Materials differ in colour, and none falls back to entry 0.
    EXPECT_EQ(indices.size(), materials.size());
    EXPECT_EQ(indices.count(0), 0u);
}

TEST_F(DemoProjectTest, CogScriptDeclaresTheSurfaceSymbolTheLevelUses) {
    const CogScriptParse parse = ParseCogScript(std::string(DemoDoorCogScript()));
    ASSERT_TRUE(parse.ok) << parse.error;
    // front() on the next line needs at least one symbol.
    ASSERT_FALSE(parse.symbols.empty());
    EXPECT_EQ(parse.symbols.front().type, kCogType_Surface);

    // The file on disk is the same script, and the host makes instances from it.
    std::ifstream in(project.Path() / "cog" / kDemoCogScriptName, std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration. Binary mode above leaves line endings as they are, so the comparison is byte
    // for byte.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, DemoDoorCogScript());
    const int cog = host->AddCog(u"door.cog");
    // The calls below take this value as the script's index, so a negative one has to end the test
    // here.
    ASSERT_GE(cog, 0);
    ASSERT_EQ(host->GetCogSymbolCount(cog), static_cast<int>(parse.symbols.size()));
    EXPECT_EQ(host->GetCogSymbolType(cog, 0), kHostCogSymbol_Surface);

    // The level's own instance names its symbols as the script declares them.
    ASSERT_FALSE(Level().cogs.empty());
    const RefCog& placed = Level().cogs.front();
    EXPECT_EQ(Utf16ToUtf8(Level().strings.Get(placed.script)), kDemoCogScriptName);
    // The loop indexes both lists by the same i, so their sizes must agree first. Order counts
    // too: symbol i of the placed instance must be symbol i of the script.
    ASSERT_EQ(placed.symbols.size(), parse.symbols.size());
    for (std::size_t i = 0; i < parse.symbols.size(); ++i) {
        EXPECT_EQ(placed.symbols[i].name, parse.symbols[i].name);
        EXPECT_EQ(placed.symbols[i].type, parse.symbols[i].type);
    }
}

TEST_F(DemoProjectTest, WritingAgainReplacesTheFilesWithTheSameBytes) {
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Both files are read before the second write, because it goes to the same folder and replaces
    // them.
    const std::string level = read(project.Path() / kDemoLevelFileName);
    const std::string colormap = read(project.Path() / "cmp" / kDemoColormapName);
    std::string error;
    ASSERT_TRUE(WriteDemoProject(project.Path(), &error)) << error;
    EXPECT_EQ(read(project.Path() / kDemoLevelFileName), level);
    EXPECT_EQ(read(project.Path() / "cmp" / kDemoColormapName), colormap);
}

TEST(DemoProjectWrite, FolderThatCannotBeMadeIsReported) {
    ScratchFolder scratch;
    const std::filesystem::path blocker = scratch.Path() / "file";
    // The unnamed stream is destroyed at the end of this statement, so the file is closed and
    // complete before WriteDemoProject meets it.
    std::ofstream(blocker) << "not a folder";
    std::string error;
    // A regular file already has this path, so no folder can be made there, and the error has to
    // name the path.
    EXPECT_FALSE(WriteDemoProject(blocker, &error));
    EXPECT_NE(error.find(blocker.string()), std::string::npos) << error;
    // Here the file stands where a parent folder is needed. The message must exist, but its
    // wording is left open.
    EXPECT_FALSE(WriteDemoProject(blocker / "inside", &error));
    EXPECT_FALSE(error.empty());
}

TEST(DemoProjectWrite, CreatesMissingParentFolders) {
    ScratchFolder scratch;
    // Two levels below the scratch folder, so making just the last one would not be enough.
    const std::filesystem::path dir = scratch.Path() / "a" / "b";
    std::string error;
    ASSERT_TRUE(WriteDemoProject(dir, &error)) << error;
    // Loading the level shows that the files were written too, not just the folders.
    EXPECT_TRUE(LoadLevelFile(dir / kDemoLevelFileName).ok);
}

} // namespace
