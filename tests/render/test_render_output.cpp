// The picture as a file: PNG bytes, repeatability, and the refusals.
#include "applib/render/PngEncode.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/MockHost.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <stb/stb_image.h>
#include <string>
#include <vector>

namespace {

using View = RenderOptions::View;

// A file that cannot be opened gives an empty vector, which the callers' size and content checks
// then catch.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG stores numbers with the most significant byte first: 0, 0, 1, 77 reads as 256 + 77 = 333.
// The caller must make sure that `at` + 3 is inside the vector.
std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// Whether a staging file of `name` (or the fixed-name one an older writer used) is left in the
// folder.
bool StagingLeft(const std::filesystem::path& folder, const std::string& name) {
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder)) {
        const std::string found = entry.path().filename().string();
        // rfind with position 0 is a prefix test, so for "out.png" any name that starts with
        // ".out.png.tmp-" counts, whatever its ending.
        if (found.rfind("." + name + ".tmp-", 0) == 0 || found == name + ".partial") {
            return true;
        }
    }
    return false;
}

// BuildSampleLevel ends with Open, so further edits to the level have to go through `host`, not
// `builder`.
class RenderOutputTest : public RenderTest {
protected:
    // Two rooms with a translucent window, a sky wall and a light gradient.
    void BuildSampleLevel() {
        // One room stores a light colour and the other an intensity alone, so both ways of reading
        // a corner are used.
        const int a = AddLitBox({0, 0, 0}, {4, 4, 3}, kRed, {0.6f, 0.9f, 0.5f, 0.2f});
        const int b = AddLitBox({4, 0, 0}, {8, 5, 3}, kGreen, {0.3f, 0.0f, 0.0f, 0.0f});
        builder.SetSky(b, static_cast<int>(BoxFace::YMax), false);
        const Opening window = builder.AddDoorway(
            a, b, 1.0, 1.0, 3.0, 2.0,
            {.adjoinFlags = 0x1, .geometryMode = 4, .material = MaterialName(kGlass)});
        // On failure this leaves the helper before Open, and the host is not given the level.
        ASSERT_TRUE(window.Ok());
        // Face flag 0x2 makes the window translucent. Room `a` was added first, so it is sector 0.
        builder.Level().sectors[0].surfaces[static_cast<std::size_t>(window.surfaceA)].faceFlags =
            0x2;
        builder.SetSurfaceLight(a, static_cast<int>(BoxFace::Floor), {0.1f, 0.0f, 0.0f, 0.0f});
        // Written after the whole-surface lights, which would overwrite it. One corner that
        // differs from its neighbours is what makes the gradient.
        builder.Level().sectors[0].surfaces[0].light[0] = {1.0f, 1.0f, 0.8f, 0.6f};
        Open();
    }
};

TEST_F(RenderOutputTest, SameLevelGivesTheSameBytesEveryTime) {
    BuildSampleLevel();
    for (const View view : {View::Iso, View::Top}) {
        const Image first = Render(view, 640, 400);
        const Image second = Render(view, 640, 400);
        ASSERT_FALSE(first.Empty());
        // Pixels are compared before the encoded bytes, so a failure shows whether drawing or
        // encoding differs.
        EXPECT_EQ(first.rgb, second.rgb);
        EXPECT_EQ(EncodePng(first), EncodePng(second));
    }
    // A host holding a copy of the level draws the same picture.
    RefHost other(host.Level(), project.Path());
    RenderOptions options;
    EXPECT_EQ(RenderLevel(other, options).rgb, RenderLevel(host, options).rgb);
}

TEST_F(RenderOutputTest, WritesAnRgbPngOfTheRenderedPicture) {
    BuildSampleLevel();
    RenderOptions options;
    // Unequal sides would expose swapped dimensions, and 333 needs two bytes in the header. A row
    // is 999 bytes, not a multiple of 4, so any row padding would show up as well.
    options.width = 333;
    options.height = 111;
    const std::filesystem::path file = project.Path() / "out.png";
    std::string error;
    ASSERT_TRUE(RenderLevelToPng(host, options, file, &error)) << error;

    const std::vector<std::uint8_t> bytes = ReadFile(file);
    // The 8-byte signature plus the 25-byte IHDR chunk: 4 for the length, 4 for the type, 13 of
    // data and 4 of checksum. The fixed offsets read below all lie inside these 33 bytes.
    ASSERT_GE(bytes.size(), 33u);
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
    // The chunk type follows the signature and the 4-byte length, at 8 + 4 = 12. The data starts
    // at 16 with width and height.
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian32(bytes, 16), 333u);
    EXPECT_EQ(BigEndian32(bytes, 20), 111u);
    EXPECT_EQ(bytes[24], 8); // bits per channel
    EXPECT_EQ(bytes[25], 2); // RGB

    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 0 asks for the channel count stored in the file, so an alpha channel would be
    // reported and not silently dropped.
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                             &height, &channels, 0);
    ASSERT_NE(decoded, nullptr);
    // Copied so that the decoder's buffer can be freed before any check.
    const std::vector<std::uint8_t> pixels(decoded, decoded + width * height * channels);
    stbi_image_free(decoded);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(pixels, RenderLevel(host, options).rgb);
    EXPECT_FALSE(StagingLeft(project.Path(), "out.png"));
}

TEST(RenderOptionsCheck, RefusesSizesAndToneSettingsItCannotDraw) {
    struct Case {
        int width;
        int height;
        float exposure;
        float gamma;
        bool ok;
    };
    // NaN compares false with everything, so a plain "less than zero" test would let it through;
    // it needs its own cases.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each side may run from 1 to 16384: both ends pass, while 0, -1 and 16385 are refused.
    // Exposure may be zero but not negative, NaN or infinite. Gamma of zero or NaN is refused.
    const std::vector<Case> cases = {
        {1280, 800, 1.0f, 1.0f, true},   {1, 1, 0.0f, 0.5f, true},
        {16384, 1, 1.0f, 1.0f, true},    {0, 800, 1.0f, 1.0f, false},
        {1280, -1, 1.0f, 1.0f, false},   {16385, 800, 1.0f, 1.0f, false},
        {1280, 800, -1.0f, 1.0f, false}, {1280, 800, nan, 1.0f, false},
        {1280, 800, inf, 1.0f, false},   {1280, 800, 1.0f, 0.0f, false},
        {1280, 800, 1.0f, nan, false},
    };
    for (const Case& c : cases) {
        RenderOptions options;
        options.width = c.width;
        options.height = c.height;
        options.exposure = c.exposure;
        options.gamma = c.gamma;
        // The check returns a message, and an empty one means the options are accepted.
        EXPECT_EQ(CheckRenderOptions(options).empty(), c.ok)
            << c.width << "x" << c.height << " exposure " << c.exposure << " gamma " << c.gamma;
    }
}

TEST_F(RenderOutputTest, RefusedRenderLeavesTheOldFileAlone) {
    BuildSampleLevel();
    const std::filesystem::path file = project.Path() / "keep.png";
    // Three bytes that no PNG could consist of, so any write to the file would be noticed.
    Write("keep.png", {1, 2, 3});
    RenderOptions options;
    options.width = 0;
    std::string error;
    EXPECT_FALSE(RenderLevelToPng(host, options, file, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(file), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(RenderLevel(host, options).Empty());
}

TEST_F(RenderOutputTest, UnwritablePathIsReported) {
    BuildSampleLevel();
    std::string error;
    EXPECT_FALSE(
        RenderLevelToPng(host, RenderOptions{}, project.Path() / "missing" / "out.png", &error));
    EXPECT_FALSE(error.empty());
    // A folder in the way of the file.
    std::filesystem::create_directory(project.Path() / "taken.png");
    // Cleared so that the next check cannot pass on the message left by the first failure.
    error.clear();
    EXPECT_FALSE(RenderLevelToPng(host, RenderOptions{}, project.Path() / "taken.png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(project.Path() / "taken.png"));
    EXPECT_FALSE(StagingLeft(project.Path(), "taken.png"));
}

TEST(RenderWithoutLevel, HostWithoutALevelGivesNoPicture) {
    ::testing::NiceMock<MockHostEditor> host(nullptr);
    // No level gives an empty picture, unlike a level without sectors, which gives a full-size one
    // in the background colour.
    EXPECT_TRUE(RenderLevel(host, RenderOptions{}).Empty());
    std::string error;
    // The path is relative, so a stray file would land in the working directory; the last check
    // looks there.
    EXPECT_FALSE(RenderLevelToPng(host, RenderOptions{}, "unused.png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists("unused.png"));
}

TEST(RenderEmptyLevel, LevelWithoutSectorsIsAllBackground) {
    RefHost host;
    RenderOptions options;
    options.width = 64;
    options.height = 48;
    const Image image = RenderLevel(host, options);
    // The loops take their bounds from the image, so with a wrong size they could pass without
    // looking at every pixel.
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 48);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            ASSERT_EQ(PixelOf(image, x, y), ToRgb(kRenderBackgroundRgb)) << x << ", " << y;
        }
    }
}

TEST_F(RenderOutputTest, SurfacesTheHostFailsToGiveAreLeftOut) {
    AddLitBox({0, 0, 0}, {4, 4, 3}, kRed, kFullLight);
    Open();
    // Failures are keyed by sector and surface; the box is the first one added, so it is sector 0.
    host.Failures().getSurface.insert({0, static_cast<int>(BoxFace::Floor)});
    host.Failures().getSurfaceNormal.insert({0, static_cast<int>(BoxFace::YMax)});
    const Image image = Render(View::Iso);
    // The YMax wall lost only its normal, yet it is left out and the background shows in its
    // place.
    EXPECT_EQ(PixelAt(image, View::Iso, {2.0f, 4.0f, 1.5f}), ToRgb(kRenderBackgroundRgb));
    // A neighbouring wall is still drawn, so one failed surface does not take the whole sector
    // with it.
    EXPECT_EQ(PixelAt(image, View::Iso, {4.0f, 2.0f, 1.5f}), PaletteRgb(kRed));
}

} // namespace
