// The clean-split test: a cut must leave exactly two pieces meeting along one segment, or the host
// would be asked for a split it cannot make sensibly (slivers, touching corners, cuts along edges).

#include "cleave/CleavePolygon.h"

#include <cmath>
#include <cstddef>

namespace {

// Distance from the plane below which a corner counts as lying on it. The two limits after it are
// squared lengths: edges of 1e-10 or less are rejected, and crossings within 1e-6 of each other
// are one point.
constexpr double kOnPlaneTolerance = 1e-4;
constexpr double kShortEdgeSq = 1e-20;
constexpr double kCrossingMergeSq = 1e-12;

bool IsFinite(float3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Widens before subtracting, so that the tiny differences compared with the limits above are not
// rounded to float.
double DistanceSqD(float3 a, float3 b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    const double dz = double(a.z) - double(b.z);
    return dx * dx + dy * dy + dz * dz;
}

// Up to two distinct crossing points; a third distinct one makes the split unclean.
class CrossingPoints {
public:
    // Returns true for a repeat of a stored point without counting it again, and false only for a
    // third distinct one.
    bool Add(float3 p) {
        for (int i = 0; i < nCount; ++i) {
            if (DistanceSqD(aPoints[i], p) <= kCrossingMergeSq) {
                return true;
            }
        }
        if (nCount == 2) {
            return false;
        }
        aPoints[nCount++] = p;
        return true;
    }
    int Count() const { return nCount; }

private:
    float3 aPoints[2]{};
    int nCount = 0;
};

} // namespace

bool SplitsCleanly(const std::vector<float3>& points, const CleavePlane& plane) {
    const std::size_t n = points.size();
    if (n < 3) {
        return false;
    }
    for (const float3& p : points) {
        if (!IsFinite(p)) {
            return false;
        }
    }
    // The index wraps, so the closing edge from the last corner to the first is checked too.
    for (std::size_t i = 0; i < n; ++i) {
        if (DistanceSqD(points[(i + 1) % n], points[i]) <= kShortEdgeSq) {
            return false;
        }
    }

    std::vector<double> dist(n);
    std::vector<int> side(n);
    bool bAbove = false;
    bool bBelow = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = SignedDistance(plane, points[i]);
        if (!std::isfinite(d)) {
            return false;
        }
        dist[i] = d;
        // Sorts each corner to above (1), below (-1) or on the plane (0): a distance of 0.00005
        // gives 0, and -0.5 gives -1.
        side[i] = std::fabs(d) < kOnPlaneTolerance ? 0 : (d > 0.0 ? 1 : -1);
        bAbove = bAbove || side[i] > 0;
        bBelow = bBelow || side[i] < 0;
    }
    if (!bAbove || !bBelow) {
        return false;
    }

    CrossingPoints crossings;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // Edges with an end on the plane are left to the corner loop below, so one crossing is not
        // computed in two ways.
        if (side[i] == 0 || side[j] == 0 || side[i] == side[j]) {
            continue;
        }
        const double denom = dist[i] - dist[j];
        if (denom == 0.0 || !std::isfinite(denom)) {
            return false;
        }
        // The distances have opposite signs here, so t is the fraction of the way from i to j: 3
        // and -1 give 3 / 4 = 0.75.
        const double t = dist[i] / denom;
        if (!std::isfinite(t) || t < 0.0 || t > 1.0) {
            return false;
        }
        const float3 a = points[i];
        const float3 b = points[j];
        const float3 crossing = {float(a.x + (double(b.x) - a.x) * t),
                                 float(a.y + (double(b.y) - a.y) * t),
                                 float(a.z + (double(b.z) - a.z) * t)};
        if (!crossings.Add(crossing)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (side[i] != 0) {
            continue;
        }
        const int before = side[(i + n - 1) % n];
        const int after = side[(i + 1) % n];
        // A corner on the plane counts as a crossing only if its neighbours lie on opposite sides.
        // A neighbour also on the plane means a cut along an edge, and equal sides mean the plane
        // just touches the corner. A square cut along its diagonal has sides 0, 1, 0, -1 and
        // passes.
        if (before == 0 || after == 0 || before == after) {
            return false;
        }
        if (!crossings.Add(points[i])) {
            return false;
        }
    }
    // Crossings that merged into a single point leave a count of 1, which is refused.
    return crossings.Count() == 2;
}
