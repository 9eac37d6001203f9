/*
 * Walks a level and collects every fault it finds as an error or a warning, instead of stopping at
 * the first. Index checks come before the shape checks that rely on them: each surface reports
 * whether its corners can be used, and a sector is tested for convexity only when all its surfaces
 * can. Adjoins are checked from each side in turn. CountOpenEdges stands apart and matches surface
 * edges by position.
 */
#include "refhost/levelfile/LevelCheck.h"

#include "refhost/geometry/LevelEdit.h"
#include "refhost/geometry/PolygonGeometry.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

namespace {
// %g keeps six significant digits, enough for a message, and turns to exponent form for very small
// or large values.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Takes a copy because sorting reorders it; std::unique only drops neighbours that are equal.
// Corners 0, 1, 1, 2 give 3.
std::size_t CountDistinct(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    return static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

std::string SurfacePlace(std::size_t s, std::size_t f) {
    return "sectors[" + std::to_string(s) + "].surfaces[" + std::to_string(f) + "]";
}

// Holds a reference to the level, which must outlive the checker.
class Checker {
public:
    explicit Checker(const RefLevel& level) : level_(level) {}

    std::vector<LevelIssue> Run() {
        const int layerCount = static_cast<int>(level_.layers.size());
        for (std::size_t i = 0; i < level_.selection.size(); ++i) {
            CheckIndex([&] { return "selection[" + std::to_string(i) + "]"; }, "sector",
                       level_.selection[i], static_cast<int>(level_.sectors.size()));
        }
        for (std::size_t i = 0; i < level_.lights.size(); ++i) {
            CheckIndex([&] { return "lights[" + std::to_string(i) + "].layer"; }, "layer",
                       level_.lights[i].layer, layerCount);
        }
        for (std::size_t s = 0; s < level_.sectors.size(); ++s) {
            CheckSector(s, layerCount);
        }
        // Moves the list out, so a Checker is good for one run.
        return std::move(issues_);
    }

private:
    void Error(std::string place, std::string message) {
        issues_.push_back({true, std::move(place), std::move(message)});
    }
    void Warning(std::string place, std::string message) {
        issues_.push_back({false, std::move(place), std::move(message)});
    }

    // `place` renders the place's text; it runs only for a fault.
    template <typename PlaceText>
    bool CheckIndex(PlaceText place, const char* what, long long index, int count) {
        // With a count of 4 the valid indices are 0 to 3; with a count of 0 every index is an
        // error.
        if (index < 0 || index >= count) {
            Error(place(), std::string(what) + " " + std::to_string(index) +
                               " is out of range (there are " + std::to_string(count) + ")");
            return false;
        }
        return true;
    }

    void CheckSector(std::size_t s, int layerCount) {
        const RefSector& sector = level_.sectors[s];
        CheckIndex([&] { return "sectors[" + std::to_string(s) + "].layer"; }, "layer",
                   sector.layer, layerCount);
        bool shapesUsable = true;
        for (std::size_t f = 0; f < sector.surfaces.size(); ++f) {
            // CheckSurface stands on the left of && so that it still runs, and reports, after an
            // earlier surface has failed.
            shapesUsable = CheckSurface(s, f) && shapesUsable;
        }
        // CheckSectorConvex indexes the vertices with the raw corner numbers, so one corner out of
        // range in any surface rules it out.
        if (shapesUsable) {
            CheckSectorConvex(s);
        }
    }

    // Returns whether the surface's corners are usable for shape checks.
    bool CheckSurface(std::size_t s, std::size_t f) {
        const RefSector& sector = level_.sectors[s];
        const RefSurface& surface = sector.surfaces[f];
        const auto place = [&] { return SurfacePlace(s, f); };
        const int vertexCount = static_cast<int>(sector.vertices.size());
        bool cornersOk = true;
        for (std::size_t k = 0; k < surface.corners.size(); ++k) {
            // As in CheckSector, the call comes first so that every bad corner is reported, not
            // just the first.
            cornersOk = CheckIndex([&] { return place() + ".corners[" + std::to_string(k) + "]"; },
                                   "vertex", surface.corners[k], vertexCount) &&
                        cornersOk;
        }
        // Counts indices, not positions: two different vertices at the same place still count as
        // two here, and a surface they flatten is left to the area test below.
        const std::size_t distinct = CountDistinct(surface.corners);
        if (distinct < 3) {
            Error(place() + ".corners", "a surface needs at least 3 distinct corners, it has " +
                                            std::to_string(distinct));
            cornersOk = false;
        }
        // A wrong light count is an error but does not make the corners unusable, because the
        // shape checks never read the light.
        if (surface.light.size() != surface.corners.size()) {
            Error(place() + ".light", std::to_string(surface.light.size()) + " entries for " +
                                          std::to_string(surface.corners.size()) + " corners");
        }
        // Runs even with bad corners, since the link itself can still be checked; `cornersOk` only
        // holds back the comparison of positions.
        if (surface.HasAdjoin()) {
            CheckAdjoin(s, f, cornersOk);
        }
        if (!cornersOk) {
            return false;
        }
        const auto polygon = SurfacePoints(sector, surface);
        // Without a normal there is no plane to measure from, so the two deviation tests are
        // skipped. The result is still true because the corner indices are valid, and
        // CheckSectorConvex passes over such a surface itself.
        if (!UnitNormal(polygon)) {
            Warning(place(), "the surface has no area");
            return true;
        }
        const double planarity = PlanarityDeviation(polygon);
        if (planarity > kShapeTolerance) {
            Warning(place(), "the surface is not planar (a corner lies " + Number(planarity) +
                                 " from its plane)");
        }
        const double convexity = ConvexityDeviation(polygon);
        if (convexity > kShapeTolerance) {
            Warning(place(), "the surface is not convex (a corner lies " + Number(convexity) +
                                 " outside an edge)");
        }
        return true;
    }

    void CheckAdjoin(std::size_t s, std::size_t f, bool cornersOk) {
        const RefSurface& surface = level_.sectors[s].surfaces[f];
        const std::string place = SurfacePlace(s, f) + ".adjoin";
        // Each test here returns on failure because the next one indexes with the value just
        // checked.
        if (!CheckIndex([&] { return place + ".sector"; }, "sector", surface.adjoinSector,
                        static_cast<int>(level_.sectors.size()))) {
            return;
        }
        const RefSector& other = level_.sectors[static_cast<std::size_t>(surface.adjoinSector)];
        if (!CheckIndex([&] { return place + ".surface"; }, "surface", surface.adjoinSurface,
                        static_cast<int>(other.surfaces.size()))) {
            return;
        }
        const std::string mirrorName = "surface " + std::to_string(surface.adjoinSurface) +
                                       " of sector " + std::to_string(surface.adjoinSector);
        // Has to come before the test for adjoining back, which a surface that names itself would
        // pass.
        if (static_cast<std::size_t>(surface.adjoinSector) == s &&
            static_cast<std::size_t>(surface.adjoinSurface) == f) {
            Error(place, "the surface adjoins itself");
            return;
        }
        const RefSurface& mirror = other.surfaces[static_cast<std::size_t>(surface.adjoinSurface)];
        // Sector 3, surface 2 may name sector 7, surface 5 only if that surface names sector 3,
        // surface 2 in return. If it names another, the error lands on this side, and the other
        // link is judged when its own surface is checked.
        if (mirror.adjoinSector != static_cast<int>(s) ||
            mirror.adjoinSurface != static_cast<int>(f)) {
            Error(place, mirrorName + " does not adjoin back");
            return;
        }
        if (!cornersOk) {
            return;
        }
        const auto mine = SurfacePoints(level_.sectors[s], surface);
        const auto theirs = SurfacePoints(other, mirror);
        // SurfacePoints leaves out corners with no vertex, so a size mismatch means the other
        // surface has a bad index. That is reported at that surface, and comparing the remaining
        // points here would only add a misleading error.
        if (mirror.corners.size() == theirs.size() &&
            !CornersMirror(mine, theirs, kMirrorTolerance)) {
            Error(place, "the corners of " + mirrorName +
                             " are not this surface's corners in reverse order");
        }
    }

    void CheckSectorConvex(std::size_t s) {
        const RefSector& sector = level_.sectors[s];
        // Only vertices that some surface uses are tested, each once; a stray vertex in the list
        // cannot make the sector non-convex.
        std::vector<int> used;
        for (const RefSurface& surface : sector.surfaces) {
            used.insert(used.end(), surface.corners.begin(), surface.corners.end());
        }
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        double worst = 0.0;
        std::size_t worstSurface = 0;
        int worstVertex = -1;
        for (std::size_t f = 0; f < sector.surfaces.size(); ++f) {
            const auto polygon = SurfacePoints(sector, sector.surfaces[f]);
            const auto normal = UnitNormal(polygon);
            if (!normal) {
                continue;
            }
            const Vec3d center = Centroid(polygon);
            for (const int v : used) {
                // Takes the normal as pointing into the sector, so a vertex on the inner side
                // gives a negative value. With normal (0, 0, 1) and the centre at z = 0, a vertex
                // at z = 2 gives -2 and one at z = -0.5 gives 0.5, which is outside.
                const double outside =
                    -Dot(*normal, sector.vertices[static_cast<std::size_t>(v)] - center);
                if (outside > worst) {
                    worst = outside;
                    worstSurface = f;
                    worstVertex = v;
                }
            }
        }
        // Gives at most one warning per sector, for the worst vertex. The tolerance is above zero,
        // so `worstVertex` has been set whenever this is reached with a true condition.
        if (worst > kShapeTolerance) {
            Warning("sectors[" + std::to_string(s) + "]",
                    "the sector is not convex (vertex " + std::to_string(worstVertex) + " lies " +
                        Number(worst) + " behind surface " + std::to_string(worstSurface) + ")");
        }
    }

    const RefLevel& level_;
    std::vector<LevelIssue> issues_;
};
} // namespace

std::vector<LevelIssue> CheckLevel(const RefLevel& level) {
    return Checker(level).Run();
}

// Counts each directed edge and compares it with the count of its reverse. In a closed cube the 24
// directed edges all pair up, giving 0; with one face removed, four edges lose their partner and
// the result is 4.
int CountOpenEdges(const RefSector& sector) {
    using Key = std::tuple<double, double, double, double, double, double>;
    std::map<Key, int> directed;
    const auto key = [](const Vec3d& a, const Vec3d& b) {
        // The key holds exact coordinates rather than indices, so duplicate vertices at one
        // position match, while the smallest difference leaves an edge open.
        return Key{a.x, a.y, a.z, b.x, b.y, b.z};
    };
    for (const RefSurface& surface : sector.surfaces) {
        const auto polygon = SurfacePoints(sector, surface);
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            // The remainder joins the last corner back to the first. An empty polygon never enters
            // the loop, so there is no division by zero.
            ++directed[key(polygon[k], polygon[(k + 1) % polygon.size()])];
        }
    }
    int open = 0;
    for (const auto& [edge, count] : directed) {
        const Vec3d a{std::get<0>(edge), std::get<1>(edge), std::get<2>(edge)};
        const Vec3d b{std::get<3>(edge), std::get<4>(edge), std::get<5>(edge)};
        const auto reverse = directed.find(key(b, a));
        const int matched = reverse == directed.end() ? 0 : reverse->second;
        // Unequal counts add up from both directions: an edge run twice one way and once the other
        // adds 2 and then 1.
        if (matched != count) {
            open += count;
        }
    }
    return open;
}
