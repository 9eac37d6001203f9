// Vertex colours and material colours: the stored light made linear as the level's bake settings
// say, the palette colours as the bake reads them, the looks of translucent, sky and self-lit
// surfaces, and a level without light.
#include "tests/export/ExportFixture.h"
#include "tests/kernels/CaseName.h"

#include <algorithm>

namespace {

float3 Linear(const float3& c) {
    return {SrgbToLinear(c.x), SrgbToLinear(c.y), SrgbToLinear(c.z)};
}

// Scales bytes to 0..1 in float. The tests compare with a tolerance of zero, so a change in how
// this is computed can break them.
float3 PaletteUnit(int index) {
    const Rgb c = PaletteRgb(index);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
}

// Takes only the colour; the fourth factor is alpha, which the tests check on its own.
float3 BaseColor(const tinygltf::Material& material) {
    const std::vector<double>& f = material.pbrMetallicRoughness.baseColorFactor;
    return {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2])};
}

// The pointer is into the model's material list, so the model must outlive it. Gives null when no
// material has the name.
const tinygltf::Material* MaterialNamed(const tinygltf::Model& model, const std::string& name) {
    for (const tinygltf::Material& m : model.materials) {
        if (m.name == name) {
            return &m;
        }
    }
    return nullptr;
}

bool HasNote(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&part](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

// One row of bake settings and export option with the decoding expected from them. Light is
// decoded only when gamma correction is in force and the export is not as stored; the palette
// follows gamma correction alone.
struct ColorCase {
    const char* what;
    std::optional<int> gammaCorrect; // stored in the level; none: no settings stored
    bool asStored;                   // --srgb
    bool lightDecoded;               // COLOR_0 = linear(stored) rather than stored
    bool paletteDecoded;             // base colour = linear(palette) rather than palette

    friend void PrintTo(const ColorCase& c, std::ostream* out) { *out << c.what; }
};

const ColorCase kColorCases[] = {
    {"no settings stored: the bake's default gamma correction", std::nullopt, false, true, true},
    {"baked with gamma correction", 1, false, true, true},
    {"baked with gamma correction, exported as stored", 1, true, false, true},
    {"baked without gamma correction", 0, false, false, false},
    {"baked without gamma correction, exported as stored", 0, true, false, false},
};

class ExportColorTest : public ExportTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(ExportColorTest, VertexAndBaseColoursFollowTheBakeSettings) {
    const ColorCase& c = GetParam();
    const CornerLight stored = {0.9f, 0.6f, 0.3f, 0.02f};
    AddLitBox({0, 0, 0}, {4, 4, 3}, kRed, stored);
    Open();
    // Settings go into the open level, so this has to come after Open. Without them the export
    // must fall back on the defaults and say so in a note.
    if (c.gammaCorrect) {
        StoreSettings(*c.gammaCorrect, 35);
    }
    const ExportResult result = Export({.lightAsStored = c.asStored});
    ASSERT_TRUE(result.ok) << result.error;
    // Checks both directions: the note appears when no settings are stored and stays away when
    // they are.
    EXPECT_EQ(HasNote(result.notes, "defaults are assumed"), !c.gammaCorrect);
    EXPECT_TRUE(result.warnings.empty());
    const ReadBack back = ReadGltfFile(out);
    ASSERT_EQ(back.error, "");

    // Element 0 is the intensity, which is left out of the colour when the other three hold one;
    // here 0.9 must not show up anywhere in COLOR_0.
    const float3 rgb = {stored[1], stored[2], stored[3]};
    const float3 expectedLight = c.lightDecoded ? Linear(rgb) : rgb;
    // Six faces of four corners, two triangles each.
    ASSERT_EQ(back.triangles.size(), 12u);
    for (const ReadTriangle& t : back.triangles) {
        ASSERT_TRUE(t.colors.has_value());
        for (const float3& color : *t.colors) {
            // Zero tolerance asks for the very same floats, so the exporter must neither round nor
            // quantize the colours.
            EXPECT_TRUE(Near(color, expectedLight, 0.0f)) << Text(color);
        }
    }
    ASSERT_EQ(back.model.materials.size(), 1u);
    const tinygltf::Material& material = back.model.materials[0];
    EXPECT_EQ(material.name, MaterialName(kRed));
    const float3 palette = PaletteUnit(kRed);
    EXPECT_TRUE(Near(BaseColor(material), c.paletteDecoded ? Linear(palette) : palette, 0.0f))
        << Text(BaseColor(material));
    EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor[3], 1.0);
    EXPECT_EQ(material.alphaMode, "OPAQUE");
    EXPECT_EQ(material.extensions.count("KHR_materials_unlit"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Settings, ExportColorTest, ::testing::ValuesIn(kColorCases), CaseName());

// With red, green and blue all zero, the intensity 0.4 stands for all three channels. Gamma
// correction is off, so it arrives undecoded.
TEST_F(ExportTest, IntensityOnlyLightBecomesGrey) {
    AddLitBox({0, 0, 0}, {4, 4, 3}, kWhite, {0.4f, 0.0f, 0.0f, 0.0f});
    Open();
    StoreSettings(0, 35);
    const ReadBack back = ExportAndRead();
    ASSERT_FALSE(back.triangles.empty());
    EXPECT_TRUE(Near((*back.triangles[0].colors)[0], {0.4f, 0.4f, 0.4f}, 0.0f));
}

// COLOR_0 is held to 0..1, so 1.8, 0.5, -0.25 becomes 1, 0.5, 0, while _BAKED_LIGHT keeps all four
// stored values as they were.
TEST_F(ExportTest, LightAboveOneIsLimitedInColourAndKeptWholeBeside) {
    const CornerLight stored = {2.5f, 1.8f, 0.5f, -0.25f};
    AddLitBox({0, 0, 0}, {4, 4, 3}, kWhite, stored);
    Open();
    StoreSettings(0, 35);
    const ExportResult result = Export();
    ASSERT_TRUE(result.ok) << result.error;
    // Counted by corner, not by channel: each of the 24 corners has two channels out of range but
    // adds one.
    EXPECT_EQ(result.stats.clampedColors, 6 * 4);
    EXPECT_TRUE(HasNote(result.notes, "_BAKED_LIGHT")) << ::testing::PrintToString(result.notes);
    const ReadBack back = ReadGltfFile(out);
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.triangles.size(), 12u);
    for (const ReadTriangle& t : back.triangles) {
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(Near((*t.colors)[k], {1.0f, 0.5f, 0.0f}, 0.0f)) << Text((*t.colors)[k]);
            const float4& whole = t.stored[k];
            EXPECT_EQ((CornerLight{whole.x, whole.y, whole.z, whole.w}), stored);
        }
    }
}

// One box shows every look at once: sky ceiling, self-lit floor, one translucent wall and three
// plain white walls.
TEST_F(ExportTest, LooksOfTranslucentSkyAndSelfLitSurfaces) {
    const int room = AddLitBox({0, 0, 0}, {4, 4, 3}, kWhite, kFullLight);
    builder.SetSky(room, static_cast<int>(BoxFace::Ceiling));
    SetSurface(room, BoxFace::Floor, kGlow, kFullLight);
    SetSurface(room, BoxFace::XMin, kGlass, kFullLight);
    builder.Level().sectors[0].surfaces[static_cast<int>(BoxFace::XMin)].faceFlags =
        kHostFace_Translucent;
    Open();
    StoreSettings(1, 35);
    const ReadBack back = ExportAndRead();
    ASSERT_EQ(back.error, "");
    // Six surfaces give four materials, since the three white walls share one.
    ASSERT_EQ(back.model.materials.size(), 4u);

    const tinygltf::Material* sky = MaterialNamed(back.model, "sky");
    ASSERT_NE(sky, nullptr);
    // Sky has a fixed colour of its own instead of the white the box was built with, and it is
    // decoded too because gamma correction is on.
    EXPECT_TRUE(Near(BaseColor(*sky), Linear({135 / 255.0f, 194 / 255.0f, 242 / 255.0f}), 0.0f));
    EXPECT_EQ(sky->extensions.count("KHR_materials_unlit"), 1u);

    // The suffix keeps the translucent look apart from an opaque use of the same material, which
    // would need another alpha mode.
    const tinygltf::Material* glass =
        MaterialNamed(back.model, MaterialName(kGlass) + " (translucent)");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->alphaMode, "BLEND");
    EXPECT_FLOAT_EQ(static_cast<float>(glass->pbrMetallicRoughness.baseColorFactor[3]),
                    kRenderTranslucentAlpha);

    const tinygltf::Material* glow = MaterialNamed(back.model, MaterialName(kGlow));
    ASSERT_NE(glow, nullptr);
    const float3 selfLit = Linear(PaletteUnit(kGlow)); // the test colormap keeps it at row 0
    ASSERT_EQ(glow->emissiveFactor.size(), 3u);
    EXPECT_TRUE(Near({static_cast<float>(glow->emissiveFactor[0]),
                      static_cast<float>(glow->emissiveFactor[1]),
                      static_cast<float>(glow->emissiveFactor[2])},
                     selfLit, 0.0f));
    // The counterpart to the glowing floor: an ordinary material must give off nothing, even under
    // full light.
    const tinygltf::Material* white = MaterialNamed(back.model, MaterialName(kWhite));
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->emissiveFactor, (std::vector<double>{0.0, 0.0, 0.0}));
}

// An unlit level still exports successfully. Its vertices carry an explicit black COLOR_0 instead
// of lacking the attribute, and the warning is what tells the user why the result is dark.
TEST_F(ExportTest, LevelWithoutBakedLightExportsBlackWithAWarning) {
    AddLitBox({0, 0, 0}, {4, 4, 3}, kWhite, kNoLight);
    Open();
    const ExportResult result = Export();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(HasNote(result.warnings, "no baked light"))
        << ::testing::PrintToString(result.warnings);
    const ReadBack back = ReadGltfFile(out);
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.triangles.size(), 12u);
    for (const ReadTriangle& t : back.triangles) {
        ASSERT_TRUE(t.colors.has_value());
        for (const float3& color : *t.colors) {
            EXPECT_TRUE(Near(color, {0.0f, 0.0f, 0.0f}, 0.0f));
        }
    }
}

} // namespace
