// The colour of each pixel: stored corner light times the surface colour plus its self-lit
// colour, Gouraud-interpolated, then exposure, clamp and gamma.
#include "tests/render/RenderFixture.h"

#include <vector>

namespace {

using View = RenderOptions::View;

// A corner stores an intensity, then red, green and blue. One non-zero channel is enough for the
// colour to win: {0.7, 0, 0, 0.3} gives a pure blue of 0.3 and the 0.7 is ignored. With all three
// at zero the intensity is spread over the channels as grey. Nothing is clamped at this stage, so
// 2.5 comes through unchanged.
TEST(CornerLightColor, TakesRgbUnlessAllThreeAreZero) {
    struct Case {
        CornerLight light;
        float3 expected;
    };
    const std::vector<Case> cases = {
        {{0.7f, 0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
        {{0.7f, 0.0f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.3f}},
        {{0.7f, 0.0f, 0.0f, 0.0f}, {0.7f, 0.7f, 0.7f}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 2.5f, 0.0f, 0.0f}, {2.5f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const float3 got = CornerLightColor(c.light.data());
        // Exact comparison works because the values are picked from the corner, not computed.
        EXPECT_EQ(got.x, c.expected.x) << c.light[0] << " " << c.light[1];
        EXPECT_EQ(got.y, c.expected.y) << c.light[0] << " " << c.light[1];
        EXPECT_EQ(got.z, c.expected.z) << c.light[0] << " " << c.light[1];
    }
}

// Albedo is the palette colour of the index; the self-lit part is the colour of the entry that
// light row 0 maps it to. Row 0 sends red to entry 0, which is black, so red has no self-lit part,
// while kGlow maps to itself and has the same colour in both.
TEST(SurfaceTint, PaletteEntryAndItsLowestLightLevel) {
    const std::vector<std::uint8_t> file = TestColormapBytes();
    // Steps over the 64-byte header, so row 0 starts 768 bytes further on. The pointer looks into
    // `file`, which has to outlive the cases.
    const std::uint8_t* colormap = file.data() + 64; // palette, then the light-level rows
    struct Case {
        const std::uint8_t* colormap;
        bool hasMaterial;
        std::int32_t index;
        Rgb albedo; // bytes of the expected albedo
        Rgb selfLit;
    };
    const Rgb red = PaletteRgb(kRed);
    const Rgb glow = PaletteRgb(kGlow);
    const std::vector<Case> cases = {
        {nullptr, true, kRed, {-1, -1, -1}, {0, 0, 0}},   // grey without a colormap
        {colormap, false, kRed, {-1, -1, -1}, {0, 0, 0}}, // grey without a material
        {colormap, true, kRed, red, {0, 0, 0}},           {colormap, true, kGlow, glow, glow},
        {colormap, true, 300, {0, 0, 0}, {0, 0, 0}}, // out of range: entry 0
        {colormap, true, -5, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SurfaceTint tint = SurfaceTintFromColormap(c.colormap, c.hasMaterial, c.index);
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " material " << c.hasMaterial);
        // A red of -1 marks the cases that expect the fallback grey instead of a palette colour.
        if (c.albedo.r < 0) {
            EXPECT_EQ(tint.albedo.x, kNoColormapGrey);
            EXPECT_EQ(tint.albedo.y, kNoColormapGrey);
            EXPECT_EQ(tint.albedo.z, kNoColormapGrey);
        } else {
            EXPECT_FLOAT_EQ(tint.albedo.x, c.albedo.r / 255.0f);
            EXPECT_FLOAT_EQ(tint.albedo.y, c.albedo.g / 255.0f);
            EXPECT_FLOAT_EQ(tint.albedo.z, c.albedo.b / 255.0f);
        }
        EXPECT_FLOAT_EQ(tint.selfLit.x, c.selfLit.r / 255.0f);
        EXPECT_FLOAT_EQ(tint.selfLit.y, c.selfLit.g / 255.0f);
        EXPECT_FLOAT_EQ(tint.selfLit.z, c.selfLit.b / 255.0f);
    }
}

// One lit box seen from above: the floor's pixel for a table of lights, materials and tone
// settings.
TEST_F(RenderTest, FloorPixelIsLightTimesColourThenToned) {
    struct Case {
        const char* what;
        int material; // 0: none
        bool colormap;
        CornerLight light;
        float exposure;
        // Applied as a power of 1 / gamma: white at light 0.25 with gamma 2 becomes 0.5, and 0.5 *
        // 255 = 127.5 rounds to 128.
        float gamma;
        Rgb expected;
    };
    // Expected values follow (light * albedo + self-lit) * exposure, clamped to 255. Red at light
    // 0.25 and exposure 2 gives 200 * 0.25 * 2 = 100. The glow entry at half light gives 250 * 0.5
    // + 250 = 375, clamped to 255, and 120 * 0.5 + 120 = 180 in blue.
    const std::vector<Case> cases = {
        {"full light", kRed, true, kFullLight, 1.0f, 1.0f, {200, 60, 40}},
        {"half light", kRed, true, {0.5f, 0.5f, 0.5f, 0.5f}, 1.0f, 1.0f, {100, 30, 20}},
        {"coloured light", kRed, true, {0.0f, 1.0f, 0.5f, 0.0f}, 1.0f, 1.0f, {200, 30, 0}},
        {"intensity only", kRed, true, {0.25f, 0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, {50, 15, 10}},
        {"no light", kRed, true, kNoLight, 1.0f, 1.0f, {0, 0, 0}},
        {"exposure", kRed, true, {0.25f, 0.25f, 0.25f, 0.25f}, 2.0f, 1.0f, {100, 30, 20}},
        {"clamped", kRed, true, {2.0f, 2.0f, 2.0f, 2.0f}, 1.0f, 1.0f, {255, 120, 80}},
        {"gamma", kWhite, true, {0.25f, 0.25f, 0.25f, 0.25f}, 1.0f, 2.0f, {128, 128, 128}},
        {"self-lit in the dark", kGlow, true, kNoLight, 1.0f, 1.0f, {250, 220, 120}},
        {"self-lit and lit", kGlow, true, {0.5f, 0.5f, 0.5f, 0.5f}, 1.0f, 1.0f, {255, 255, 180}},
        {"no colormap", kRed, false, kFullLight, 1.0f, 1.0f, {128, 128, 128}},
        {"no material", 0, true, kFullLight, 1.0f, 1.0f, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        builder.SetStyle({.material = c.material != 0 ? MaterialName(c.material) : std::string()});
        const int box = builder.AddBox({0, 0, 0}, {4, 4, 2});
        if (c.colormap) {
            builder.SetColormap(box, kTestColormap);
        }
        // Lighting the floor is enough, since the top view leaves ceilings out.
        builder.SetSurfaceLight(box, static_cast<int>(BoxFace::Floor), c.light);
        Open();
        // Filled in by hand because the fixture's Render has no parameters for exposure and gamma.
        RenderOptions options;
        options.view = View::Top;
        options.width = 120;
        options.height = 90;
        options.exposure = c.exposure;
        options.gamma = c.gamma;
        const Image image = RenderLevel(host, options);
        // PixelOf below reads (0, 0) with no range check of its own here, so an empty picture must
        // end the test first.
        ASSERT_FALSE(image.Empty());
        EXPECT_EQ(PixelAt(image, View::Top, {2.0f, 2.0f, 0.0f}), c.expected);
        // The background keeps its stored colour under every exposure and gamma in the table.
        EXPECT_EQ(PixelOf(image, 0, 0), ToRgb(kRenderBackgroundRgb));
    }
}

TEST_F(RenderTest, LitRoomShowsItsColourAndTheUnlitRoomBesideItIsDark) {
    // Both rooms share one material, so a difference between their floors can come only from the
    // stored light.
    const int lit = AddLitBox({0, 0, 0}, {4, 4, 2}, kRed, kFullLight);
    const int dark = AddLitBox({4, 0, 0}, {8, 4, 2}, kRed, kNoLight);
    ASSERT_TRUE(builder.AddOpenWall(lit, dark).Ok());
    Open();
    const Image image = Render(View::Top);
    // Points near both side walls and in the middle show that the light is even across each floor
    // and does not spill through the open wall.
    for (const float y : {0.5f, 2.0f, 3.5f}) {
        EXPECT_EQ(PixelAt(image, View::Top, {2.0f, y, 0.0f}), PaletteRgb(kRed)) << y;
        EXPECT_EQ(PixelAt(image, View::Top, {6.0f, y, 0.0f}), (Rgb{0, 0, 0})) << y;
    }
}

TEST_F(RenderTest, LightIsInterpolatedBetweenCorners) {
    const int box = AddLitBox({0, 0, 0}, {4, 4, 2}, kWhite, kNoLight);
    // Corners at x = 0 fully lit, corners at x = 4 dark: the light falls off linearly in x.
    RefSector& sector = builder.Level().sectors[static_cast<std::size_t>(box)];
    // A reference into the builder's level, so the corner lights must be changed before Open moves
    // that level away.
    RefSurface& floor = sector.surfaces[static_cast<std::size_t>(BoxFace::Floor)];
    for (std::size_t k = 0; k < floor.corners.size(); ++k) {
        // Corners are indices into the sector's vertices, and `light` runs parallel to `corners`,
        // so k serves both. The exact test against 0.0 works because the box was given
        // whole-number bounds.
        const double x = sector.vertices[static_cast<std::size_t>(floor.corners[k])].x;
        floor.light[k] = x == 0.0 ? kFullLight : kNoLight;
    }
    Open();
    const Image image = Render(View::Top, 400, 300);
    // Each level is 255 * (1 - x / 4): x = 1 gives 191.25, so 191, and x = 3 gives 63.75, so 64.
    for (const auto& [x, level] : std::vector<std::pair<float, int>>{
             {0.5f, 223}, {1.0f, 191}, {2.0f, 128}, {3.0f, 64}, {3.5f, 32}}) {
        for (const float y : {0.5f, 2.0f, 3.5f}) {
            const Rgb pixel = PixelAt(image, View::Top, {x, y, 0.0f});
            // The tolerance covers the distance between the sampled point and the centre of the
            // pixel it falls in.
            EXPECT_NEAR(pixel.r, level, 2) << x << ", " << y;
            EXPECT_EQ(pixel.r, pixel.g);
            EXPECT_EQ(pixel.r, pixel.b);
        }
    }
}

} // namespace
