#pragma once
// The reference host's level: plain data, owned by one RefHost (or built by LevelBuilder and
// moved in). Sectors are convex polyhedra with their own vertex list; surfaces are planar
// convex polygons over those vertices, counter-clockwise seen from inside the sector.
// `extra` members hold unknown keys of the level file (a JSON object as text, empty when
// none) so that a load/save round trip keeps them.

#include "refhost/level/StringPool.h"
#include "refhost/level/Vec3d.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Light of one surface corner: monochrome intensity, red, green, blue.
using CornerLight = std::array<float, 4>;

struct RefSurface {
    std::vector<int> corners;       // indices into the sector's vertices
    std::vector<CornerLight> light; // one per corner
    std::int32_t adjoinSector = -1;
    std::int32_t adjoinSurface = -1;
    std::uint32_t adjoinFlags = 0;
    std::uint32_t surfaceFlags = 0;
    std::uint32_t faceFlags = 0;
    int material = kNoString;
    std::int32_t geometryMode = 4;
    std::int32_t lightingMode = 3;
    double extraLight = 0.0;
    std::string extra;
    std::string adjoinExtra; // unknown keys of the adjoin object

    bool HasAdjoin() const { return adjoinSector >= 0; }
};

struct RefSector {
    std::uint32_t flags = 0;
    double light = 0.0;
    int colormap = kNoString;
    std::int32_t layer = 0;
    std::vector<Vec3d> vertices;
    std::vector<RefSurface> surfaces;
    std::string extra;
};

struct RefLight {
    Vec3d position;
    double intensity = 1.0;
    double range = 0.0;
    std::array<float, 3> color = {1.0f, 1.0f, 1.0f};
    float colorScale = 1.0f;
    std::array<std::uint8_t, 8> reserved = {};
    std::uint32_t flags = 0;
    std::int32_t layer = 0;
    std::string extra;
};

struct RefCogSymbol {
    std::string name;
    std::string typeWord; // as the script declares it: int, float, surface, ...
    int type = 0;         // the type number the plug-in sees (see CogScript.h)
    int value = kNoString;
    std::string extra;
};

struct RefCog {
    int script = kNoString; // bare script file name
    std::vector<RefCogSymbol> symbols;
    std::string extra;
};

struct RefLayer {
    std::string name;
    bool shown = true;
    std::string extra;
};

struct RefLevel {
    StringPool strings;
    int masterColormap = kNoString;
    std::vector<RefLayer> layers{RefLayer{"Default", true, {}}};
    std::vector<RefSector> sectors;
    std::vector<RefLight> lights;
    std::vector<RefCog> cogs;
    std::vector<int> selection; // selected sector indices, in selection order
    std::string extra;
};

// Index helpers: null when out of range.
RefSector* FindSector(RefLevel& level, int sector);
const RefSector* FindSector(const RefLevel& level, int sector);
RefSurface* FindSurface(RefLevel& level, int sector, int surface);
const RefSurface* FindSurface(const RefLevel& level, int sector, int surface);

// Corner positions of a surface, in corner order. Corners naming a missing vertex are left out.
std::vector<Vec3d> SurfacePoints(const RefSector& sector, const RefSurface& surface);

// The light of every corner of the level: sector by sector, surface by surface, corner by corner.
std::vector<CornerLight> AllCornerLight(const RefLevel& level);

// How many surfaces the level has, and their corners: the vertices a bake lights.
struct LevelCounts {
    std::size_t surfaces = 0;
    std::size_t vertices = 0; // surface corners, as the bake counts them
};
LevelCounts CountSurfacesAndVertices(const RefLevel& level);
