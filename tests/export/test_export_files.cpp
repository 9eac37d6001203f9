// The files an export writes: binary, JSON with the buffer beside it or inside, and nothing at
// all when the output cannot be written.
#include "tests/export/ExportFixture.h"

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Everything in the folder, by name.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
    EXPECT_EQ(beside.model.buffers.at(0).uri, "my_level.bin");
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
    EXPECT_EQ(
        Listing(project.Path() / "out"),
        (std::vector<std::string>{"inside.GLTF", "level.glb", "my level.gltf", "my_level.bin"}));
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
    EXPECT_EQ(ReadText(project.Path() / "out" / "level.glb"), "old");
}

TEST(ExportOptionsCheck, OutputKindAndScale) {
    EXPECT_EQ(GltfFileKindFor("a.glb", false), GltfFileKind::Binary);
    EXPECT_EQ(GltfFileKindFor("a.GLB", true), GltfFileKind::Binary);
    EXPECT_EQ(GltfFileKindFor("a.gltf", false), GltfFileKind::Json);
    EXPECT_EQ(GltfFileKindFor("a.gltf", true), GltfFileKind::JsonEmbedded);
    EXPECT_EQ(GltfFileKindFor("a.obj", false), std::nullopt);
    EXPECT_EQ(GltfFileKindFor("glb", false), std::nullopt);
    EXPECT_NE(CheckExportOptions({}, "a.png"), "");
    for (const double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_NE(CheckExportOptions({.unitsPerMetre = bad}, "a.glb"), "") << bad;
    }
    EXPECT_EQ(CheckExportOptions({.unitsPerMetre = 0.01}, "a.glb"), "");
}

} // namespace
