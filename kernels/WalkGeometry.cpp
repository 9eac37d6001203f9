#include "kernels/WalkGeometry.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/SectorExit.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t kEdgeQuadBytes = sizeof(SWalkEdgeQuad);
// The most edge quads whose byte offsets fit the blocks' 32-bit fields.
constexpr std::uint64_t kMaxEdgeQuads = std::numeric_limits<std::uint32_t>::max() / kEdgeQuadBytes;

// A surface with no corners (or a count too large to be one) is never crossed.
bool HasCorners(const SSurface& s) {
    return static_cast<std::int32_t>(s.nNumVertices) > 0;
}

std::uint32_t Corners(const SSurface& s) {
    return HasCorners(s) ? s.nNumVertices : 0;
}

// Lane `lane` of three side-by-side coordinate arrays.
void SetLane(float (&x)[kWalkLanes], float (&y)[kWalkLanes], float (&z)[kWalkLanes],
             std::uint32_t lane, float3 v) {
    x[lane] = v.x;
    y[lane] = v.y;
    z[lane] = v.z;
}

struct Edge {
    SEdgeFrame frame;
    float3 inward; // cross(normal, next corner - corner): as long as the edge, to order them
};

double Dot(float3 u, float3 v) {
    return double(u.x) * v.x + double(u.y) * v.y + double(u.z) * v.z;
}

// Parallel inward normals pointing the same way: edges along one line of a convex polygon.
bool SameLine(float3 u, float3 v) {
    const double d = Dot(u, v);
    return d > 0.0 && d * d >= (1.0 - 1e-9) * Dot(u, u) * Dot(v, v);
}

// The order in which the walk tests a polygon's edges, into `order`. The first quad gets, longest
// first, edges along lines not yet taken: a point outside a convex polygon lies outside one of its
// lines, so when there are at most four lines (a wall piece whose sides are split at the corners
// of a doorway) one quad rejects it. The other edges follow in corner order. Every edge is still
// tested, so the answer is the same in any order.
void EdgeOrder(const std::vector<Edge>& edges, std::vector<std::uint32_t>& order) {
    const std::uint32_t count = std::uint32_t(edges.size());
    order.clear();
    const auto picked = [&](std::uint32_t k) {
        return std::find(order.begin(), order.end(), k) != order.end();
    };
    while (count > kWalkLanes && order.size() < kWalkLanes) {
        std::uint32_t best = count;
        double bestLength = -1.0;
        for (std::uint32_t k = 0; k < count; ++k) {
            const double length = Dot(edges[k].inward, edges[k].inward);
            if (length <= bestLength || picked(k) ||
                std::any_of(order.begin(), order.end(), [&](std::uint32_t j) {
                    return SameLine(edges[j].inward, edges[k].inward);
                })) {
                continue;
            }
            best = k;
            bestLength = length;
        }
        if (best == count) {
            break; // every line has an edge in the first quad
        }
        order.push_back(best);
    }
    const std::ptrdiff_t picks = std::ptrdiff_t(order.size());
    for (std::uint32_t k = 0; k < count; ++k) {
        // Iterators are taken afresh: the vector grows in this loop.
        const auto picksEnd = order.begin() + picks;
        if (std::find(order.begin(), picksEnd, k) == picksEnd) {
            order.push_back(k);
        }
    }
}

// A surface's edges, four to a quad, appended to `quads`; `edges` and `order` are scratch.
void AppendEdgeQuads(const LightingResources& r, const SSurface& s,
                     std::vector<SWalkEdgeQuad>& quads, std::vector<Edge>& edges,
                     std::vector<std::uint32_t>& order) {
    const std::uint32_t count = s.nNumVertices;
    const float3 n = xyz(s.normal);
    const float3 first = xyz(r.aVertices[s.nFirstVertex].position);
    edges.resize(count);
    float3 v1 = first;
    for (std::uint32_t k = 0; k < count; ++k) {
        const float3 v2 =
            k + 1 == count ? first : xyz(r.aVertices[s.nFirstVertex + k + 1].position);
        edges[k] = {EdgeFrame(n, first, v1, v2), cross(n, v2 - v1)};
        v1 = v2;
    }
    EdgeOrder(edges, order);
    for (std::uint32_t k = 0; k < count; ++k) {
        if (k % kWalkLanes == 0) {
            quads.emplace_back();
        }
        const Edge& edge = edges[order[k]];
        SWalkEdgeQuad& quad = quads.back();
        const std::uint32_t lane = k % kWalkLanes;
        SetLane(quad.cornerX, quad.cornerY, quad.cornerZ, lane, edge.frame.corner);
        SetLane(quad.inwardX, quad.inwardY, quad.inwardZ, lane, edge.frame.inward);
    }
}

} // namespace

std::unique_ptr<WalkGeometry> BuildWalkGeometry(const LightingResources& r) {
    if (r.aSectors.data() == nullptr || r.aSurfaces.data() == nullptr ||
        r.aVertices.data() == nullptr) {
        return nullptr;
    }
    // Surfaces normally share no corners, so their edges number the corners.
    std::uint64_t quads = 0;
    for (std::uint32_t i = 0; i < r.aSurfaces.size(); ++i) {
        const SSurface& s = r.aSurfaces[i];
        if (HasCorners(s) && std::uint64_t(s.nFirstVertex) + s.nNumVertices > r.aVertices.size()) {
            return nullptr;
        }
        if (s.nAdjoinSector >= 0 && std::uint32_t(s.nAdjoinSector) >= r.aSectors.size()) {
            return nullptr;
        }
        quads += (std::uint64_t(Corners(s)) + kWalkLanes - 1) / kWalkLanes;
        if (quads > std::uint64_t(r.aVertices.size()) + r.aSurfaces.size() + 4096 ||
            quads > kMaxEdgeQuads) {
            return nullptr;
        }
    }
    // Sectors normally share no surfaces either.
    std::uint64_t surfaceSlots = 0;
    for (std::uint32_t i = 0; i < r.aSectors.size(); ++i) {
        const SSector& sector = r.aSectors[i];
        if (std::uint64_t(sector.nFirstSurface) + sector.nNumSurfaces > r.aSurfaces.size()) {
            return nullptr;
        }
        surfaceSlots += sector.nNumSurfaces;
        if (surfaceSlots > 2 * std::uint64_t(r.aSurfaces.size()) + 1024) {
            return nullptr;
        }
    }

    auto walk = std::make_unique<WalkGeometry>();
    // Surface i's quads, as appended, are [quadStart[i], quadStart[i + 1]).
    std::vector<std::uint32_t> quadStart(std::size_t(r.aSurfaces.size()) + 1);
    walk->edgeQuads.reserve(quads);
    std::vector<Edge> edges;
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < r.aSurfaces.size(); ++i) {
        quadStart[i] = std::uint32_t(walk->edgeQuads.size());
        if (HasCorners(r.aSurfaces[i])) {
            AppendEdgeQuads(r, r.aSurfaces[i], walk->edgeQuads, edges, order);
        }
    }
    quadStart[r.aSurfaces.size()] = std::uint32_t(walk->edgeQuads.size());

    walk->sectors.resize(r.aSectors.size());
    walk->middles.reserve(r.aSectors.size());
    walk->surfaceBlocks.reserve((surfaceSlots + r.aSectors.size() * (kWalkLanes - 1)) / kWalkLanes);
    walk->links.reserve(walk->surfaceBlocks.capacity() * kWalkLanes);
    for (std::uint32_t i = 0; i < r.aSectors.size(); ++i) {
        const SSector& sector = r.aSectors[i];
        walk->middles.push_back(SectorMiddle(r, i));
        SWalkSector& w = walk->sectors[i];
        w.firstBlock = std::uint32_t(walk->surfaceBlocks.size());
        w.blockCount = (sector.nNumSurfaces + kWalkLanes - 1) / kWalkLanes;
        for (std::uint32_t k = 0; k < sector.nNumSurfaces; k += kWalkLanes) {
            SWalkSurfaceBlock& block = walk->surfaceBlocks.emplace_back();
            for (std::uint32_t lane = 0; lane < kWalkLanes; ++lane) {
                if (k + lane >= sector.nNumSurfaces) {
                    walk->links.push_back({0, -1, 0});
                    continue;
                }
                const std::uint32_t index = sector.nFirstSurface + k + lane;
                const SSurface& s = r.aSurfaces[index];
                walk->links.push_back({index, s.nAdjoinSector, s.nFlags});
                if (!HasCorners(s)) {
                    continue; // the lane keeps its zero normal
                }
                SetLane(block.normalX, block.normalY, block.normalZ, lane, xyz(s.normal));
                SetLane(block.originX, block.originY, block.originZ, lane,
                        xyz(r.aVertices[s.nFirstVertex].position));
                block.edgesBegin[lane] = quadStart[index] * kEdgeQuadBytes;
                block.edgesEnd[lane] = quadStart[index + 1] * kEdgeQuadBytes;
            }
        }
    }
    return walk;
}
