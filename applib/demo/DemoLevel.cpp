#include "applib/demo/DemoLevel.h"

#include "host/HostRecords.h"
#include "platform/math/PortableMath.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/geometry/LevelEdit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kRotundaRadius = 4.5;
constexpr int kRotundaCorners = 32;
constexpr double kRotundaDoorX = 12.0; // the rotunda's west wall, where the corridor ends
constexpr double kRotundaCenterY = 11.0;
constexpr double kFloorTile = 1.0;
constexpr double kWallTile = 1.0; // along the wall
constexpr double kWallHeightTile = 1.5;
constexpr double kCeilingTile = 2.0;

// Collects the first step of the construction that did not work out.
struct BuildCheck {
    std::string failure;
    void Require(bool ok, const char* what) {
        if (!ok && failure.empty()) {
            failure = std::string("the demo level's ") + what + " could not be built";
        }
    }
};

int AddRoom(LevelBuilder& builder, const Vec3d& lo, const Vec3d& hi, const char* walls,
            const char* floor, const char* ceiling) {
    builder.SetStyle({.material = walls});
    const int sector = builder.AddBox(lo, hi);
    builder.SetMaterial(sector, static_cast<int>(BoxFace::Floor), floor);
    builder.SetMaterial(sector, static_cast<int>(BoxFace::Ceiling), ceiling);
    return sector;
}

// A 32-sided round room whose west wall lies exactly on x = kRotundaDoorX, so that a corridor
// can open into it.
int AddRotunda(LevelBuilder& builder) {
    const double step = 2.0 * std::numbers::pi / kRotundaCorners;
    const double centerX = kRotundaDoorX + kRotundaRadius * vmath::Cos(step / 2.0);
    std::vector<std::array<double, 2>> footprint;
    for (int k = 0; k < kRotundaCorners; ++k) {
        const double angle = step / 2.0 + step * k;
        double x = centerX + kRotundaRadius * vmath::Cos(angle);
        if (k == kRotundaCorners / 2 - 1 || k == kRotundaCorners / 2) {
            x = kRotundaDoorX;
        }
        footprint.push_back({x, kRotundaCenterY + kRotundaRadius * vmath::Sin(angle)});
    }
    builder.SetStyle({.material = "stone.mat"});
    const int sector = builder.AddPrism(footprint, 0.0, 3.5);
    builder.SetMaterial(sector, 0, "marble.mat");
    builder.SetMaterial(sector, 1, "plaster.mat");
    return sector;
}

std::array<double, 2> Range(const std::vector<Vec3d>& polygon, int axis) {
    const auto coordinate = [axis](const Vec3d& p) {
        return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
    };
    double lo = coordinate(polygon.front());
    double hi = lo;
    for (const Vec3d& p : polygon) {
        lo = std::min(lo, coordinate(p));
        hi = std::max(hi, coordinate(p));
    }
    return {lo, hi};
}

// Cuts a surface along the grid planes x = i * step[0], y = j * step[1], z = k * step[2] (a
// step of 0 makes no cuts along that axis). The cut points go into every neighbouring
// surface, so the level stays watertight.
void TileSurface(RefLevel& level, int sector, int surface, const std::array<double, 3>& step) {
    const RefSector& owner = level.sectors[static_cast<std::size_t>(sector)];
    const std::vector<Vec3d> polygon =
        SurfacePoints(owner, owner.surfaces[static_cast<std::size_t>(surface)]);
    std::vector<int> pieces = {surface};
    for (int axis = 0; axis < 3; ++axis) {
        const double size = step[static_cast<std::size_t>(axis)];
        if (size <= 0.0) {
            continue;
        }
        const auto span = Range(polygon, axis);
        const Vec3d normal = {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};
        for (double k = std::floor(span[0] / size) + 1.0; k * size < span[1]; k += 1.0) {
            const Vec3d point = normal * (k * size);
            const std::size_t count = pieces.size();
            for (std::size_t i = 0; i < count; ++i) {
                const int created = SplitSurfaceByPlane(level, sector, pieces[i], normal, point);
                if (created >= 0) {
                    pieces.push_back(created);
                }
            }
        }
    }
}

Vec3d UnitNormalOf(const RefSector& sector, const RefSurface& surface) {
    const auto polygon = SurfacePoints(sector, surface);
    Vec3d sum;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        sum = sum + Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    }
    return sum * (1.0 / Length(sum));
}

// Floors in one-unit tiles, axis-aligned walls in one-unit columns and rows of 1.5, other
// walls in rows only, ceilings in two-unit tiles (unless `keepCeiling`). Sky surfaces and
// openings keep their shape.
void TileSector(RefLevel& level, int sector, bool keepCeiling = false) {
    const std::size_t count = level.sectors[static_cast<std::size_t>(sector)].surfaces.size();
    for (std::size_t j = 0; j < count; ++j) {
        const RefSector& owner = level.sectors[static_cast<std::size_t>(sector)];
        const RefSurface& surface = owner.surfaces[j];
        if (surface.HasAdjoin() ||
            (surface.surfaceFlags & (kHostSurface_HorizonSky | kHostSurface_CeilingSky)) != 0) {
            continue;
        }
        const Vec3d normal = UnitNormalOf(owner, surface);
        std::array<double, 3> step = {0.0, 0.0, 0.0};
        if (normal.z > 0.5) {
            step = {kFloorTile, kFloorTile, 0.0};
        } else if (normal.z < -0.5) {
            if (keepCeiling) {
                continue;
            }
            step = {kCeilingTile, kCeilingTile, 0.0};
        } else {
            step = {std::fabs(normal.y) > 0.999 ? kWallTile : 0.0,
                    std::fabs(normal.x) > 0.999 ? kWallTile : 0.0, kWallHeightTile};
        }
        TileSurface(level, sector, static_cast<int>(j), step);
    }
}

void MakeTranslucent(RefLevel& level, const Opening& opening) {
    level.sectors[static_cast<std::size_t>(opening.sectorA)]
        .surfaces[static_cast<std::size_t>(opening.surfaceA)]
        .faceFlags |= kHostFace_Translucent;
    level.sectors[static_cast<std::size_t>(opening.sectorB)]
        .surfaces[static_cast<std::size_t>(opening.surfaceB)]
        .faceFlags |= kHostFace_Translucent;
}

// Surfaces are numbered across the level, sector by sector.
int LevelWideSurfaceNumber(const RefLevel& level, int sector, int surface) {
    int number = surface;
    for (int s = 0; s < sector; ++s) {
        number += static_cast<int>(level.sectors[static_cast<std::size_t>(s)].surfaces.size());
    }
    return number;
}

// The sectors of the demo, in their fixed order, and the annex's layer.
struct DemoRooms {
    int hall, gallery, courtyard, corridor, rotunda, alcove, annex;
    int annexLayer;
};

DemoRooms AddRooms(LevelBuilder& builder, BuildCheck& check) {
    builder.SetLayer(0, "Main", true);
    const int annexLayer = builder.AddLayer("Annex", true);

    const int hall = AddRoom(builder, {0, 0, 0}, {8, 6, 3}, "stone.mat", "wood.mat", "plaster.mat");
    const int gallery =
        AddRoom(builder, {8, 0, 0}, {14, 6, 3}, "coolstone.mat", "tile.mat", "plaster.mat");
    const int courtyard =
        AddRoom(builder, {0, 6, 0}, {8, 16, 4}, "brick.mat", "grass.mat", "sky.mat");
    const int corridor =
        AddRoom(builder, {8, kRotundaCenterY - 0.4, 0}, {kRotundaDoorX, kRotundaCenterY + 0.4, 2.5},
                "stone.mat", "marble.mat", "plaster.mat");
    const int rotunda = AddRotunda(builder);
    const int alcove =
        AddRoom(builder, {9.5, -2, 0}, {12.5, 0, 2.5}, "stone.mat", "tile.mat", "stone.mat");
    // The annex stands apart, so that its ambient light tints it alone.
    const int annex =
        AddRoom(builder, {15, 0, 0}, {21, 6, 3}, "coolstone.mat", "carpet.mat", "plaster.mat");
    check.Require(hall == kDemoHall && gallery == kDemoGallery && courtyard == kDemoCourtyard &&
                      corridor == kDemoCorridor && rotunda == kDemoRotunda &&
                      alcove == kDemoAlcove && annex == kDemoAnnex,
                  "sector order");
    builder.SetSectorLayer(annex, annexLayer);

    return {hall, gallery, courtyard, corridor, rotunda, alcove, annex, annexLayer};
}

// Sky, glowing walls and the openings between the rooms; the grate, which the door cog names.
Opening OpenRooms(LevelBuilder& builder, const DemoRooms& rooms, BuildCheck& check) {
    // The courtyard is open above and to the north.
    builder.SetSky(rooms.courtyard, static_cast<int>(BoxFace::Ceiling), true);
    builder.SetMaterial(rooms.courtyard, static_cast<int>(BoxFace::YMax), "sky.mat");
    builder.SetSky(rooms.courtyard, static_cast<int>(BoxFace::YMax), false);
    // The alcove glows from its back and east walls.
    builder.SetMaterial(rooms.alcove, static_cast<int>(BoxFace::YMin), "glow.mat");
    builder.SetMaterial(rooms.alcove, static_cast<int>(BoxFace::XMax), "glow.mat");

    check.Require(builder.AddDoorway(rooms.hall, rooms.courtyard, 3.0, 0.0, 5.0, 2.2).Ok(),
                  "hall door");
    const Opening window = builder.AddDoorway(
        rooms.hall, rooms.gallery, 3.5, 0.9, 5.5, 2.4,
        {.adjoinFlags = kHostAdjoin_Drawn, .geometryMode = 4, .material = "glass.mat"});
    check.Require(window.Ok(), "glass window");
    if (window.Ok()) {
        MakeTranslucent(builder.Level(), window);
    }
    check.Require(builder.AddOpenWall(rooms.courtyard, rooms.corridor).Ok(), "corridor entrance");
    check.Require(builder.AddOpenWall(rooms.corridor, rooms.rotunda).Ok(), "rotunda entrance");
    const Opening grate = builder.AddDoorway(
        rooms.gallery, rooms.alcove, 10.0, 0.0, 12.0, 2.2,
        {.adjoinFlags = kHostAdjoin_Drawn, .geometryMode = 4, .material = "grate.mat"});
    check.Require(grate.Ok(), "grate");

    return grate;
}

// Every sector's surfaces tiled, and the light the level holds before any bake.
void TileAndSetUnbakedLight(LevelBuilder& builder, const DemoRooms& rooms) {
    RefLevel& level = builder.Level();
    for (const int sector :
         {rooms.hall, rooms.gallery, rooms.courtyard, rooms.corridor, rooms.alcove, rooms.annex}) {
        TileSector(level, sector);
    }
    // The rotunda's ceiling stays one 32-cornered polygon.
    TileSector(level, rooms.rotunda, true);

    builder.SetMasterColormap(kDemoColormapName);
    for (int s = 0; s < kDemoSectorCount; ++s) {
        builder.SetColormap(s, kDemoColormapName);
        builder.SetSectorLight(s, kDemoUnbakedLight);
        const std::size_t surfaces = level.sectors[static_cast<std::size_t>(s)].surfaces.size();
        for (std::size_t j = 0; j < surfaces; ++j) {
            builder.SetSurfaceLight(
                s, static_cast<int>(j),
                {kDemoUnbakedLight, kDemoUnbakedLight, kDemoUnbakedLight, kDemoUnbakedLight});
        }
    }
}

void AddLights(LevelBuilder& builder, int annexLayer) {
    const double rotundaCenterX =
        kRotundaDoorX + kRotundaRadius * vmath::Cos(std::numbers::pi / kRotundaCorners);
    // Coloured point lights; the rotunda's warm light cleaves its shadows.
    builder.AddLight({.position = {2.5, 3.0, 2.5},
                      .color = {1.0f, 0.42f, 0.3f},
                      .intensity = 6.0,
                      .range = 12.0,
                      .colorScale = 9.0f});
    builder.AddLight({.position = {11.0, 3.0, 2.5},
                      .color = {0.35f, 0.55f, 1.0f},
                      .intensity = 6.0,
                      .range = 12.0,
                      .colorScale = 9.0f});
    builder.AddLight({.position = {rotundaCenterX, kRotundaCenterY, 2.8},
                      .color = {1.0f, 0.78f, 0.5f},
                      .intensity = 9.0,
                      .range = 14.0,
                      .colorScale = 8.0f,
                      .flags = kHostLight_Cleave});
    // The sun shines from the direction of its anchor towards it: high, from the east.
    const Vec3d anchor = {4.0, 11.0, 0.0};
    const Vec3d sunDirection = {0.55, 0.2, 0.8};
    builder.AddLight({.position = anchor + sunDirection * 20.0,
                      .color = {1.0f, 0.93f, 0.78f},
                      .flags = kHostLight_Sun});
    builder.AddLight({.position = anchor, .flags = kHostLight_Anchor});
    builder.AddLight(
        {.position = {4.0, 11.0, 3.5}, .color = {0.55f, 0.7f, 1.0f}, .flags = kHostLight_Sky});
    // The annex: a green lamp, and a multiplicative ambient light, slightly blue, whose range
    // holds the whole room so that it tints without a visible edge.
    builder.AddLight({.position = {19.5, 1.5, 2.4},
                      .color = {0.55f, 1.0f, 0.45f},
                      .intensity = 5.0,
                      .range = 12.0,
                      .colorScale = 8.0f,
                      .layer = annexLayer});
    builder.AddLight({.position = {18.0, 3.0, 1.5},
                      .color = {0.9f, 0.95f, 1.15f},
                      .intensity = 1.2,
                      .range = 20.0,
                      .colorScale = 1.3f,
                      .flags = kHostLight_Ambient,
                      .layer = annexLayer});
}

void AddDoorCog(LevelBuilder& builder, const Opening& grate, BuildCheck& check) {
    const RefLevel& level = builder.Level();
    if (grate.Ok()) {
        const int door = LevelWideSurfaceNumber(level, grate.sectorA, grate.surfaceA);
        check.Require(builder.AddCog(kDemoCogScriptName, {{"door", "surface", std::to_string(door)},
                                                          {"open_delay", "float", "0.5"},
                                                          {"locked", "int", "0"}}) >= 0,
                      "door cog");
    }
}

} // namespace

std::optional<RefLevel> BuildDemoLevel(std::string* error) {
    BuildCheck check;
    LevelBuilder builder;
    const DemoRooms rooms = AddRooms(builder, check);
    const Opening grate = OpenRooms(builder, rooms, check);
    TileAndSetUnbakedLight(builder, rooms);
    AddLights(builder, rooms.annexLayer);
    AddDoorCog(builder, grate, check);
    if (!check.failure.empty()) {
        if (error != nullptr) {
            *error = check.failure;
        }
        return std::nullopt;
    }
    return builder.Take();
}
