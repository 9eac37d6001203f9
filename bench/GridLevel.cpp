/*
 * Builds the benchmark level as a grid of box rooms, with every choice taken from modular
 * arithmetic on the cell or room index rather than from random numbers. Cells are visited row by
 * row, and each new room is joined to its left and lower neighbours, which that order has already
 * placed, so a shared wall is joined once. The sun and sky lights come last, and their indices go
 * into the finished level's info with the bake settings.
 */
#include "GridLevel.h"

#include <vector>

fixture::BuiltLevel MakeGridLevel(const GridLevelShape& shape) {
    using namespace fixture;
    RecordLevelBuilder b;
    // Room index of each cell, -1 for a gap.
    std::vector<int> roomAt(std::size_t(shape.columns * shape.rows), -1);
    auto cell = [&](int i, int j) -> int& { return roomAt[std::size_t(j * shape.columns + i)]; };
    for (int j = 0; j < shape.rows; ++j) {
        for (int i = 0; i < shape.columns; ++i) {
            // The default 34 by 34 grid loses 106 of its 1156 cells here, which leaves 1050 rooms.
            if ((i * 7 + j * 3) % 11 == 0) {
                continue;
            }
            const float x = shape.roomSize * float(i);
            const float y = shape.roomSize * float(j);
            const int room =
                b.AddRoom({x, y, 0}, {x + shape.roomSize, y + shape.roomSize, shape.roomHeight});
            cell(i, j) = room;
            FaceSetup& ceiling = b.FaceOf(room, Ceiling);
            if ((i + j) % 3 == 0) {
                ceiling.flags = EGpuSurface_IsHorizonSky;
            }
            if ((i * 5 + j) % 17 == 0) {
                b.FaceOf(room, Floor).emissive = {1.0f, 0.8f, 0.5f, 0.77f};
            }
            for (int f = 0; f < kFaceCount; ++f) {
                b.FaceOf(room, Face(f)).cornerLight = {0.4f, 0.35f, 0.3f, 0.35f};
            }
            // The index is -1 both past the grid's edge and at a gap, so either case leaves the
            // wall solid.
            const int left = i > 0 ? cell(i - 1, j) : -1;
            if (left >= 0) {
                // For example, i = 5, j = 1 gives 7, so the wall between columns 4 and 5 of row 1
                // is glass.
                const bool glass = (i + 2 * j) % 7 == 0;
                b.Join(left, WallX1, room,
                       glass ? EGpuSurface_IsVisible | EGpuSurface_IsTranslucent : 0);
            }
            const int below = j > 0 ? cell(i, j - 1) : -1;
            if (below >= 0) {
                b.Join(below, WallY1, room, 0);
            }
            if (room % shape.roomsPerLight == 0) {
                b.AddLight(MakeLight(
                    {x + 0.5f * shape.roomSize, y + 0.5f * shape.roomSize, 0.6f * shape.roomHeight},
                    shape.lightRange, {1.0f, 0.9f, 0.8f, 1.0f}, 0, room));
            }
        }
    }
    const std::int32_t sun =
        b.AddLight(MakeLight({30, 20, 60}, 0, {1, 0.95f, 0.8f, 1}, ELight_Sun, -1));
    const std::int32_t sky =
        b.AddLight(MakeLight({0, 0, 0}, 0, {0.4f, 0.5f, 0.9f, 1}, ELight_Sky, -1));
    BuiltLevel level = b.Build();
    level.info.nSunLightIndex = sun;
    level.info.nSkyLightIndex = sky;
    level.info.nBakeFlags = ELightBake_Lights | ELightBake_Sun | ELightBake_Sky |
                            ELightBake_Emissive | ELightBake_Indirect | ELightBake_PhysicalFalloff;
    level.info.nSkyEmissiveRays = shape.rays;
    level.info.nIndirectRays = shape.rays;
    return level;
}
