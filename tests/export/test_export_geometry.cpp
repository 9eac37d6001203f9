// What the export makes of small levels: how many triangles, which way they face, which corner
// each triangle vertex comes from and the light it carries.
#include "tests/export/ExportFixture.h"
#include "tests/kernels/CaseName.h"

#include <functional>

namespace {

// One level and what is expected of its export. The sky and translucent counts are part of
// `triangles`, not added to it: the sky ceiling row expects 12 in all, 2 of them sky.
struct GeometryCase {
    const char* what;
    std::function<void(LevelBuilder&)> build;
    int triangles;
    int skyTriangles; // in the sky material, without COLOR_0
    int translucentTriangles;

    friend void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.what; }
};

// Each sector has its own surface for the shared wall, so both sides are set. Whatever flags they
// had are replaced, not added to, and the indices are used unchecked: the opening must be a valid
// one.
void SetFaceFlags(LevelBuilder& b, const Opening& opening, std::uint32_t flags) {
    b.Level()
        .sectors[static_cast<std::size_t>(opening.sectorA)]
        .surfaces[static_cast<std::size_t>(opening.surfaceA)]
        .faceFlags = flags;
    b.Level()
        .sectors[static_cast<std::size_t>(opening.sectorB)]
        .surfaces[static_cast<std::size_t>(opening.surfaceB)]
        .faceFlags = flags;
}

// Two rooms side by side joined through their whole common wall, the portal styled as given.
void TwoRooms(LevelBuilder& b, const OpeningStyle& style, std::uint32_t faceFlags) {
    // The boxes meet at x = 4 over the same y and z range, so the portal takes one whole wall of
    // each and leaves five other surfaces apiece.
    const int a = b.AddBox({0, 0, 0}, {4, 4, 3});
    const int c = b.AddBox({4, 0, 0}, {8, 4, 3});
    b.SetColormap(a, kTestColormap);
    b.SetColormap(c, kTestColormap);
    const Opening opening = b.AddOpenWall(a, c, style);
    // A failed ASSERT returns from this helper only. It keeps SetFaceFlags from using a failed
    // opening's indices, while the calling test runs on.
    ASSERT_TRUE(opening.Ok());
    SetFaceFlags(b, opening, faceFlags);
}

// Two rows share this style and differ only in the translucent face flag, so that flag alone
// decides whether the portal is exported.
const OpeningStyle kDrawnWindow{
    .adjoinFlags = kHostAdjoin_Drawn, .geometryMode = 4, .material = MaterialName(kGlass)};

// A surface of n corners gives n - 2 triangles, so a quad gives 2 and a pentagon 3. Two rooms
// without their common wall make 2 * 5 * 2 = 20; with it kept on both sides 2 * 6 * 2 = 24, of
// which 2 * 2 = 4 are translucent.
const GeometryCase kCases[] = {
    {"box: six quads",
     [](LevelBuilder& b) {
         b.AddBox({0, 0, 0}, {4, 6, 3});
     },
     12, 0, 0},
    {"pentagonal prism: fans of three over the caps",
     [](LevelBuilder& b) { b.AddRegularPrism(0, 0, 3, 5, 0, 2); }, 3 + 3 + 5 * 2, 0, 0},
    {"open adjoin left out", [](LevelBuilder& b) { TwoRooms(b, OpeningStyle{}, 0); }, 2 * 5 * 2, 0,
     0},
    {"drawn opaque adjoin left out", [](LevelBuilder& b) { TwoRooms(b, kDrawnWindow, 0); },
     2 * 5 * 2, 0, 0},
    {"translucent adjoin kept on both sides",
     [](LevelBuilder& b) { TwoRooms(b, kDrawnWindow, kHostFace_Translucent); }, 2 * 6 * 2, 0,
     2 * 2},
    {"sky ceiling in its own material",
     [](LevelBuilder& b) {
         const int s = b.AddBox({0, 0, 0}, {4, 4, 3});
         b.SetSky(s, static_cast<int>(BoxFace::Ceiling));
     },
     12, 2, 0},
    {"surface that is not drawn left out",
     [](LevelBuilder& b) {
         const int s = b.AddBox({0, 0, 0}, {4, 4, 3});
         b.SetGeometryMode(s, static_cast<int>(BoxFace::XMax), 0);
     },
     10, 0, 0},
};

class ExportGeometryTest : public ExportTest, public ::testing::WithParamInterface<GeometryCase> {};

// Every triangle is traced back to its sector, surface and corners, and compared with what the
// builder's level says of them. Totals alone would not notice a flipped triangle or light on the
// wrong corner.
TEST_P(ExportGeometryTest, TrianglesFaceIntoTheirSectorAndCarryTheirCornersLight) {
    const GeometryCase& c = GetParam();
    builder.SetStyle({.material = MaterialName(kWhite)});
    c.build(builder);
    // Lighting comes after the build, since there are no corners before it. Distinct values make a
    // swap of two corners show up.
    LightEveryCornerDistinctly();
    Open();
    // As stored, so that the colours compare exactly.
    const ReadBack back = ExportAndRead({.lightAsStored = true});
    ASSERT_EQ(back.error, "");

    EXPECT_EQ(static_cast<int>(back.triangles.size()), c.triangles);
    int sky = 0;
    int translucent = 0;
    for (const ReadTriangle& t : back.triangles) {
        SCOPED_TRACE("sector " + std::to_string(t.sector) + " surface " +
                     std::to_string(t.surface) + " corners " + std::to_string(t.corners[1]) + ", " +
                     std::to_string(t.corners[2]));
        const tinygltf::Material& material =
            back.model.materials.at(static_cast<std::size_t>(t.material));
        sky += material.name == "sky" ? 1 : 0;
        translucent += material.alphaMode == "BLEND" ? 1 : 0;
        // Checked in both directions: a sky triangle with colours fails, and so does any other
        // triangle without them.
        EXPECT_EQ(material.name == "sky", !t.colors.has_value());

        // The cross product points to the side from which the vertices run counter-clockwise, the
        // front face in glTF. A reversed winding would give a dot product near -1.
        const float3 facing = ToGltfAxes(SurfaceNormal(t.sector, t.surface));
        const float3 geometric =
            normalize(cross(t.positions[1] - t.positions[0], t.positions[2] - t.positions[0]));
        EXPECT_GT(dot(geometric, facing), 0.9999f)
            << Text(geometric) << " against " << Text(facing);
        for (std::size_t k = 0; k < 3; ++k) {
            const int corner = t.corners[k];
            EXPECT_TRUE(Near(t.positions[k],
                             ToGltfPoint(CornerPosition(t.sector, t.surface, corner), 1.0), 0.0f))
                << "vertex " << k << " is not corner " << corner << " of its surface";
            EXPECT_TRUE(Near(t.normals[k], facing, 1e-6f));
            const CornerLight stored = StoredLight(t.sector, t.surface, corner);
            // Only the last three of the four stored values go into COLOR_0. All four are compared
            // below through `t.stored`, for sky triangles too.
            if (t.colors) {
                EXPECT_TRUE(Near((*t.colors)[k], {stored[1], stored[2], stored[3]}, 0.0f))
                    << Text((*t.colors)[k]);
            }
            const float4& whole = t.stored[k];
            EXPECT_EQ((CornerLight{whole.x, whole.y, whole.z, whole.w}), stored);
        }
    }
    EXPECT_EQ(sky, c.skyTriangles);
    EXPECT_EQ(translucent, c.translucentTriangles);
}

INSTANTIATE_TEST_SUITE_P(SmallLevels, ExportGeometryTest, ::testing::ValuesIn(kCases), CaseName());

TEST_F(ExportTest, EverySectorIsANodeNamedAfterItWithItsLayer) {
    builder.SetStyle({.material = MaterialName(kWhite)});
    builder.AddBox({0, 0, 0}, {4, 4, 3});
    const int second = builder.AddBox({10, 0, 0}, {14, 4, 3});
    const int layer = builder.AddLayer("upper");
    builder.SetSectorLayer(second, layer);
    for (int j = 0; j < 6; ++j) {
        builder.SetGeometryMode(second, j, 0); // nothing of it is drawn: a node without mesh
    }
    const int third = builder.AddBox({20, 0, 0}, {24, 4, 3});
    Open();
    const ReadBack back = ExportAndRead();
    ASSERT_EQ(back.error, "");
    const std::vector<int>& roots = back.model.scenes.at(0).nodes;
    ASSERT_EQ(roots.size(), 3u);
    // `third` is the last sector's index, so this covers sectors 0 to 2. The scene's root nodes
    // must come in sector order, because `roots[s]` is taken as sector s.
    for (int s = 0; s <= third; ++s) {
        const tinygltf::Node& node = back.model.nodes.at(static_cast<std::size_t>(roots[s]));
        EXPECT_EQ(node.name, "sector " + std::to_string(s));
        EXPECT_EQ(node.extras.Get("sector").GetNumberAsInt(), s);
        EXPECT_EQ(node.extras.Get("layer").GetNumberAsInt(), s == second ? layer : 0);
        EXPECT_EQ(node.mesh >= 0, s != second) << s;
    }
}

} // namespace
