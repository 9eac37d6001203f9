/*
 * Measures how far a polygon is from flat or convex, plans how a plane cuts it in two, and clips
 * or simplifies corner lists. The shape checks take their direction from UnitNormal, and so from
 * the Newell sum, which makes corner order significant. PlanPolygonSplit sorts the corners by
 * signed distance and returns indices and cut points rather than finished pieces, so its caller
 * can build them and interpolate its own corner attributes. The functions share no state.
 */
#include "refhost/geometry/PolygonGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

Vec3d NewellNormal(const std::vector<Vec3d>& polygon) {
    Vec3d n;
    const std::size_t count = polygon.size();
    if (count == 0) {
        return n;
    }
    // Relative to the first corner, so that the polygon gives the same normal wherever it lies.
    const Vec3d origin = polygon[0];
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3d a = polygon[i] - origin;
        const Vec3d b = polygon[(i + 1) % count] - origin;
        // Each term covers one edge, and the wrapped index closes the loop. For the square (0,0),
        // (1,0), (1,1), (0,1) at z = 0 only the third edge adds to n.z, (1 - 0) * (1 + 1) = 2:
        // twice the area, pointing to +z for counter-clockwise corners.
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

std::optional<Vec3d> UnitNormal(const std::vector<Vec3d>& polygon) {
    if (polygon.size() < 3) {
        return std::nullopt;
    }
    const Vec3d n = NewellNormal(polygon);
    const double length = Length(n);
    // Written as a negated comparison so that a NaN length is refused too. The lower bound keeps 1
    // / length finite.
    if (!(length > 1e-300) || !std::isfinite(length)) {
        return std::nullopt;
    }
    return n * (1.0 / length);
}

Vec3d Centroid(const std::vector<Vec3d>& polygon) {
    Vec3d sum;
    for (const Vec3d& p : polygon) {
        sum = sum + p;
    }
    return polygon.empty() ? sum : sum * (1.0 / static_cast<double>(polygon.size()));
}

double PlanarityDeviation(const std::vector<Vec3d>& polygon) {
    const auto normal = UnitNormal(polygon);
    // Without a normal there is no plane to measure from, so 0 here does not prove that the
    // polygon is flat; UnitNormal tells the two cases apart.
    if (!normal) {
        return 0.0;
    }
    const Vec3d center = Centroid(polygon);
    double worst = 0.0;
    for (const Vec3d& p : polygon) {
        worst = std::max(worst, std::fabs(Dot(*normal, p - center)));
    }
    return worst;
}

double ConvexityDeviation(const std::vector<Vec3d>& polygon) {
    const auto normal = UnitNormal(polygon);
    if (!normal) {
        return 0.0;
    }
    const std::size_t count = polygon.size();
    double worst = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3d& a = polygon[i];
        const Vec3d& b = polygon[(i + 1) % count];
        // Seen against the normal the corners run counter-clockwise, so this points to the inner
        // side of the edge: normal +z and an edge along +x give +y.
        Vec3d inward = Cross(*normal, b - a);
        const double length = Length(inward);
        // A repeated corner makes an edge with no direction, which cannot bound anything.
        if (!(length > 0.0)) {
            continue;
        }
        inward = inward * (1.0 / length);
        for (const Vec3d& p : polygon) {
            // The dot product is negative for a corner outside the edge, hence the sign. Starting
            // from 0, corners on the inner side never change the result.
            worst = std::max(worst, -Dot(inward, p - a));
        }
    }
    return worst;
}

namespace {
int Classify(double distance) {
    if (distance > kSplitPlaneTolerance) {
        return 1;
    }
    if (distance < -kSplitPlaneTolerance) {
        return -1;
    }
    return 0;
}

// Exactly two sign changes around the polygon, no touching corner inside a one-sided run,
// and at most one on-plane corner at each crossing.
bool CrossesTwiceCleanly(const std::vector<int>& classes) {
    const std::size_t count = classes.size();
    std::size_t start = 0;
    // Starting at a corner off the plane keeps a run of on-plane corners from being split between
    // the two ends of the list.
    while (start < count && classes[start] == 0) {
        ++start;
    }
    if (start == count) {
        return false;
    }
    int previous = classes[start];
    int changes = 0;
    int zeros = 0;
    // Runs up to k == count, which is the starting corner again, so the change that closes the
    // loop is counted: 1, 1, -1, -1 changes at the third corner and again on the return to the
    // first.
    for (std::size_t k = 1; k <= count; ++k) {
        const int c = classes[(start + k) % count];
        if (c == 0) {
            ++zeros;
            continue;
        }
        if (c != previous) {
            ++changes;
            if (zeros > 1) {
                return false;
            }
        } else if (zeros > 0) {
            // The same side before and after an on-plane corner means the plane only touches
            // there, as in 1, 0, 1, -1.
            return false;
        }
        zeros = 0;
        previous = c;
    }
    return changes == 2;
}
} // namespace

std::optional<PolygonSplitPlan> PlanPolygonSplit(const std::vector<Vec3d>& polygon,
                                                 const Vec3d& normal, const Vec3d& point) {
    const std::size_t count = polygon.size();
    const double length = Length(normal);
    if (count < 3 || !IsFinite(point) || !std::isfinite(length) || !(length > 1e-300)) {
        return std::nullopt;
    }
    // Distances must be true lengths for kSplitPlaneTolerance to apply, whatever the length of the
    // given normal.
    const Vec3d unit = normal * (1.0 / length);
    std::vector<double> distances(count);
    std::vector<int> classes(count);
    bool anyFront = false;
    bool anyBack = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsFinite(polygon[i])) {
            return std::nullopt;
        }
        distances[i] = Dot(unit, polygon[i] - point);
        if (!std::isfinite(distances[i])) {
            return std::nullopt;
        }
        classes[i] = Classify(distances[i]);
        anyFront = anyFront || classes[i] > 0;
        anyBack = anyBack || classes[i] < 0;
    }
    if (!anyFront || !anyBack || !CrossesTwiceCleanly(classes)) {
        return std::nullopt;
    }

    PolygonSplitPlan plan;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = (i + 1) % count;
        const int corner = static_cast<int>(i);
        // An on-plane corner passes both this test and the next, so both pieces get it and no cut
        // point is needed there.
        if (classes[i] <= 0) {
            plan.back.push_back({corner, -1});
        }
        if (classes[i] >= 0) {
            plan.front.push_back({corner, -1});
        }
        // Negative only when the ends lie strictly on opposite sides. The distances then differ by
        // more than twice the tolerance, so the division below cannot be by zero.
        if (classes[i] * classes[j] < 0) {
            // Interpolate from the lexicographically smaller end, so that the same edge walked
            // the other way (by a neighbour or a mirror) gives the same bits.
            const bool forward = !LexLess(polygon[j], polygon[i]);
            const Vec3d& lo = forward ? polygon[i] : polygon[j];
            const Vec3d& hi = forward ? polygon[j] : polygon[i];
            const double dLo = forward ? distances[i] : distances[j];
            const double dHi = forward ? distances[j] : distances[i];
            // With dLo = -1 and dHi = 3, s = -1 / -4 = 0.25 from lo. If the edge runs from hi to
            // lo, t becomes 0.75, since t is counted from corner i.
            const double s = dLo / (dLo - dHi);
            SplitCut cut;
            cut.from = corner;
            cut.to = static_cast<int>(j);
            cut.t = forward ? s : 1.0 - s;
            cut.position = lo + (hi - lo) * s;
            const int cutIndex = static_cast<int>(plan.cuts.size());
            plan.cuts.push_back(cut);
            // Added between corners i and j in both lists, which keeps each piece in loop order. A
            // square with corners 0 and 3 behind gives back 0, cut 0, cut 1, 3 and front cut 0, 1,
            // 2, cut 1.
            plan.back.push_back({-1, cutIndex});
            plan.front.push_back({-1, cutIndex});
        }
    }
    if (plan.back.size() < 3 || plan.front.size() < 3) {
        return std::nullopt;
    }
    return plan;
}

bool IsInsideAll(const std::vector<InwardPlane>& planes, const Vec3d& p, double tolerance) {
    for (const InwardPlane& plane : planes) {
        if (Dot(plane.normal, p - plane.point) < -tolerance) {
            return false;
        }
    }
    return true;
}

double DistanceToSegment(const Vec3d& p, const Vec3d& a, const Vec3d& b) {
    const Vec3d e = b - a;
    const double lengthSquared = LengthSquared(e);
    double t = 0.0;
    if (lengthSquared > 0.0) {
        // Clamping measures from the nearer end when p projects past it: for a = 0, b = 2 and p =
        // 3 on one axis, t = 6 / 4 becomes 1 and the distance is 1. When a equals b, t stays 0 and
        // the distance is to a.
        t = std::clamp(Dot(p - a, e) / lengthSquared, 0.0, 1.0);
    }
    return Length(p - (a + e * t));
}

std::vector<Vec3d> ClipConvexPolygon(std::vector<Vec3d> polygon,
                                     const std::vector<InwardPlane>& planes) {
    for (const InwardPlane& plane : planes) {
        if (polygon.empty()) {
            break;
        }
        std::vector<Vec3d> out;
        const std::size_t count = polygon.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Vec3d& previous = polygon[(i + count - 1) % count];
            const Vec3d& current = polygon[i];
            const double dPrevious = Dot(plane.normal, previous - plane.point);
            const double dCurrent = Dot(plane.normal, current - plane.point);
            const bool previousInside = dPrevious >= 0.0;
            const bool currentInside = dCurrent >= 0.0;
            // The crossing goes in before the current corner to keep the order. A corner exactly
            // on the plane counts as inside; if the next one is outside, t is 0 and the corner is
            // repeated, which SimplifyPolygon can remove.
            if (previousInside != currentInside) {
                const double t = dPrevious / (dPrevious - dCurrent);
                out.push_back(previous + (current - previous) * t);
            }
            if (currentInside) {
                out.push_back(current);
            }
        }
        polygon = std::move(out);
    }
    return polygon;
}

std::vector<Vec3d> SimplifyPolygon(const std::vector<Vec3d>& polygon, double tolerance) {
    std::vector<Vec3d> points;
    for (const Vec3d& p : polygon) {
        // Compared with the last corner kept, not the last one read, so a chain of short steps
        // cannot vanish whole: with tolerance 1, points at 0, 0.6 and 1.2 keep 0 and 1.2.
        if (points.empty() || DistanceSquared(points.back(), p) > tolerance * tolerance) {
            points.push_back(p);
        }
    }
    while (points.size() > 1 &&
           DistanceSquared(points.front(), points.back()) <= tolerance * tolerance) {
        points.pop_back();
    }
    bool changed = true;
    // Each removal gives two corners new neighbours, so the scan starts over. A loop that
    // collapses to a line ends with fewer than three points, which the caller must expect.
    while (changed && points.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec3d& before = points[(i + points.size() - 1) % points.size()];
            const Vec3d& after = points[(i + 1) % points.size()];
            // Measured to the segment, not the endless line, so the tip of a spike that reaches
            // beyond both neighbours stays.
            if (DistanceToSegment(points[i], before, after) <= tolerance) {
                points.erase(points.begin() + static_cast<long>(i));
                changed = true;
                // The erase invalidates before and after, so the scan must not go on with them.
                break;
            }
        }
    }
    return points;
}
