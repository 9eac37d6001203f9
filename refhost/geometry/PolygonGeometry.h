#pragma once
// Exact (double-precision) polygon geometry of the reference host: normals, centroids,
// containment, shape checks and the plan of a polygon cut by a plane.

#include "refhost/level/Vec3d.h"

#include <optional>
#include <vector>

// Newell's normal, not normalised; its length is twice the polygon's area.
Vec3d NewellNormal(const std::vector<Vec3d>& polygon);
// Unit Newell normal; nullopt for a degenerate polygon.
std::optional<Vec3d> UnitNormal(const std::vector<Vec3d>& polygon);
// Mean of the corners; the origin for an empty list.
Vec3d Centroid(const std::vector<Vec3d>& polygon);

// Largest distance of a corner from the plane through the centroid with the Newell normal.
double PlanarityDeviation(const std::vector<Vec3d>& polygon);
// Largest distance by which a corner lies outside an edge's inner half-plane (0 for a
// convex polygon).
double ConvexityDeviation(const std::vector<Vec3d>& polygon);

// Corners closer than this to a cutting plane count as lying on it.
inline constexpr double kSplitPlaneTolerance = 1e-6;

// One new point where the cutting plane crosses the edge from corner `from` to corner `to`.
struct SplitCut {
    int from = 0;
    int to = 0;
    double t = 0.0; // position along from -> to, for interpolating corner attributes
    Vec3d position;
};

// A corner of a piece: an original corner (corner >= 0) or a cut point (cut >= 0).
struct SplitCorner {
    int corner = -1;
    int cut = -1;
};

struct PolygonSplitPlan {
    std::vector<SplitCorner> back;  // signed distance <= 0, in the original corner order
    std::vector<SplitCorner> front; // signed distance >= 0
    std::vector<SplitCut> cuts;     // zero, one or two
};

// Plans the cut of a convex polygon by the plane through `point` with normal `normal` (any
// length). Nullopt unless the plane divides the polygon into two proper pieces: it must have
// corners strictly on both sides, cross the boundary exactly twice, and touch at most one
// corner at each crossing. Cut points are computed from the edge's end points in a fixed
// order, so two polygons sharing an edge get bit-identical cut points.
std::optional<PolygonSplitPlan> PlanPolygonSplit(const std::vector<Vec3d>& polygon,
                                                 const Vec3d& normal, const Vec3d& point);

// True when `p` lies inside or on every plane of the convex volume given by inward unit
// normals and points on each plane, within `tolerance`.
struct InwardPlane {
    Vec3d normal;
    Vec3d point;
};
bool IsInsideAll(const std::vector<InwardPlane>& planes, const Vec3d& p, double tolerance);

// Keeps the part of a convex polygon on the inner side of every plane (Sutherland-Hodgman).
std::vector<Vec3d> ClipConvexPolygon(std::vector<Vec3d> polygon,
                                     const std::vector<InwardPlane>& planes);

// Drops corners that repeat their predecessor or lie on the line through their neighbours
// (within `tolerance`).
std::vector<Vec3d> SimplifyPolygon(const std::vector<Vec3d>& polygon, double tolerance);

// Distance from `p` to the segment a-b.
double DistanceToSegment(const Vec3d& p, const Vec3d& a, const Vec3d& b);
