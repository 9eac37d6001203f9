// The export's options: axes and scale, smoothed normals, lights.
#include "tests/export/ExportFixture.h"
#include "tests/kernels/CaseName.h"

#include <algorithm>
#include <cmath>

namespace {

// `at` throws on a vector that is too short, so a missing glTF property fails the test instead of
// being read past its end. A quaternion may be passed as well: its first three values are taken.
float3 Vec3Of(const std::vector<double>& v) {
    return {static_cast<float>(v.at(0)), static_cast<float>(v.at(1)), static_cast<float>(v.at(2))};
}

// Rotates v by the unit quaternion q = (x, y, z, w).
float3 Rotate(const std::vector<double>& q, const float3& v) {
    // Expanded form of q * v * conjugate(q), which needs no matrix. With s = 0.7071, q = (-s, 0,
    // 0, s) and v = (0, 0, -1), the first two terms vanish and 2 * s * cross(u, v) leaves (0, -1,
    // 0). A q that is not of unit length would scale the result by its squared length.
    const float3 u = Vec3Of(q);
    const float w = static_cast<float>(q.at(3));
    return 2.0f * dot(u, v) * u + (w * w - dot(u, u)) * v + 2.0f * w * cross(u, v);
}

TEST_F(ExportTest, ZUpLevelUnitsBecomeYUpMetres) {
    AddLitBox({1, 2, 3}, {5, 8, 6}, kWhite, kFullLight);
    Open();
    for (const double scale : {1.0, 4.0}) {
        SCOPED_TRACE(scale);
        const ReadBack back = ExportAndRead({.unitsPerMetre = scale});
        ASSERT_EQ(back.error, "");
        const tinygltf::Primitive& primitive = back.model.meshes.at(0).primitives.at(0);
        const tinygltf::Accessor& positions =
            back.model.accessors.at(static_cast<std::size_t>(primitive.attributes.at("POSITION")));
        // x stays, level z is glTF y, level y is glTF -z.
        const float s = static_cast<float>(scale);
        // Negating an axis swaps its ends: level y from 2 to 8 becomes glTF z from -8 to -2, so
        // the minimum comes from the largest y. At scale 4 the x range 1 to 5 becomes 0.25 to
        // 1.25, as positions are divided by the units per metre.
        EXPECT_TRUE(Near(Vec3Of(positions.minValues), float3{1, 3, -8} / s, 1e-6f));
        EXPECT_TRUE(Near(Vec3Of(positions.maxValues), float3{5, 6, -2} / s, 1e-6f));
        // The floor faces up into the room: +y in glTF.
        for (const ReadTriangle& t : back.triangles) {
            if (t.surface == static_cast<int>(BoxFace::Floor)) {
                EXPECT_TRUE(Near(t.normals[0], {0.0f, 1.0f, 0.0f}, 1e-6f));
            }
        }
        EXPECT_EQ(back.model.asset.extras.Get("unitsPerMetre").GetNumberAsDouble(), scale);
    }
}

struct SmoothCase {
    const char* what;
    int angle;
    bool smoothed; // the box's corners meet at right angles: smoothed only above 90 degrees

    friend void PrintTo(const SmoothCase& c, std::ostream* out) { *out << c.what; }
};

class ExportSmoothTest : public ExportTest, public ::testing::WithParamInterface<SmoothCase> {};

// The options only turn smoothing on; the angle comes from the settings stored for the level, so
// StoreSettings has to run before Export.
TEST_P(ExportSmoothTest, CornerNormalsAddTheSurfacesWithinTheLevelsAngle) {
    const SmoothCase& c = GetParam();
    AddLitBox({0, 0, 0}, {4, 4, 3}, kWhite, kFullLight);
    Open();
    StoreSettings(1, c.angle);
    const ExportResult result = Export({.smoothNormals = true});
    ASSERT_TRUE(result.ok) << result.error;
    const ReadBack back = ReadGltfFile(out);
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.triangles.size(), 12u);
    for (const ReadTriangle& t : back.triangles) {
        for (std::size_t k = 0; k < 3; ++k) {
            // Every corner of a box is shared by three faces whose inward normals point from
            // the corner into the box.
            const float3 p = CornerPosition(t.sector, t.surface, t.corners[k]);
            // The box starts at the origin, so a coordinate of 0 lies on the low side, where
            // inward is +1, and any other on the high side, where it is -1. Corner (4, 0, 3) gives
            // (-1, 1, -1), which normalises to components of about 0.577. Unsmoothed corners keep
            // the normal of their own surface.
            const float3 inward = {p.x == 0.0f ? 1.0f : -1.0f, p.y == 0.0f ? 1.0f : -1.0f,
                                   p.z == 0.0f ? 1.0f : -1.0f};
            const float3 expected = c.smoothed ? normalize(ToGltfAxes(inward))
                                               : ToGltfAxes(SurfaceNormal(t.sector, t.surface));
            EXPECT_TRUE(Near(t.normals[k], expected, 1e-4f))
                << Text(t.normals[k]) << " at " << Text(p);
            EXPECT_NEAR(length(t.normals[k]), 1.0f, 1e-6f);
        }
    }
}

// Neighbouring box normals are 90 degrees apart: 100 joins them, while 35 and 0 leave each face
// flat.
INSTANTIATE_TEST_SUITE_P(Angles, ExportSmoothTest,
                         ::testing::Values(SmoothCase{"Wide", 100, true},
                                           SmoothCase{"BakeDefault", 35, false},
                                           SmoothCase{"Off", 0, false}),
                         CaseName());

// The first node of that name, or null, which the tests also use to show that a light was left
// out. The pointer leads into `model` and must not outlive it.
const tinygltf::Node* NodeNamed(const tinygltf::Model& model, const std::string& name) {
    for (const tinygltf::Node& node : model.nodes) {
        if (node.name == name) {
            return &node;
        }
    }
    return nullptr;
}

TEST_F(ExportTest, PointLightsAndTheSunBecomeGltfLights) {
    AddLitBox({0, 0, 0}, {40, 40, 20}, kWhite, kFullLight);
    builder.AddLight({.position = {4, 8, 2},
                      .color = {1.0f, 0.5f, 0.25f},
                      .intensity = 3.0,
                      .range = 20.0,
                      .colorScale = 2.0f});                                 // light 0
    builder.AddLight({.position = {5, 5, 5}, .range = 0.0});                // 1: lights nothing
    builder.AddLight({.position = {0, 0, 15}, .flags = 0x2});               // 2: sun
    builder.AddLight({.position = {0, 0, 5}, .flags = 0x8});                // 3: its anchor
    builder.AddLight({.position = {1, 1, 1}, .range = 5.0, .flags = 0x4});  // 4: sky
    builder.AddLight({.position = {1, 1, 1}, .range = 5.0, .flags = 0x20}); // 5: ambient
    Open();
    StoreSettings(0, 35);
    const ExportResult result = Export({.unitsPerMetre = 2.0, .lights = true});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.stats.lights, 2); // light 0 and the sun; 1 and the anchor have no range
    // The two lights in the note are light 1 and the anchor. The sun sets no range either, yet it
    // is exported and not counted here.
    EXPECT_NE(result.notes.end(),
              std::find_if(result.notes.begin(), result.notes.end(), [](const std::string& n) {
                  return n.find("2 point light(s) with a range of 0") != std::string::npos;
              }));
    const ReadBack back = ReadGltfFile(out);
    ASSERT_EQ(back.error, "");
    EXPECT_NE(std::find(back.model.extensionsUsed.begin(), back.model.extensionsUsed.end(),
                        "KHR_lights_punctual"),
              back.model.extensionsUsed.end());
    ASSERT_EQ(back.model.lights.size(), 2u);

    const tinygltf::Node* point = NodeNamed(back.model, "light 0");
    ASSERT_NE(point, nullptr);
    // Level (4, 8, 2) turns to glTF (4, 2, -8), and at 2 units per metre to (2, 1, -4).
    EXPECT_TRUE(Near(Vec3Of(point->translation), float3{4, 2, -8} / 2.0f, 1e-6f));
    // The node holds an index into the file's own light list, which has only the exported lights.
    // It need not equal the level's light number, which is in the node's name and extras.
    const int pointLight =
        point->extensions.at("KHR_lights_punctual").Get("light").GetNumberAsInt();
    const tinygltf::Light& light = back.model.lights.at(static_cast<std::size_t>(pointLight));
    EXPECT_EQ(light.type, "point");
    // Colour (1, 0.5, 0.25) scaled by 2 passes 1: the factor 2 moves into the intensity.
    EXPECT_TRUE(Near(Vec3Of(light.color), {1.0f, 0.5f, 0.25f}, 1e-6f)) << Text(Vec3Of(light.color));
    // Intensity is 3 * 2 = 6 and is not changed by the scale; the range is a length, so 20 level
    // units become 10 metres.
    EXPECT_DOUBLE_EQ(light.intensity, 6.0);
    EXPECT_DOUBLE_EQ(light.range, 10.0);
    EXPECT_EQ(point->extras.Get("light").GetNumberAsInt(), 0);

    // Lights 4 and 5 have a range of 5, so it is their flags that keep them out, unlike 1 and 3.
    for (const char* left : {"light 1", "light 3", "light 4", "light 5"}) {
        EXPECT_EQ(NodeNamed(back.model, left), nullptr) << left;
    }

    const tinygltf::Node* sun = NodeNamed(back.model, "sun 2");
    ASSERT_NE(sun, nullptr);
    const tinygltf::Light& sunLight = back.model.lights.at(static_cast<std::size_t>(
        sun->extensions.at("KHR_lights_punctual").Get("light").GetNumberAsInt()));
    // A glTF directional light shines along its node's local -z, so rotating (0, 0, -1) by the
    // node's rotation gives the direction of the light.
    EXPECT_EQ(sunLight.type, "directional");
    // From the anchor up to the sun is level +z; the sunlight shines down, glTF -y.
    EXPECT_TRUE(Near(Rotate(sun->rotation, {0.0f, 0.0f, -1.0f}), {0.0f, -1.0f, 0.0f}, 1e-6f));
}

TEST_F(ExportTest, SlantedSunShinesAwayFromIt) {
    AddLitBox({0, 0, 0}, {4, 4, 3}, kWhite, kFullLight);
    builder.AddLight({.position = {10, 0, 10}, .flags = 0x2}); // no anchor: seen from the origin
    Open();
    const ReadBack back = ExportAndRead({.lights = true});
    const tinygltf::Node* sun = NodeNamed(back.model, "sun 0");
    ASSERT_NE(sun, nullptr);
    // The sun stands at (10, 0, 10), so its light travels along level (-1, 0, -1), which is glTF
    // (-1, -1, 0) before normalising.
    const float3 shine = normalize(ToGltfAxes({-1.0f, 0.0f, -1.0f}));
    EXPECT_TRUE(Near(Rotate(sun->rotation, {0.0f, 0.0f, -1.0f}), shine, 1e-6f));
}

} // namespace
