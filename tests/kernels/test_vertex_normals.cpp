// The vertex normals kernel on hand-made neighbour lists.

#include "kernels/VertexNormals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Floor and slope normals have the dot product 0.866, above this limit, so they smooth together.
// Floor and wall give 0 and stay apart.
constexpr float kCos35 = 0.81915206f;

// Neighbour lists lie end to end in indices: those of vertex i run from offsets[i] up to, but not
// including, offsets[i + 1]. The leading 0 in offsets gives the first vertex its start.
struct NormalsFixture {
    std::vector<SSurface> surfaces;
    std::vector<SVertex> vertices;
    std::vector<std::uint32_t> offsets{0};
    std::vector<std::uint32_t> indices;
    std::vector<int4> normals;
    SLevelInfo info{};

    // Gives the vertex a surface of its own and returns its index. Neighbours are stored as bare
    // numbers, so a list may name a vertex that is added later.
    std::uint32_t AddVertex(float3 surfaceNormal, std::vector<std::uint32_t> neighbours) {
        SSurface s{};
        s.normal = {surfaceNormal.x, surfaceNormal.y, surfaceNormal.z, 0};
        surfaces.push_back(s);
        SVertex v{};
        v.nSurfaceIndex = static_cast<std::uint32_t>(surfaces.size() - 1);
        vertices.push_back(v);
        indices.insert(indices.end(), neighbours.begin(), neighbours.end());
        offsets.push_back(static_cast<std::uint32_t>(indices.size()));
        // A value no expected normal contains, so an entry the kernel did not write can be told
        // from a result.
        normals.push_back({-7, -7, -7, -7});
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }

    // Call this after the last vertex is added, since growing a vector can move the storage the
    // views point to.
    NormalsResources Resources() {
        return {ArrayView(surfaces),
                ArrayView(vertices),
                ArrayView(offsets),
                indices.empty() ? KernelArray<const std::uint32_t>{} : ArrayView(indices),
                ArrayView(normals),
                &info};
    }
};

void ExpectNormal(const int4& n, int x, int y, int z) {
    EXPECT_EQ(n.x, x);
    EXPECT_EQ(n.y, y);
    EXPECT_EQ(n.z, z);
    EXPECT_EQ(n.w, 1);
}

TEST(VertexNormals, NeighboursWithinTheAngleAreAdded) {
    NormalsFixture f;
    f.info.normalSmoothCos = kCos35;
    // floor with a wall neighbour, floor with a slope neighbour, the wall, the slope, a lone one
    const std::uint32_t floorByWall = f.AddVertex({0, 0, 1}, {2});
    const std::uint32_t floorBySlope = f.AddVertex({0, 0, 1}, {3});
    f.AddVertex({1, 0, 0}, {});
    f.AddVertex({0.5f, 0, 0.866025f}, {});
    const std::uint32_t lone = f.AddVertex({0.6f, 0.8f, 0}, {});
    VertexNormalsGroup(f.Resources(), 0);
    ExpectNormal(f.normals[floorByWall], 0, 0, 1024);
    // The sum is not normalised: x is 0.5 * 1024 = 512 and z is 1024 + 886 = 1910.
    ExpectNormal(f.normals[floorBySlope], 512, 0, 1910);
    ExpectNormal(f.normals[lone], 614, 819, 0);
}

TEST(VertexNormals, ANeighbourExactlyAtTheAngleIsLeftOut) {
    NormalsFixture f;
    const float3 slope{0.5f, 0, 0.866025f};
    // Worked out as the dot product of the floor and slope normals, so the limit is the compared
    // value itself and not a rounded decimal.
    f.info.normalSmoothCos = 0 * slope.x + 0 * slope.y + 1 * slope.z;
    const std::uint32_t v = f.AddVertex({0, 0, 1}, {1, 1});
    f.AddVertex(slope, {});
    VertexNormalsGroup(f.Resources(), 0);
    ExpectNormal(f.normals[v], 0, 0, 1024);

    // One float step lower, the same dot product is above the limit and the neighbour counts.
    f.info.normalSmoothCos = std::nextafter(f.info.normalSmoothCos, 0.0f);
    VertexNormalsGroup(f.Resources(), 0);
    // Each normal is cut to whole 1024ths before it is added: 0.866025 * 1024 = 886.8 becomes 886.
    // Adding first and cutting afterwards would give 2797, not 2796.
    ExpectNormal(f.normals[v], 1024, 0, 1024 + 886 + 886); // each occurrence counts
}

TEST(VertexNormals, ThreadsPastTheLastVertexWriteNothing) {
    NormalsFixture f;
    f.AddVertex({0, 0, 1}, {});
    f.normals.resize(300, int4{-7, -7, -7, -7}); // a larger output than there are vertices
    NormalsResources r = f.Resources();
    VertexNormalsGroup(r, 0);
    VertexNormalsGroup(r, 1);
    ExpectNormal(f.normals[0], 0, 0, 1024);
    EXPECT_EQ(f.normals[1].x, -7);
    EXPECT_EQ(f.normals[299].w, -7);
}

TEST(VertexNormals, MissingNeighbourListsLeaveTheOwnNormal) {
    NormalsFixture f;
    // With this limit the two perpendicular normals would be added if the lists were read, giving
    // 0, 1024, 1024 for both vertices.
    f.info.normalSmoothCos = -1.0f;
    f.AddVertex({0, 0, 1}, {1});
    f.AddVertex({0, 1, 0}, {0});
    NormalsResources r = f.Resources();
    r.aNormalNeighborOffsets = {};
    r.aNormalNeighborIndices = {};
    VertexNormalsGroup(r, 0);
    ExpectNormal(f.normals[0], 0, 0, 1024);
    ExpectNormal(f.normals[1], 0, 1024, 0);
}

} // namespace
