/*
 * Cuts and links level surfaces while keeping shared edges and adjoins consistent.
 * SplitSurfaceByPlane plans the cut of a surface, and of its adjoined mirror if there is one,
 * before it changes anything; it then applies both plans, links the new pieces and hands the cut
 * points to InsertEdgePoint. That function carries a point from sector to sector by position,
 * because vertex indices count within one sector's own list. PairAdjoin links two surfaces once
 * CornersMirror accepts their outlines. Corner and light lists run in parallel, and new surfaces
 * are appended so that existing surface indices stay valid.
 */
#include "refhost/geometry/LevelEdit.h"

#include "refhost/geometry/PolygonGeometry.h"

#include <algorithm>
#include <deque>

namespace {
// Compares squares to avoid a root; a distance of exactly the tolerance still counts as the same
// point.
bool Same(const Vec3d& a, const Vec3d& b) {
    return DistanceSquared(a, b) <= kSamePointTolerance * kSamePointTolerance;
}

// Works in double and narrows once per channel. `t` is not clamped: 0 gives `a`, 1 gives `b`.
CornerLight Lerp(const CornerLight& a, const CornerLight& b, double t) {
    CornerLight out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double va = a[i];
        const double vb = b[i];
        out[i] = static_cast<float>(va + (vb - va) * t);
    }
    return out;
}

// Pads a short light list with value-initialised entries and drops surplus ones, so that a corner
// index is also a valid light index.
void MatchLightToCorners(RefSurface& surface) {
    surface.light.resize(surface.corners.size(), CornerLight{});
}

// Replaces the surface by the back piece of the plan and appends the front piece.
int ApplySplit(RefSector& sector, int surfaceIndex, const PolygonSplitPlan& plan) {
    // Runs parallel to plan.cuts, so a corner's `cut` number indexes both lists. Two cuts at the
    // same position share one vertex.
    std::vector<int> cutVertices;
    for (const SplitCut& cut : plan.cuts) {
        cutVertices.push_back(FindOrAddVertex(sector, cut.position));
    }
    RefSurface& original = sector.surfaces[static_cast<std::size_t>(surfaceIndex)];
    MatchLightToCorners(original);
    // A negative `corner` marks a point made by the cut, whose light is blended from the two ends
    // of the cut edge. Both pieces read from `original`, so it must stay intact until the second
    // is built.
    const auto build = [&](const std::vector<SplitCorner>& piece, RefSurface& out) {
        out.corners.clear();
        out.light.clear();
        for (const SplitCorner& c : piece) {
            if (c.corner >= 0) {
                out.corners.push_back(original.corners[static_cast<std::size_t>(c.corner)]);
                out.light.push_back(original.light[static_cast<std::size_t>(c.corner)]);
            } else {
                const SplitCut& cut = plan.cuts[static_cast<std::size_t>(c.cut)];
                out.corners.push_back(cutVertices[static_cast<std::size_t>(c.cut)]);
                out.light.push_back(Lerp(original.light[static_cast<std::size_t>(cut.from)],
                                         original.light[static_cast<std::size_t>(cut.to)], cut.t));
            }
        }
    };
    RefSurface front = original;
    build(plan.front, front);
    RefSurface back = original;
    build(plan.back, back);
    // This must come before push_back, which may move the surfaces and leave `original` dangling.
    original = std::move(back);
    sector.surfaces.push_back(std::move(front));
    return static_cast<int>(sector.surfaces.size()) - 1;
}

struct CutEdge {
    Vec3d a;
    Vec3d b;
    Vec3d point;
};

// Records the cut edges as positions taken from the outline before the split. Once the split is
// applied, the two pieces no longer hold the uncut edge.
std::vector<CutEdge> CutEdges(const std::vector<Vec3d>& polygon, const PolygonSplitPlan& plan) {
    std::vector<CutEdge> edges;
    for (const SplitCut& cut : plan.cuts) {
        edges.push_back({polygon[static_cast<std::size_t>(cut.from)],
                         polygon[static_cast<std::size_t>(cut.to)], cut.position});
    }
    return edges;
}
} // namespace

// Returns the first vertex within the tolerance, so a nearby position snaps to the existing
// vertex; otherwise it appends one. Existing indices never shift.
int FindOrAddVertex(RefSector& sector, const Vec3d& position) {
    for (std::size_t i = 0; i < sector.vertices.size(); ++i) {
        if (Same(sector.vertices[i], position)) {
            return static_cast<int>(i);
        }
    }
    sector.vertices.push_back(position);
    return static_cast<int>(sector.vertices.size()) - 1;
}

// Walks outward from `sector`, adding `point` to surfaces that have the edge a-b in either
// direction, and crosses into another sector through the adjoin of a surface it changed. Returns
// the number of surfaces changed, which is 0 when the edge has no length or the point is already
// one of its ends.
int InsertEdgePoint(RefLevel& level, int sector, const Vec3d& a, const Vec3d& b,
                    const Vec3d& point) {
    if (Same(a, b) || Same(point, a) || Same(point, b)) {
        return 0;
    }
    int changed = 0;
    std::vector<int> visited;
    std::deque<int> pending{sector};
    while (!pending.empty()) {
        const int current = pending.front();
        pending.pop_front();
        // Several surfaces may queue the same sector, and adjoins lead back to where the walk came
        // from; this check ends the loop.
        if (std::find(visited.begin(), visited.end(), current) != visited.end()) {
            continue;
        }
        visited.push_back(current);
        RefSector* owner = FindSector(level, current);
        if (owner == nullptr) {
            continue;
        }
        for (RefSurface& surface : owner->surfaces) {
            const std::size_t count = surface.corners.size();
            for (std::size_t k = 0; k < count; ++k) {
                const int u = surface.corners[k];
                const int v = surface.corners[(k + 1) % count];
                if (u < 0 || v < 0 || static_cast<std::size_t>(u) >= owner->vertices.size() ||
                    static_cast<std::size_t>(v) >= owner->vertices.size()) {
                    continue;
                }
                // Copies, not references: FindOrAddVertex may grow the vertex list and move its
                // elements.
                const Vec3d pu = owner->vertices[static_cast<std::size_t>(u)];
                const Vec3d pv = owner->vertices[static_cast<std::size_t>(v)];
                if (!((Same(pu, a) && Same(pv, b)) || (Same(pu, b) && Same(pv, a)))) {
                    continue;
                }
                const int inserted = FindOrAddVertex(*owner, point);
                MatchLightToCorners(surface);
                const double edgeLength = Length(pv - pu);
                // Measured from this surface's own first corner. On an edge of length 4 with the
                // point 1 from `pu`, t is 0.25, and lights 0.2 and 0.6 give 0.3.
                const double t = edgeLength > 0.0 ? Length(point - pu) / edgeLength : 0.0;
                const CornerLight light = Lerp(surface.light[k], surface.light[(k + 1) % count], t);
                surface.corners.insert(surface.corners.begin() + static_cast<long>(k + 1),
                                       inserted);
                surface.light.insert(surface.light.begin() + static_cast<long>(k + 1), light);
                ++changed;
                if (surface.HasAdjoin()) {
                    pending.push_back(surface.adjoinSector);
                }
                // The insertion has made `count` stale, so the scan stops at one insertion per
                // surface.
                break;
            }
        }
    }
    return changed;
}

// Adds those points that lie on the surface's outline as corners, along with the neighbours that
// share the edge. Points off the outline are ignored.
void ConformSurfaceToPoints(RefLevel& level, int sector, int surface,
                            const std::vector<Vec3d>& points) {
    for (const Vec3d& p : points) {
        // Looked up afresh for each point, since an earlier one may have divided an edge that this
        // one lies on.
        const RefSector* owner = FindSector(level, sector);
        const RefSurface* target = FindSurface(level, sector, surface);
        if (owner == nullptr || target == nullptr) {
            return;
        }
        const std::vector<Vec3d> polygon = SurfacePoints(*owner, *target);
        const std::size_t count = polygon.size();
        for (std::size_t k = 0; k < count; ++k) {
            const Vec3d& a = polygon[k];
            const Vec3d& b = polygon[(k + 1) % count];
            if (Same(p, a) || Same(p, b)) {
                break; // already a corner
            }
            if (DistanceToSegment(p, a, b) <= kSamePointTolerance) {
                InsertEdgePoint(level, sector, a, b, p);
                break;
            }
        }
    }
}

// True when the two surfaces name each other. A surface adjoined to itself is refused, as a split
// would otherwise cut it twice.
bool IsMutualAdjoin(const RefLevel& level, int sector, int surface) {
    const RefSurface* s = FindSurface(level, sector, surface);
    if (s == nullptr || !s->HasAdjoin()) {
        return false;
    }
    if (s->adjoinSector == sector && s->adjoinSurface == surface) {
        return false;
    }
    const RefSurface* mirror = FindSurface(level, s->adjoinSector, s->adjoinSurface);
    return mirror != nullptr && mirror->adjoinSector == sector && mirror->adjoinSurface == surface;
}

// Returns the index of the new front piece, while the back piece keeps the old index. Every
// refusal returns -1 before the first change, so the level is then untouched.
int SplitSurfaceByPlane(RefLevel& level, int sector, int surface, const Vec3d& normal,
                        const Vec3d& point) {
    const RefSurface* target = FindSurface(level, sector, surface);
    if (target == nullptr) {
        return -1;
    }
    const RefSector& owner = level.sectors[static_cast<std::size_t>(sector)];
    const std::vector<Vec3d> polygon = SurfacePoints(owner, *target);
    // The plan numbers corners by their place in `polygon`, so the two lists must match one to
    // one.
    if (polygon.size() != target->corners.size()) {
        return -1;
    }
    const auto plan = PlanPolygonSplit(polygon, normal, point);
    if (!plan) {
        return -1;
    }
    // Kept as a value because `target` may dangle once ApplySplit appends a surface.
    const bool hasMirror = target->HasAdjoin();
    int mirrorSector = -1;
    int mirrorSurface = -1;
    std::vector<Vec3d> mirrorPolygon;
    std::optional<PolygonSplitPlan> mirrorPlan;
    if (hasMirror) {
        // A one-sided adjoin cannot be cut consistently; refuse rather than leave a dangling
        // piece.
        if (!IsMutualAdjoin(level, sector, surface)) {
            return -1;
        }
        mirrorSector = target->adjoinSector;
        mirrorSurface = target->adjoinSurface;
        const RefSector& mirrorOwner = level.sectors[static_cast<std::size_t>(mirrorSector)];
        const RefSurface& mirror = mirrorOwner.surfaces[static_cast<std::size_t>(mirrorSurface)];
        mirrorPolygon = SurfacePoints(mirrorOwner, mirror);
        if (mirrorPolygon.size() != mirror.corners.size()) {
            return -1;
        }
        // Uses the same normal as the first plan, so front and back mean the same side for both
        // surfaces. The two back pieces keep their old indices, and their links to each other
        // remain right.
        mirrorPlan = PlanPolygonSplit(mirrorPolygon, normal, point);
        if (!mirrorPlan) {
            return -1;
        }
    }

    const int created = ApplySplit(level.sectors[static_cast<std::size_t>(sector)], surface, *plan);
    if (hasMirror) {
        const int mirrorCreated = ApplySplit(level.sectors[static_cast<std::size_t>(mirrorSector)],
                                             mirrorSurface, *mirrorPlan);
        // Fetched by index after both splits, because the mirror may lie in the same sector and
        // its split may move the surfaces. With 6 surfaces there, the new pieces are 6 and 7.
        RefSurface& piece = level.sectors[static_cast<std::size_t>(sector)]
                                .surfaces[static_cast<std::size_t>(created)];
        piece.adjoinSector = mirrorSector;
        piece.adjoinSurface = mirrorCreated;
        RefSurface& mirrorPiece = level.sectors[static_cast<std::size_t>(mirrorSector)]
                                      .surfaces[static_cast<std::size_t>(mirrorCreated)];
        mirrorPiece.adjoinSector = sector;
        mirrorPiece.adjoinSurface = created;
    }
    // Runs after both splits: an inserted corner could shift the corner numbers that the mirror's
    // plan relies on.
    for (const CutEdge& edge : CutEdges(polygon, *plan)) {
        InsertEdgePoint(level, sector, edge.a, edge.b, edge.point);
    }
    // The first pass does not cross the split pair, whose pieces already hold the cut points, so
    // the mirror's side needs its own. Edges already divided no longer match and gain no second
    // corner.
    if (hasMirror) {
        for (const CutEdge& edge : CutEdges(mirrorPolygon, *mirrorPlan)) {
            InsertEdgePoint(level, mirrorSector, edge.a, edge.b, edge.point);
        }
    }
    return created;
}

// Accepts `b` when it lists the corners of `a` in reverse order from any starting corner. Empty
// outlines or unequal counts fail.
bool CornersMirror(const std::vector<Vec3d>& a, const std::vector<Vec3d>& b, double tolerance) {
    const std::size_t count = a.size();
    if (count == 0 || b.size() != count) {
        return false;
    }
    const double limit = tolerance * tolerance;
    for (std::size_t start = 0; start < count; ++start) {
        if (DistanceSquared(a[0], b[start]) > limit) {
            continue;
        }
        bool all = true;
        for (std::size_t i = 1; i < count && all; ++i) {
            // Adding `count` keeps the unsigned index from wrapping below zero. With 4 corners and
            // start 1, a[1], a[2], a[3] meet b[0], b[3], b[2].
            all = DistanceSquared(a[i], b[(start + count - i) % count]) <= limit;
        }
        if (all) {
            return true;
        }
    }
    return false;
}

// Links both directions with the same flags, or changes nothing and returns false when a surface
// is not found, both are the same, or the outlines do not mirror.
bool PairAdjoin(RefLevel& level, int sectorA, int surfaceA, int sectorB, int surfaceB,
                std::uint32_t adjoinFlags) {
    RefSurface* a = FindSurface(level, sectorA, surfaceA);
    RefSurface* b = FindSurface(level, sectorB, surfaceB);
    if (a == nullptr || b == nullptr || a == b) {
        return false;
    }
    const auto polygonA = SurfacePoints(level.sectors[static_cast<std::size_t>(sectorA)], *a);
    const auto polygonB = SurfacePoints(level.sectors[static_cast<std::size_t>(sectorB)], *b);
    if (!CornersMirror(polygonA, polygonB, kMirrorTolerance)) {
        return false;
    }
    a->adjoinSector = sectorB;
    a->adjoinSurface = surfaceB;
    a->adjoinFlags = adjoinFlags;
    b->adjoinSector = sectorA;
    b->adjoinSurface = surfaceA;
    b->adjoinFlags = adjoinFlags;
    return true;
}

// Surfaces refer to vertices by index, so they follow without being touched.
void MoveLevel(RefLevel& level, const Vec3d& by) {
    for (RefSector& sector : level.sectors) {
        for (Vec3d& v : sector.vertices) {
            v = v + by;
        }
    }
    for (RefLight& light : level.lights) {
        light.position = light.position + by;
    }
}
