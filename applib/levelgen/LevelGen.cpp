/*
 * Generates a test level as a grid of box rooms from a set of parameters. GenerateLevel first
 * fixes the grid lines, then adds all the boxes, and then walks the rooms again to join
 * neighbours, open floors, mark sky ceilings and place lights. All random choices draw from one
 * generator in a fixed order, so equal parameters repeat the level, and adding, removing or moving
 * a draw changes what follows it.
 */
#include "applib/levelgen/LevelGen.h"

#include "applib/levelgen/SplitMix64.h"
#include "host/HostRecords.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Grid line positions: cell i spans [lines[i], lines[i + 1]]. Neighbouring rooms share their
// walls exactly, so their faces meet edge to edge.
std::vector<double> JitteredLines(int cells, double mean, double jitter, SplitMix64& rng) {
    // One more line than cells, the first at 0, so the last cell has an upper edge.
    std::vector<double> lines(std::size_t(cells) + 1, 0.0);
    for (int i = 0; i < cells; ++i) {
        const double size = mean * rng.Range(1.0 - jitter, 1.0 + jitter);
        // Round to 1/64 so corners are exact in floating point.
        lines[std::size_t(i) + 1] = lines[std::size_t(i)] + std::round(size * 64.0) / 64.0;
    }
    return lines;
}

// An interval of the given width fraction placed at random inside [lo, hi], away from both ends.
void Span(double lo, double hi, double widthShare, SplitMix64& rng, double& a, double& b) {
    const double size = hi - lo;
    const double width = size * widthShare;
    const double margin = size * 0.1;
    // The start stays far enough from hi for the width to fit: for 0 to 10 with share 0.5, the
    // width is 5, the margin 1 and the start lies between 1 and 4. Shares above 0.8 would leave no
    // room between the margins.
    a = std::round(rng.Range(lo + margin, hi - margin - width) * 64.0) / 64.0;
    b = a + std::round(width * 64.0) / 64.0;
}

} // namespace

// The sector count is a target, not a promise, since the grid is square with three storeys: 300
// gives 10 by 10 by 3, exactly 300, while 10 gives the smallest grid, 2 by 2 by 3, or 12 rooms.
LevelGenParams ProfileParams(LevelProfile profile, int sectors, std::uint64_t seed) {
    LevelGenParams p;
    p.seed = seed;
    p.storeys = 3;
    const int side = std::max(2, int(std::lround(std::sqrt(double(sectors) / p.storeys))));
    p.columns = side;
    p.rows = side;
    switch (profile) {
    case LevelProfile::Rooms:
        break;
    case LevelProfile::Open:
        p.openWallShare = 0.6;
        p.solidWallShare = 0.05;
        break;
    case LevelProfile::Small:
        p.roomSize = 3.0;
        p.roomHeight = 2.5;
        p.openWallShare = 0.6;
        p.solidWallShare = 0.05;
        break;
    }
    return p;
}

std::string_view ProfileName(LevelProfile profile) {
    switch (profile) {
    case LevelProfile::Rooms:
        return "rooms";
    case LevelProfile::Open:
        return "open";
    case LevelProfile::Small:
        return "small";
    }
    return "";
}

std::optional<LevelProfile> ParseProfile(std::string_view name) {
    // Matching goes through ProfileName, so the spelling lives in one place and must match
    // exactly; a new profile has to be added to this list as well.
    for (LevelProfile p : {LevelProfile::Rooms, LevelProfile::Open, LevelProfile::Small}) {
        if (ProfileName(p) == name) {
            return p;
        }
    }
    return std::nullopt;
}

LevelBuilder GenerateLevel(const LevelGenParams& params) {
    SplitMix64 rng(params.seed);
    const std::vector<double> xs =
        JitteredLines(params.columns, params.roomSize, params.jitter, rng);
    const std::vector<double> ys = JitteredLines(params.rows, params.roomSize, params.jitter, rng);
    // Storey heights vary half as much as room widths.
    const std::vector<double> zs =
        JitteredLines(params.storeys, params.roomHeight, params.jitter * 0.5, rng);

    LevelBuilder b;
    b.SetStyle({.material = "stone.mat"});
    // Must follow the order in which the boxes are added below, x fastest, then y, then z. With 4
    // columns and 3 rows, x 1, y 2, z 1 is (1 * 3 + 2) * 4 + 1 = 21.
    const auto index = [&](int x, int y, int z) {
        return (z * params.rows + y) * params.columns + x;
    };
    // All boxes come before any join, because a room is joined to neighbours with higher indices.
    for (int z = 0; z < params.storeys; ++z) {
        for (int y = 0; y < params.rows; ++y) {
            for (int x = 0; x < params.columns; ++x) {
                b.AddBox({xs[x], ys[y], zs[z]}, {xs[x + 1], ys[y + 1], zs[z + 1]});
            }
        }
    }

    // A wall between two rooms: fully open, solid, or a doorway standing on the floor.
    const auto joinWall = [&](int a, int c, double uLo, double uHi, double zLo, double zHi) {
        // One roll picks among three cases: with shares 0.6 and 0.05, below 0.6 is open, from
        // there to 0.65 solid, and the rest a doorway.
        const double roll = rng.Unit();
        if (roll < params.openWallShare) {
            b.AddOpenWall(a, c);
            return;
        }
        if (roll < params.openWallShare + params.solidWallShare) {
            return;
        }
        double u0 = 0.0;
        double u1 = 0.0;
        Span(uLo, uHi, rng.Range(0.2, 0.5), rng, u0, u1);
        // The doorway rises to between 60 and 85 percent of the storey, so wall remains above it.
        const double top = zLo + std::round((zHi - zLo) * rng.Range(0.6, 0.85) * 64.0) / 64.0;
        b.AddDoorway(a, c, u0, zLo, u1, top);
    };

    const int top = params.storeys - 1;
    for (int z = 0; z < params.storeys; ++z) {
        for (int y = 0; y < params.rows; ++y) {
            for (int x = 0; x < params.columns; ++x) {
                const int room = index(x, y, z);
                // Each room looks only towards higher x, y and z, so a shared wall is handled once
                // and the outer walls stay closed.
                if (x + 1 < params.columns) {
                    joinWall(room, index(x + 1, y, z), ys[y], ys[y + 1], zs[z], zs[z + 1]);
                }
                if (y + 1 < params.rows) {
                    joinWall(room, index(x, y + 1, z), xs[x], xs[x + 1], zs[z], zs[z + 1]);
                }
                // The top storey has no room above, and the test order means it takes no draw
                // here.
                if (z < top && rng.Chance(params.floorOpeningShare)) {
                    double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
                    Span(xs[x], xs[x + 1], rng.Range(0.2, 0.4), rng, u0, u1);
                    Span(ys[y], ys[y + 1], rng.Range(0.2, 0.4), rng, v0, v1);
                    // For a floor opening the two directions are x and y, where a wall's doorway
                    // uses a horizontal one and z.
                    b.AddDoorway(room, index(x, y, z + 1), u0, v0, u1, v1);
                }
                if (z == top) {
                    b.SetSky(room, static_cast<int>(BoxFace::Ceiling));
                }
                // On average one room in roomsPerLight gets a light.
                if (rng.Chance(1.0 / params.roomsPerLight)) {
                    const double cx = rng.Range(0.3, 0.7);
                    const double cy = rng.Range(0.3, 0.7);
                    // The light hangs at 70 percent of the room's height and keeps to the middle
                    // 30 to 70 percent across. Red stays at 1 while green and blue are drawn
                    // lower, which gives warm tints. Braced initialisers are evaluated left to
                    // right, so the green draw comes before the blue one.
                    b.AddLight(
                        {.position = {xs[x] + (xs[x + 1] - xs[x]) * cx,
                                      ys[y] + (ys[y + 1] - ys[y]) * cy,
                                      zs[z] + (zs[z + 1] - zs[z]) * 0.7},
                         .color = {1.0f, float(rng.Range(0.7, 1.0)), float(rng.Range(0.5, 0.9))},
                         .range = 2.5 * params.roomSize});
                }
            }
        }
    }
    // These three lights are the same for every seed and come after the room lights.
    b.AddLight({.position = {30, 20, 100}, .flags = kHostLight_Sun});
    b.AddLight({.position = {0, 0, 0}, .flags = kHostLight_Anchor});
    b.AddLight({.position = {0, 0, 0}, .color = {0.5f, 0.6f, 1.0f}, .flags = kHostLight_Sky});
    return b;
}
