/*
 * Builds a level in memory: sectors are appended with their faces turned inward, openings then
 * join pairs of them, and setters change single attributes. The ways of making an opening all end
 * in AddOpening, which finds a solid host surface on both sides, carves each one down to the
 * shared polygon and pairs the two pieces as an adjoin. Sectors and surfaces are addressed by
 * index, because references into the level may not survive a cut.
 */
#include "refhost/builder/LevelBuilder.h"

#include "host/HostRecords.h"
#include "platform/math/PortableMath.h"
#include "refhost/geometry/LevelEdit.h"
#include "refhost/geometry/PolygonGeometry.h"
#include "refhost/project/CogScript.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Surfaces within this distance of a plane lie on it.
constexpr double kPlaneTolerance = 1e-6;

// An empty name becomes kNoString instead of an interned empty string, so "no material" and "no
// colormap" are stored the same way.
int NameId(RefLevel& level, std::string_view name) {
    return name.empty() ? kNoString : level.strings.InternUtf8(name);
}

struct Plane {
    Vec3d normal; // unit
    Vec3d point;
};

// The plane passes through the first corner and takes its direction from the winding. A surface
// without a unit normal gives nullopt, and the searches below skip it.
std::optional<Plane> SurfacePlane(const RefSector& sector, const RefSurface& surface) {
    const auto polygon = SurfacePoints(sector, surface);
    const auto normal = UnitNormal(polygon);
    if (!normal) {
        return std::nullopt;
    }
    return Plane{*normal, polygon.front()};
}

// The inward edge planes of a convex polygon with unit normal `normal`.
std::vector<InwardPlane> EdgePlanes(const std::vector<Vec3d>& polygon, const Vec3d& normal) {
    std::vector<InwardPlane> planes;
    const std::size_t count = polygon.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3d edge = polygon[(i + 1) % count] - polygon[i];
        // For a counter-clockwise polygon this points inside: with normal (0, 0, 1) and edge (1,
        // 0, 0) the product is (0, 1, 0), to the left of the edge.
        Vec3d inward = Cross(normal, edge);
        const double length = Length(inward);
        // Two equal corners in a row make an edge of no length. It bounds nothing and would divide
        // by zero below.
        if (length > 0.0) {
            planes.push_back({inward * (1.0 / length), polygon[i]});
        }
    }
    return planes;
}

// The plane's normal must have unit length, or the dot product is not a distance. Points may lie
// on either side within the tolerance, and an empty list passes.
bool OnPlane(const std::vector<Vec3d>& points, const Plane& plane) {
    return std::all_of(points.begin(), points.end(), [&](const Vec3d& p) {
        return std::fabs(Dot(plane.normal, p - plane.point)) <= kPlaneTolerance;
    });
}

// A solid surface of the sector on the polygon's plane, facing `facing`, that contains the
// polygon; -1 if none.
int FindHostSurface(const RefLevel& level, int sector, const std::vector<Vec3d>& polygon,
                    const Vec3d& facing) {
    const RefSector* owner = FindSector(level, sector);
    if (owner == nullptr) {
        return -1;
    }
    for (std::size_t f = 0; f < owner->surfaces.size(); ++f) {
        const RefSurface& surface = owner->surfaces[f];
        // A surface with an adjoin already leads to another sector, so it cannot host a second
        // opening.
        if (surface.HasAdjoin()) {
            continue;
        }
        const auto plane = SurfacePlane(*owner, surface);
        // The normals must point the same way, not merely be parallel, so a surface on the same
        // plane that faces the other way is refused. The limit of 1 - 1e-9 allows an angle of
        // about 0.000045 radians.
        if (!plane || Dot(plane->normal, facing) < 1.0 - 1e-9 || !OnPlane(polygon, *plane)) {
            continue;
        }
        // The host is convex, so testing the corners is enough for the whole polygon. The
        // tolerance lets an opening touch the host's border, as a doorway does at the floor.
        const auto planes = EdgePlanes(SurfacePoints(*owner, surface), plane->normal);
        const bool inside = std::all_of(polygon.begin(), polygon.end(), [&](const Vec3d& p) {
            return IsInsideAll(planes, p, kSamePointTolerance);
        });
        if (inside) {
            return static_cast<int>(f);
        }
    }
    return -1;
}

// Cuts the surface along the edges of the polygon (counter-clockwise about the surface's
// normal) until one piece is the polygon; returns that piece, or -1.
int Carve(RefLevel& level, int sector, int surface, const std::vector<Vec3d>& polygon,
          const Vec3d& normal) {
    // Always the piece that still contains the whole polygon. For a 4 x 4 wall and an opening from
    // (1, 1) to (2, 2), the cuts at y = 1, x = 2, y = 2 and x = 1 shrink it in turn to the
    // opening, leaving four solid pieces around it.
    int current = surface;
    const std::size_t count = polygon.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3d& a = polygon[i];
        const Vec3d inward = Cross(normal, polygon[(i + 1) % count] - a);
        // Fetched anew in each round, since the split in the round before may have changed the
        // sector's surfaces.
        const RefSector& owner = level.sectors[static_cast<std::size_t>(sector)];
        const auto piece = SurfacePoints(owner, owner.surfaces[static_cast<std::size_t>(current)]);
        const double length = Length(inward);
        if (!(length > 0.0)) {
            continue;
        }
        const Vec3d unit = inward * (1.0 / length);
        const bool allInside = std::all_of(piece.begin(), piece.end(), [&](const Vec3d& p) {
            return Dot(unit, p - a) >= -kSplitPlaneTolerance;
        });
        if (allInside) {
            continue; // this edge of the opening runs along the piece's border
        }
        const int front = SplitSurfaceByPlane(level, sector, current, unit, a);
        // Cuts made for earlier edges stay in the level when a later one fails.
        if (front < 0) {
            return -1;
        }
        // The front piece is the one on the side that `unit` points to, so the next edge goes on
        // cutting there.
        current = front;
    }
    return current;
}

// Turning the order round flips the normal, which gives the same polygon as seen from the other
// sector.
std::vector<Vec3d> Reversed(std::vector<Vec3d> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

// Call this only with an opening whose two portals exist, because the lookups are not checked for
// null. An empty style material clears the one the portal took over from its wall.
void ApplyOpeningStyle(RefLevel& level, const Opening& opening, const OpeningStyle& style) {
    for (const auto& [sector, surface] : {std::pair{opening.sectorA, opening.surfaceA},
                                          std::pair{opening.sectorB, opening.surfaceB}}) {
        RefSurface* portal = FindSurface(level, sector, surface);
        portal->adjoinFlags = style.adjoinFlags;
        portal->geometryMode = style.geometryMode;
        portal->material = NameId(level, style.material);
    }
}
} // namespace

RefLevel LevelBuilder::Take() {
    RefLevel out = std::move(level_);
    // A moved-from level has no guaranteed content, so a fresh one is put in its place. The style
    // is kept for the next level.
    level_ = RefLevel{};
    return out;
}

RefSurface LevelBuilder::NewSurface(std::vector<int> corners) const {
    RefSurface surface;
    // The light list is sized before the corners are moved away. The other order would leave the
    // surface with no corner lights.
    surface.light.assign(corners.size(), CornerLight{});
    surface.corners = std::move(corners);
    surface.surfaceFlags = style_.surfaceFlags;
    surface.faceFlags = style_.faceFlags;
    surface.geometryMode = style_.geometryMode;
    surface.lightingMode = style_.lightingMode;
    surface.extraLight = style_.extraLight;
    return surface;
}

int LevelBuilder::AddConvexSector(const std::vector<Vec3d>& vertices,
                                  const std::vector<std::vector<int>>& faces) {
    RefSector sector;
    sector.vertices = vertices;
    const Vec3d center = Centroid(vertices);
    const int material = NameId(level_, style_.material);
    // Face k becomes surface k. BoxFace and the wall numbering of AddPrism rely on this order.
    for (std::vector<int> face : faces) {
        RefSurface surface = NewSurface(face);
        surface.material = material;
        const auto polygon = SurfacePoints(sector, surface);
        const auto normal = UnitNormal(polygon);
        // The center of a convex solid lies on the inner side of every face, so a negative product
        // means the face looks outward. In a unit box both floor and ceiling are listed with
        // normal +z: the floor gives 0.5 and stays, the ceiling gives -0.5 and is reversed. The
        // corner lights are all still equal, so only the corners need turning.
        if (normal && Dot(*normal, center - polygon.front()) < 0.0) {
            std::reverse(surface.corners.begin(), surface.corners.end());
        }
        sector.surfaces.push_back(std::move(surface));
    }
    level_.sectors.push_back(std::move(sector));
    return static_cast<int>(level_.sectors.size()) - 1;
}

int LevelBuilder::AddBox(const Vec3d& lo, const Vec3d& hi) {
    // Vertex i has x from bit 0, y from bit 1, z from bit 2 (0 = lo, 1 = hi).
    std::vector<Vec3d> vertices;
    for (int i = 0; i < 8; ++i) {
        // For example, i = 5 is binary 101, which gives hi.x, lo.y, hi.z.
        vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    // The rows must keep the order of BoxFace. Each row holds the four vertices that share one
    // bit: 1, 3, 7 and 5 all have bit 0 set, so they form the x max face.
    return AddConvexSector(vertices, {
                                         {0, 1, 3, 2}, // floor
                                         {4, 5, 7, 6}, // ceiling
                                         {0, 2, 6, 4}, // x min
                                         {1, 3, 7, 5}, // x max
                                         {0, 1, 5, 4}, // y min
                                         {2, 3, 7, 6}, // y max
                                     });
}

int LevelBuilder::AddPrism(const std::vector<std::array<double, 2>>& footprint, double zFloor,
                           double zCeiling) {
    const int n = static_cast<int>(footprint.size());
    std::vector<Vec3d> vertices;
    for (const auto& p : footprint) {
        vertices.push_back({p[0], p[1], zFloor});
    }
    for (const auto& p : footprint) {
        vertices.push_back({p[0], p[1], zCeiling});
    }
    // Floor and ceiling take the first two slots, so the wall over footprint edge i lands at 2 +
    // i. Both are listed in footprint order, and AddConvexSector turns the one that faces outward.
    std::vector<std::vector<int>> faces(2);
    for (int i = 0; i < n; ++i) {
        faces[0].push_back(i);
        faces[1].push_back(n + i);
    }
    for (int i = 0; i < n; ++i) {
        // The last wall wraps round to the first corner: with n = 4 and i = 3, j is 0 and the wall
        // is 3, 0, 4, 7.
        const int j = (i + 1) % n;
        faces.push_back({i, j, n + j, n + i});
    }
    return AddConvexSector(vertices, faces);
}

int LevelBuilder::AddRegularPrism(double centerX, double centerY, double radius, int corners,
                                  double zFloor, double zCeiling) {
    std::vector<std::array<double, 2>> footprint;
    for (int i = 0; i < corners; ++i) {
        // Corner 0 lies straight along +x from the center. Four corners fall at 0, 90, 180 and 270
        // degrees, a diamond whose corners, not its walls, are `radius` away from the center.
        const double angle = 2.0 * std::numbers::pi * i / corners;
        footprint.push_back(
            {centerX + radius * vmath::Cos(angle), centerY + radius * vmath::Sin(angle)});
    }
    return AddPrism(footprint, zFloor, zCeiling);
}

Opening LevelBuilder::AddOpening(int sectorA, int sectorB, const std::vector<Vec3d>& polygon,
                                 const OpeningStyle& style) {
    Opening result;
    std::vector<Vec3d> shape = SimplifyPolygon(polygon, kSamePointTolerance);
    const auto normal = UnitNormal(shape);
    // A polygon without a normal has no plane to cut on, and a sector cannot open onto itself. The
    // result returned here still holds -1 everywhere, so it is not Ok().
    if (!normal || sectorA == sectorB) {
        return result;
    }
    // Sector A's side of the opening faces into A: find the orientation that has a host.
    Vec3d facing = *normal;
    int hostA = FindHostSurface(level_, sectorA, shape, facing);
    if (hostA < 0) {
        facing = -facing;
        shape = Reversed(shape);
        hostA = FindHostSurface(level_, sectorA, shape, facing);
    }
    // Sector B sees the opening from behind, hence the reversed polygon and the opposite
    // direction. Both hosts are found before the first cut, so a missing wall on either side
    // leaves the level unchanged.
    const int hostB = FindHostSurface(level_, sectorB, Reversed(shape), -facing);
    if (hostA < 0 || hostB < 0) {
        return result;
    }
    const int portalA = Carve(level_, sectorA, hostA, shape, facing);
    if (portalA < 0) {
        return result;
    }
    const int portalB = Carve(level_, sectorB, hostB, Reversed(shape), -facing);
    if (portalB < 0) {
        return result;
    }
    // Each side may carry points the other lacks (from earlier cuts of its neighbours).
    const auto pointsOf = [&](int sector, int surface) {
        const RefSector& owner = level_.sectors[static_cast<std::size_t>(sector)];
        return SurfacePoints(owner, owner.surfaces[static_cast<std::size_t>(surface)]);
    };
    // The order matters: A first takes the points of B, then B takes those of A, read again after
    // A was changed. Both outlines must match before they are paired.
    ConformSurfaceToPoints(level_, sectorA, portalA, pointsOf(sectorB, portalB));
    ConformSurfaceToPoints(level_, sectorB, portalB, pointsOf(sectorA, portalA));
    if (!PairAdjoin(level_, sectorA, portalA, sectorB, portalB, style.adjoinFlags)) {
        return result;
    }
    // Filled in only once the pairing has succeeded, so the earlier returns cannot report a
    // half-made opening.
    result = {sectorA, portalA, sectorB, portalB};
    ApplyOpeningStyle(level_, result, style);
    return result;
}

// Opens the first pair of touching solid surfaces, in surface order, and returns what AddOpening
// makes of it. Further touching pairs stay closed.
Opening LevelBuilder::AddOpenWall(int sectorA, int sectorB, const OpeningStyle& style) {
    const RefSector* a = FindSector(level_, sectorA);
    const RefSector* b = FindSector(level_, sectorB);
    if (a == nullptr || b == nullptr || sectorA == sectorB) {
        return {};
    }
    for (const RefSurface& fa : a->surfaces) {
        const auto planeA = SurfacePlane(*a, fa);
        if (fa.HasAdjoin() || !planeA) {
            continue;
        }
        const auto polygonA = SurfacePoints(*a, fa);
        for (const RefSurface& fb : b->surfaces) {
            const auto planeB = SurfacePlane(*b, fb);
            // Touching walls face each other, so their unit normals must multiply to about -1.
            // With box A ending at x = 1 and box B starting there, A's wall has normal -x and B's
            // has +x.
            if (fb.HasAdjoin() || !planeB || Dot(planeA->normal, planeB->normal) > -1.0 + 1e-9) {
                continue;
            }
            const auto polygonB = SurfacePoints(*b, fb);
            if (!OnPlane(polygonB, *planeA)) {
                continue;
            }
            // B's inner side is A's outer side, so its edge planes bound the overlap with
            // A's winding.
            const auto overlap =
                SimplifyPolygon(ClipConvexPolygon(polygonA, EdgePlanes(polygonB, planeB->normal)),
                                kSamePointTolerance);
            // Walls that meet only along an edge or at a corner overlap in nothing or in a sliver,
            // which is no usable opening.
            if (overlap.size() >= 3 && Length(NewellNormal(overlap)) > 1e-12) {
                // AddOpening cuts surfaces that these loops are walking over, so the loops must
                // end here whatever it returns.
                return AddOpening(sectorA, sectorB, overlap, style);
            }
        }
    }
    return {};
}

Opening LevelBuilder::AddDoorway(int sectorA, int sectorB, double u0, double v0, double u1,
                                 double v1, const OpeningStyle& style) {
    const RefSector* a = FindSector(level_, sectorA);
    const RefSector* b = FindSector(level_, sectorB);
    // Written as !(u0 < u1) so that NaN is refused as well as an empty or reversed range.
    if (a == nullptr || b == nullptr || !(u0 < u1) || !(v0 < v1)) {
        return {};
    }
    for (const RefSurface& fa : a->surfaces) {
        const auto plane = SurfacePlane(*a, fa);
        if (fa.HasAdjoin() || !plane) {
            continue;
        }
        const double n[3] = {plane->normal.x, plane->normal.y, plane->normal.z};
        const double p[3] = {plane->point.x, plane->point.y, plane->point.z};
        int axis = -1;
        for (int k = 0; k < 3; ++k) {
            // A component this close to 1 or -1 in a unit normal means the surface faces along
            // that axis. Slanted surfaces leave `axis` at -1 and are skipped.
            if (std::fabs(n[k]) > 1.0 - 1e-9) {
                axis = k;
            }
        }
        if (axis < 0) {
            continue;
        }
        // Picks the two remaining axes in x, y, z order: axis 0 gives y and z, axis 1 gives x and
        // z, axis 2 gives x and y.
        const int ua = axis == 0 ? 1 : 0;
        const int va = axis == 2 ? 1 : 2;
        const auto point = [&](double u, double v) {
            double c[3] = {0.0, 0.0, 0.0};
            c[axis] = p[axis];
            c[ua] = u;
            c[va] = v;
            return Vec3d{c[0], c[1], c[2]};
        };
        const std::vector<Vec3d> rectangle = {point(u0, v0), point(u1, v0), point(u1, v1),
                                              point(u0, v1)};
        // The host search ignores the rectangle's winding and goes by the direction passed in, so
        // one corner order serves both sectors. AddOpening later works out the winding it needs.
        if (FindHostSurface(level_, sectorA, rectangle, plane->normal) >= 0 &&
            FindHostSurface(level_, sectorB, rectangle, -plane->normal) >= 0) {
            return AddOpening(sectorA, sectorB, rectangle, style);
        }
    }
    return {};
}

int LevelBuilder::CutOut(int sector, int surface, const std::vector<Vec3d>& polygon) {
    const RefSurface* target = FindSurface(level_, sector, surface);
    std::vector<Vec3d> shape = SimplifyPolygon(polygon, kSamePointTolerance);
    const auto normal = UnitNormal(shape);
    if (target == nullptr || target->HasAdjoin() || !normal) {
        return -1;
    }
    const auto plane = SurfacePlane(level_.sectors[static_cast<std::size_t>(sector)], *target);
    if (!plane) {
        return -1;
    }
    // Carve expects the polygon counter-clockwise about the surface's normal. With the other
    // winding its inward directions would point out of the polygon and it would keep the wrong
    // pieces.
    if (Dot(*normal, plane->normal) < 0.0) {
        shape = Reversed(shape);
    }
    // The search returns the first solid surface that contains the polygon, so the index must be
    // compared: a polygon lying on another surface of the sector is refused.
    if (FindHostSurface(level_, sector, shape, plane->normal) != surface) {
        return -1;
    }
    return Carve(level_, sector, surface, shape, plane->normal);
}

// Replaces the whole flag word, while AddSurfaceFlags keeps the bits already set. As in the other
// setters that look up a sector or surface, a failed lookup changes nothing.
void LevelBuilder::SetSurfaceFlags(int sector, int surface, std::uint32_t flags) {
    if (RefSurface* target = FindSurface(level_, sector, surface)) {
        target->surfaceFlags = flags;
    }
}

void LevelBuilder::AddSurfaceFlags(int sector, int surface, std::uint32_t flags) {
    if (RefSurface* target = FindSurface(level_, sector, surface)) {
        target->surfaceFlags |= flags;
    }
}

// Adds the sky flag to the surface's other flags instead of replacing them.
void LevelBuilder::SetSky(int sector, int surface, bool ceiling) {
    AddSurfaceFlags(sector, surface, ceiling ? kHostSurface_CeilingSky : kHostSurface_HorizonSky);
}

void LevelBuilder::SetMaterial(int sector, int surface, std::string_view name) {
    if (RefSurface* target = FindSurface(level_, sector, surface)) {
        target->material = NameId(level_, name);
    }
}

void LevelBuilder::SetSectorMaterial(int sector, std::string_view name) {
    if (RefSector* target = FindSector(level_, sector)) {
        // Interned once, and the same id is shared by all surfaces of the sector.
        const int id = NameId(level_, name);
        for (RefSurface& surface : target->surfaces) {
            surface.material = id;
        }
    }
}

void LevelBuilder::SetGeometryMode(int sector, int surface, std::int32_t mode) {
    if (RefSurface* target = FindSurface(level_, sector, surface)) {
        target->geometryMode = mode;
    }
}

void LevelBuilder::SetExtraLight(int sector, int surface, double extraLight) {
    if (RefSurface* target = FindSurface(level_, sector, surface)) {
        target->extraLight = extraLight;
    }
}

void LevelBuilder::SetSurfaceLight(int sector, int surface, const CornerLight& light) {
    if (RefSurface* target = FindSurface(level_, sector, surface)) {
        // Sized from the corners, which keeps one light entry for each corner.
        target->light.assign(target->corners.size(), light);
    }
}

void LevelBuilder::SetColormap(int sector, std::string_view name) {
    if (RefSector* target = FindSector(level_, sector)) {
        target->colormap = NameId(level_, name);
    }
}

void LevelBuilder::SetMasterColormap(std::string_view name) {
    level_.masterColormap = NameId(level_, name);
}

void LevelBuilder::SetSectorFlags(int sector, std::uint32_t flags) {
    if (RefSector* target = FindSector(level_, sector)) {
        target->flags = flags;
    }
}

void LevelBuilder::SetSectorLight(int sector, double light) {
    if (RefSector* target = FindSector(level_, sector)) {
        target->light = light;
    }
}

void LevelBuilder::SetSectorLayer(int sector, int layer) {
    if (RefSector* target = FindSector(level_, sector)) {
        target->layer = layer;
    }
}

// A layer number outside the list is ignored, and no layer is created for it.
void LevelBuilder::SetLayer(int layer, std::string name, bool shown) {
    if (layer >= 0 && static_cast<std::size_t>(layer) < level_.layers.size()) {
        level_.layers[static_cast<std::size_t>(layer)].name = std::move(name);
        level_.layers[static_cast<std::size_t>(layer)].shown = shown;
    }
}

// Layers are appended, so numbers already held by sectors and lights keep their meaning. The
// returned number is the one to pass to SetSectorLayer.
int LevelBuilder::AddLayer(std::string name, bool shown) {
    level_.layers.push_back({std::move(name), shown, {}});
    return static_cast<int>(level_.layers.size()) - 1;
}

int LevelBuilder::AddLight(const LightDesc& light) {
    RefLight out;
    out.position = light.position;
    out.color = light.color;
    out.intensity = light.intensity;
    out.range = light.range;
    out.colorScale = light.colorScale;
    out.flags = light.flags;
    out.layer = light.layer;
    level_.lights.push_back(out);
    return static_cast<int>(level_.lights.size()) - 1;
}

// The cog is put together locally and appended only when each type word is known. After -1 the
// level has no new cog, though strings interned on the way remain in its table.
int LevelBuilder::AddCog(std::string_view script, const std::vector<CogSymbolDesc>& symbols) {
    RefCog cog;
    cog.script = level_.strings.InternUtf8(script);
    for (const CogSymbolDesc& desc : symbols) {
        RefCogSymbol symbol;
        symbol.name = desc.name;
        symbol.typeWord = desc.typeWord;
        symbol.type = CogSymbolTypeNumber(desc.typeWord);
        if (symbol.type == 0) {
            return -1;
        }
        // A symbol without a value keeps the default of RefCogSymbol. A value that is present but
        // empty is interned like any other text, unlike in NameId.
        if (desc.value) {
            symbol.value = level_.strings.InternUtf8(*desc.value);
        }
        cog.symbols.push_back(std::move(symbol));
    }
    level_.cogs.push_back(std::move(cog));
    return static_cast<int>(level_.cogs.size()) - 1;
}

// Keeps the order of the calls, and selecting a sector twice lists it twice.
void LevelBuilder::Select(int sector) {
    level_.selection.push_back(sector);
}
