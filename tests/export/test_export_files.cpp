// The files an export writes: binary, JSON with the buffer beside it or inside, and nothing at
// all when the output cannot be written.
#include "refhost/files/AtomicFile.h"
#include "tests/export/ExportFixture.h"
#include "tests/support/FileBytes.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Everything in the folder, by name.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The one buffer file in `folder` whose name starts with `stem` and a dot; empty if none or
// more than one.
std::string BinBeside(const std::string& stem, const fs::path& folder) {
    std::string found;
    int count = 0;
    for (const std::string& name : Listing(folder)) {
        if (name.rfind(stem + ".", 0) == 0 && name.size() == stem.size() + 1 + 16 + 4 &&
            name.compare(name.size() - 4, 4, ".bin") == 0) {
            found = name;
            ++count;
        }
    }
    return count == 1 ? found : std::string();
}

class ExportFileTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        AddLitBox({0, 0, 0}, {4, 4, 3}, kWhite, {0.5f, 0.5f, 0.5f, 0.5f});
        Open();
        fs::create_directory(project.Path() / "out");
    }
};

TEST_F(ExportFileTest, EveryFormatHoldsTheSameTriangles) {
    const ReadBack glb = ExportAndRead({}, "out/level.glb");
    ASSERT_EQ(glb.triangles.size(), 12u);

    const ReadBack beside = ExportAndRead({}, "out/my level.gltf");
    // Named after the .gltf as it is (the space percent-encoded in the URI) and its content.
    const std::string bin = BinBeside("my level", project.Path() / "out");
    EXPECT_EQ(beside.model.buffers.at(0).uri, PercentEncodeUri(bin));
    EXPECT_EQ(beside.model.buffers.at(0).uri.rfind("my%20level.", 0), 0u);
    const ReadBack embedded = ExportAndRead({.embedBuffer = true}, "out/inside.GLTF");
    EXPECT_EQ(embedded.model.buffers.at(0).uri.rfind("data:application/octet-stream;base64,", 0),
              0u);

    for (const ReadBack* other : {&beside, &embedded}) {
        ASSERT_EQ(other->triangles.size(), glb.triangles.size());
        for (std::size_t i = 0; i < glb.triangles.size(); ++i) {
            EXPECT_EQ(other->triangles[i].surface, glb.triangles[i].surface);
            EXPECT_TRUE(Near(other->triangles[i].positions[2], glb.triangles[i].positions[2], 0));
        }
    }
    EXPECT_EQ(Listing(project.Path() / "out"),
              (std::vector<std::string>{"inside.GLTF", "level.glb", bin, "my level.gltf"}));
}

TEST_F(ExportFileTest, UnwritableOutputFailsAndLeavesNothing) {
    // A folder that does not exist, and a folder in the file's place.
    fs::create_directory(project.Path() / "out" / "taken.glb");
    fs::create_directory(project.Path() / "out" / "taken.gltf");
    for (const char* name :
         {"missing/level.glb", "missing/level.gltf", "out/taken.glb", "out/taken.gltf"}) {
        SCOPED_TRACE(name);
        const ExportResult result = Export({}, name);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error, "");
        EXPECT_EQ(Listing(project.Path() / "out"),
                  (std::vector<std::string>{"taken.glb", "taken.gltf"}));
        EXPECT_FALSE(fs::exists(project.Path() / "missing"));
    }
}

TEST_F(ExportFileTest, FailedExportKeepsTheOldFile) {
    std::ofstream(project.Path() / "out" / "level.glb") << "old";
    const ExportResult result = Export({.unitsPerMetre = 0.0}, "out/level.glb");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("scale"), std::string::npos) << result.error;
    EXPECT_EQ(ReadBytes(project.Path() / "out" / "level.glb"), "old");
}

TEST_F(ExportFileTest, NamesThatCleanUpAlikeKeepBuffersOfTheirOwn) {
    // Once, two names that differ only in a character a URI cannot hold shared one buffer file;
    // a second export to one of them then broke the first.
    ExportAndRead({}, "out/a b.gltf");
    ExportAndRead({.smoothNormals = true, .lightAsStored = true}, "out/a_b.gltf");
    const std::string spaced = BinBeside("a b", project.Path() / "out");
    const std::string underscored = BinBeside("a_b", project.Path() / "out");
    ASSERT_NE(spaced, "");
    ASSERT_NE(underscored, "");
    EXPECT_EQ(ExportAndRead({}, "out/a b.gltf").triangles.size(), 12u);
}

TEST_F(ExportFileTest, ANewExportReplacesThePairAndRemovesItsOldBuffer) {
    const fs::path folder = project.Path() / "out";
    ExportAndRead({}, "out/level.gltf");
    const std::string first = BinBeside("level", folder);
    ASSERT_NE(first, "");
    // Other contents: another buffer name; the old buffer goes once the new .gltf is in place.
    const ReadBack second = ExportAndRead({.unitsPerMetre = 2.0}, "out/level.gltf");
    const std::string now = BinBeside("level", folder);
    ASSERT_NE(now, "");
    EXPECT_NE(now, first);
    EXPECT_EQ(second.model.buffers.at(0).uri, PercentEncodeUri(now));
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{now, "level.gltf"}));
    // A buffer file the export did not make is never removed, even one named like the .gltf.
    std::ofstream(folder / "level.bin") << "someone else's";
    ExportAndRead({}, "out/level.gltf");
    EXPECT_EQ(ReadBytes(folder / "level.bin"), "someone else's");
}

// Through a link in the same folder the .gltf is written where the link leads, its buffer beside
// both names; the link stays a link. A link to another folder would part the pair for one of
// the names (a reader looks for the buffer beside the name it opened): refused, nothing written.
TEST_F(ExportFileTest, AGltfThroughALinkKeepsItsBufferBesideBothNames) {
    const fs::path folder = project.Path() / "out";
    fs::create_symlink("real.gltf", folder / "level.gltf");
    EXPECT_EQ(ExportAndRead({}, "out/level.gltf").triangles.size(), 12u);
    EXPECT_TRUE(fs::is_symlink(folder / "level.gltf"));
    const std::string bin = BinBeside("real", folder);
    ASSERT_NE(bin, "");
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"level.gltf", bin, "real.gltf"}));

    const fs::path store = project.Path() / "store";
    fs::create_directory(store);
    fs::create_symlink("../store/away.gltf", folder / "away.gltf");
    const ExportResult result = Export({}, "out/away.gltf");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("it is a link to another folder"), std::string::npos)
        << result.error;
    EXPECT_TRUE(Listing(store).empty());
    EXPECT_EQ(Listing(folder),
              (std::vector<std::string>{"away.gltf", "level.gltf", bin, "real.gltf"}));
}

TEST_F(ExportFileTest, AKillBetweenTheBufferAndTheGltfLeavesTheOldPairWhole) {
    const fs::path folder = project.Path() / "out";
    ExportAndRead({}, "out/level.gltf");
    const std::string oldJson = ReadBytes(folder / "level.gltf");
    const std::string oldBin = BinBeside("level", folder);
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        if (child == 0) {
            SetAfterRenameHookForTesting([signal](std::size_t renamed) {
                if (renamed == 1) {
                    ::raise(signal); // after the buffer is in place, before the .gltf is
                }
            });
            Export({.unitsPerMetre = 3.0}, "out/level.gltf");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        // The old .gltf is there, whole, and the buffer it names is its own.
        EXPECT_EQ(ReadBytes(folder / "level.gltf"), oldJson);
        const ReadBack back = ReadGltfFile(folder / "level.gltf");
        EXPECT_EQ(back.error, "");
        EXPECT_EQ(back.triangles.size(), 12u);
        EXPECT_TRUE(fs::exists(folder / oldBin));
    }
}

TEST(ExportOptionsCheck, OutputKindAndScale) {
    EXPECT_EQ(GltfFileKindFor("a.glb", false), GltfFileKind::Binary);
    EXPECT_EQ(GltfFileKindFor("a.GLB", true), GltfFileKind::Binary);
    EXPECT_EQ(GltfFileKindFor("a.gltf", false), GltfFileKind::Json);
    EXPECT_EQ(GltfFileKindFor("a.gltf", true), GltfFileKind::JsonEmbedded);
    EXPECT_EQ(GltfFileKindFor("a.obj", false), std::nullopt);
    EXPECT_EQ(GltfFileKindFor("glb", false), std::nullopt);
    EXPECT_NE(CheckExportOptions({}, "a.png"), "");
    for (const double bad : {0.0, -1.0, std::nan(""), HUGE_VAL, 1e-300, 1e39}) {
        EXPECT_NE(CheckExportOptions({.unitsPerMetre = bad}, "a.glb"), "") << bad;
    }
    EXPECT_EQ(CheckExportOptions({.unitsPerMetre = 0.01}, "a.glb"), "");
}

} // namespace
