// The fixture's rooms must be what the kernels assume: faces counter-clockwise around inward
// normals, adjoins first in each sector's surface range.

#include "LevelFixture.h"
#include "kernels/Baking.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture;

TEST(LevelFixture, FacesAreConvexPolygonsAroundInwardNormals) {
    RecordLevelBuilder b;
    b.AddRoom({1, 2, 3}, {4, 6, 8});
    auto level = b.Build();
    const LightingResources r = level.Resources();
    const float3 centre{2.5f, 4, 5.5f};
    for (int f = 0; f < kFaceCount; ++f) {
        SCOPED_TRACE(f);
        const std::int32_t s = level.Surface(0, Face(f));
        const float3 n = FaceNormal(Face(f));
        const auto corners = FaceCorners(Room{{1, 2, 3}, {4, 6, 8}, 0, {}}, Face(f));
        const float3 faceCentre = (corners[0] + corners[2]) * 0.5f;
        EXPECT_GT(dot(n, centre - faceCentre), 0.0f); // the normal points into the room
        EXPECT_TRUE(IsPointOnSurface(r, s, faceCentre));
        // Just beyond each edge the point is outside.
        for (int e = 0; e < 4; ++e) {
            const float3 mid = (corners[e] + corners[(e + 1) % 4]) * 0.5f;
            EXPECT_FALSE(IsPointOnSurface(r, s, mid + (mid - faceCentre) * 0.01f));
        }
    }
}

TEST(LevelFixture, AdjoinsComeFirstAndSolidsFillFromTheEnd) {
    RecordLevelBuilder b;
    b.AddRoom({0, 0, 0}, {1, 1, 1});
    b.AddRoom({1, 0, 0}, {2, 1, 1});
    b.AddRoom({0, 0, 1}, {1, 1, 2});
    b.Join(0, WallX1, 1);
    b.Join(0, Ceiling, 2);
    auto level = b.Build();
    EXPECT_EQ(level.Surface(0, Ceiling), 0);
    EXPECT_EQ(level.Surface(0, WallX1), 1);
    EXPECT_EQ(level.Surface(0, Floor), 5);
    EXPECT_EQ(level.Surface(0, WallY1), 2);
    EXPECT_EQ(level.surfaces[1].nAdjoinSector, 1);
}

} // namespace
