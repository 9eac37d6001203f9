// Beams through adjoins: edge inheritance, solid-border detection, and the common-edge test.
// The host is a mock here because only a handful of answers matter; level-based behaviour is
// covered with the reference host elsewhere.

#include "GeometryTestUtil.h"
#include "cleave/PortalBeam.h"
#include "support/MockHost.h"

#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace {

using testing::_;
using testing::NiceMock;
using testing::Return;

// A mock level whose surfaces have corners at given positions and given adjoins.
class FakeGeometry {
public:
    FakeGeometry() : host(&level) {
        ON_CALL(level, GetSurfaceCount(_)).WillByDefault([this](int sector) {
            auto it = surfaceCounts.find(sector);
            return it == surfaceCounts.end() ? 0 : it->second;
        });
        ON_CALL(level, GetSurface(_, _, _, _))
            .WillByDefault([this](int sector, int surface, HostSurfaceRecord* r, std::uint32_t) {
                auto it = adjoins.find({sector, surface});
                r->adjoinSector = it == adjoins.end() ? -1 : it->second.first;
                r->adjoinSurface = it == adjoins.end() ? -1 : it->second.second;
                return 0;
            });
        // Corner k of surface s of a sector is vertex 100 * s + k of that sector.
        ON_CALL(level, GetSurfaceVertex(_, _, _)).WillByDefault([](int, int surface, int corner) {
            return 100 * surface + corner;
        });
        ON_CALL(level, GetVertexPosition(_, _, _, _, _))
            .WillByDefault([this](int sector, int vertex, double* x, double* y, double* z) {
                auto it = vertices.find({sector, vertex});
                if (it == vertices.end()) {
                    return -1;
                }
                *x = it->second.x;
                *y = it->second.y;
                *z = it->second.z;
                return 0;
            });
        ON_CALL(host, FindCommonEdge(_, _, _, _, _, _, _, _))
            .WillByDefault([this](int sa, int fa, int sb, int fb, int* a1, int* a2, int* b1,
                                  int* b2) {
                bOutputsPreset = bOutputsPreset && *a1 == -1 && *a2 == -1 && *b1 == -1 && *b2 == -1;
                auto it = commonEdges.find({sa, fa, sb, fb});
                if (it == commonEdges.end()) {
                    return false;
                }
                *b1 = it->second.first;
                *b2 = it->second.second;
                return true;
            });
    }

    // Corner k of surface s of sector sector sits at p.
    void Corner(int sector, int surface, int corner, float3 p) {
        vertices[{sector, 100 * surface + corner}] = p;
    }

    NiceMock<MockHostLevel> level;
    NiceMock<MockHostEditor> host;
    std::map<int, int> surfaceCounts;
    std::map<std::pair<int, int>, std::pair<int, int>> adjoins;
    std::map<std::pair<int, int>, float3> vertices;
    std::map<std::tuple<int, int, int, int>, std::pair<int, int>> commonEdges;
    bool bOutputsPreset = true;
};

TEST(EdgeLiesOnCommonEdge, NearAndFarModes) {
    struct Case {
        const char* name;
        bool bShared;
        float3 e0, e1; // the common edge's ends on surface B
        float3 p, q;
        EEdgeMode mode;
        bool bExpected;
    };
    const Case cases[] = {
        {"no common edge",
         false,
         {0, 0, 0},
         {1, 0, 0},
         {0, 0, 0},
         {1, 0, 0},
         EEdgeMode_Near,
         false},
        {"near: P-Q inside a longer common edge",
         true,
         {-1, 0, 0},
         {3, 0, 0},
         {0, 0, 0},
         {1, 0, 0},
         EEdgeMode_Near,
         true},
        {"near: Q 2e-5 off the line",
         true,
         {-1, 0, 0},
         {3, 0, 0},
         {0, 0, 0},
         {1, 2e-5f, 0},
         EEdgeMode_Near,
         false},
        {"near: Q 0.5e-5 off the line",
         true,
         {-1, 0, 0},
         {3, 0, 0},
         {0, 0, 0},
         {1, 0.5e-5f, 0},
         EEdgeMode_Near,
         true},
        {"near: degenerate common edge",
         true,
         {1, 0, 0},
         {1, 0, 0},
         {0, 0, 0},
         {1, 0, 0},
         EEdgeMode_Near,
         false},
        {"far: common edge ends on the line through P and Q",
         true,
         {0.25f, 0, 0},
         {0.75f, 0, 0},
         {0, 0, 0},
         {1, 0, 0},
         EEdgeMode_Far,
         true},
        {"far: a common edge crossing the line",
         true,
         {0.5f, -1, 0},
         {0.5f, 1, 0},
         {0, 0, 0},
         {1, 0, 0},
         EEdgeMode_Far,
         false},
        {"far: degenerate P-Q",
         true,
         {0, 0, 0},
         {1, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         EEdgeMode_Far,
         false},
        {"parallel but offset lines",
         true,
         {0, 1, 0},
         {1, 1, 0},
         {0, 0, 0},
         {1, 0, 0},
         EEdgeMode_Near,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGeometry g;
        g.Corner(0, 1, 2, c.e0);
        g.Corner(0, 1, 3, c.e1);
        if (c.bShared) {
            g.commonEdges[{0, 0, 0, 1}] = {2, 3};
        }
        EXPECT_EQ(EdgeLiesOnCommonEdge(g.host, 0, 0, 0, 1, c.p, c.q, c.mode), c.bExpected);
        EXPECT_TRUE(g.bOutputsPreset);
    }
}

TEST(EdgeLiesOnCommonEdge, UnreadableCornerIsFalse) {
    FakeGeometry g;
    g.Corner(0, 1, 2, {-1, 0, 0}); // corner 3 has no position
    g.commonEdges[{0, 0, 0, 1}] = {2, 3};
    EXPECT_FALSE(EdgeLiesOnCommonEdge(g.host, 0, 0, 0, 1, {0, 0, 0}, {1, 0, 0}, EEdgeMode_Near));
}

// The incoming beam keeps x >= 0.5; its plus and minus planes are markers to recognise.
ShadowBeam HalfSpaceBeam(bool castsShadow) {
    ShadowBeam beam;
    beam.boundaryPlanes.push_back({{1, 0, 0}, {0.5f, 0, 0}, castsShadow});
    beam.cutPlanesPlus.push_back({{0, 0, 7}, {1, 2, 3}, castsShadow});
    beam.cutPlanesMinus.push_back({{0, 0, 8}, {4, 5, 6}, castsShadow});
    beam.bValid = true;
    return beam;
}

TEST(MakePortalBeam, ClippedEdgeInheritsTheIncomingTriple) {
    for (const bool castsShadow : {true, false}) {
        SCOPED_TRACE(castsShadow ? "incoming plane casts shadow" : "incoming plane does not");
        FakeGeometry g; // no surfaces anywhere: nothing solid borders the opening
        const ShadowBeam in = HalfSpaceBeam(castsShadow);
        const std::vector<float3> clipped =
            ClipPolygonByPlanes(Square(0, 0, 1, 1), 1e-5f, in.boundaryPlanes);
        ASSERT_EQ(clipped.size(), 4u);
        const ShadowBeam out =
            MakePortalBeam(g.host, in, 0, 0, 1, 0, {0.75f, 0.5f, 2}, false, clipped, 0.0075f);
        ASSERT_TRUE(out.bValid);
        ASSERT_EQ(out.boundaryPlanes.size(), 4u);
        ASSERT_EQ(out.cutPlanesPlus.size(), 4u);
        ASSERT_EQ(out.cutPlanesMinus.size(), 4u);
        int inherited = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            if (out.cutPlanesPlus[i].normal.z == 7.0f) {
                ++inherited;
                EXPECT_EQ(out.cutPlanesMinus[i].normal.z, 8.0f);
                ExpectNear3(out.boundaryPlanes[i].point, {0.5f, 0, 0}, 0.0f);
                EXPECT_EQ(out.boundaryPlanes[i].castsShadow, castsShadow);
            } else {
                // Edges of the adjoin itself, bordered by nothing solid.
                EXPECT_FALSE(out.boundaryPlanes[i].castsShadow);
                EXPECT_FALSE(out.cutPlanesPlus[i].castsShadow);
            }
        }
        EXPECT_EQ(inherited, 1);
    }
}

TEST(MakePortalBeam, OnlyEdgesBorderedBySolidSurfacesCastShadow) {
    // Sector 0: surface 0 is the opening (unit square at z = 0), surface 1 is a solid wall along
    // its edge y = 0, surface 2 is another adjoin along its edge x = 1.
    // Sector 1: surface 0 is the mirror, surface 1 a solid floor meeting it along x = 0.
    FakeGeometry g;
    g.surfaceCounts = {{0, 3}, {1, 2}};
    g.adjoins[{0, 0}] = {1, 0};
    g.adjoins[{0, 2}] = {2, 0};
    g.adjoins[{1, 0}] = {0, 0};
    g.Corner(0, 1, 0, {0, 0, 0});
    g.Corner(0, 1, 1, {1, 0, 0});
    g.Corner(0, 2, 0, {1, 0, 0});
    g.Corner(0, 2, 1, {1, 1, 0});
    g.Corner(1, 1, 0, {0, 1, 0});
    g.Corner(1, 1, 1, {0, 0, 0});
    g.commonEdges[{0, 0, 0, 1}] = {0, 1};
    g.commonEdges[{0, 0, 0, 2}] = {0, 1};
    g.commonEdges[{1, 0, 1, 1}] = {0, 1};
    // An adjoin neighbour is never asked about: it cannot cast shadow.
    EXPECT_CALL(g.host, FindCommonEdge(_, _, _, _, _, _, _, _)).Times(testing::AnyNumber());
    EXPECT_CALL(g.host, FindCommonEdge(0, 0, 0, 2, _, _, _, _)).Times(0);

    const std::vector<float3> portal = Square(0, 0, 1, 1);
    const ShadowBeam out =
        MakePortalBeam(g.host, ShadowBeam{}, 0, 0, 1, 0, {0.5f, 0.5f, 1}, false, portal, 0.0075f);
    ASSERT_TRUE(out.bValid);
    ASSERT_EQ(out.boundaryPlanes.size(), 4u);
    // Edge i runs from corner i to corner i + 1: y = 0 (near wall), x = 1 (adjoin), y = 1
    // (nothing), x = 0 (far floor).
    const bool expected[4] = {true, false, false, true};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.boundaryPlanes[i].castsShadow, expected[i]);
        EXPECT_EQ(out.cutPlanesPlus[i].castsShadow, expected[i]);
        EXPECT_EQ(out.cutPlanesMinus[i].castsShadow, expected[i]);
        // Boundary normals face the opening's centre.
        EXPECT_GT(SignedDistance(out.boundaryPlanes[i], {0.5f, 0.5f, 0}), 0.0f);
    }
}

TEST(MakePortalBeam, DegenerateOpeningsGiveNoBeam) {
    FakeGeometry g;
    EXPECT_FALSE(MakePortalBeam(g.host, ShadowBeam{}, 0, 0, 1, 0, {0, 0, 1}, false,
                                {{0, 0, 0}, {1, 0, 0}}, 0.0075f)
                     .bValid);
    // Three corners closer than 1e-5 to each other: every edge is skipped.
    const ShadowBeam tiny = MakePortalBeam(g.host, ShadowBeam{}, 0, 0, 1, 0, {0, 0, 1}, false,
                                           {{0, 0, 0}, {2e-6f, 0, 0}, {0, 2e-6f, 0}}, 0.0075f);
    EXPECT_FALSE(tiny.bValid);
    EXPECT_TRUE(tiny.boundaryPlanes.empty());
}

TEST(MakePortalBeam, MissingLevelMeansNoSolidBorders) {
    NiceMock<MockHostEditor> host(nullptr);
    const ShadowBeam out = MakePortalBeam(host, ShadowBeam{}, 0, 0, 1, 0, {0.5f, 0.5f, 1}, false,
                                          Square(0, 0, 1, 1), 0.0075f);
    ASSERT_TRUE(out.bValid);
    for (const CleavePlane& plane : out.boundaryPlanes) {
        EXPECT_FALSE(plane.castsShadow);
    }
}

} // namespace
