#include "kernels/WalkGeometry.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"

namespace {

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

// A surface's edges, four to a quad, appended to `quads`.
void AppendEdgeQuads(const LightingResources& r, const SSurface& s,
                     std::vector<SWalkEdgeQuad>& quads) {
    const std::uint32_t count = s.nNumVertices;
    const float3 n = xyz(s.normal);
    const float3 first = xyz(r.aVertices[s.nFirstVertex].position);
    float3 v1 = first;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (k % kWalkLanes == 0) {
            quads.emplace_back();
        }
        const float3 v2 =
            k + 1 == count ? first : xyz(r.aVertices[s.nFirstVertex + k + 1].position);
        const float3 inward = cross(n, v2 - v1);
        SWalkEdgeQuad& quad = quads.back();
        const std::uint32_t lane = k % kWalkLanes;
        SetLane(quad.cornerX, quad.cornerY, quad.cornerZ, lane, v1);
        SetLane(quad.inwardX, quad.inwardY, quad.inwardZ, lane, inward);
        v1 = v2;
    }
}

} // namespace

std::unique_ptr<WalkGeometry> BuildWalkGeometry(const LightingResources& r) {
    if (r.aSectors == nullptr || r.aSurfaces == nullptr || r.aVertices == nullptr) {
        return nullptr;
    }
    // Surfaces normally share no corners, so their edges number the corners.
    std::uint64_t quads = 0;
    for (std::uint32_t i = 0; i < r.nSurfaces; ++i) {
        const SSurface& s = r.aSurfaces[i];
        if (HasCorners(s) && std::uint64_t(s.nFirstVertex) + s.nNumVertices > r.nVertices) {
            return nullptr;
        }
        if (s.nAdjoinSector >= 0 && std::uint32_t(s.nAdjoinSector) >= r.nSectors) {
            return nullptr;
        }
        quads += (std::uint64_t(Corners(s)) + kWalkLanes - 1) / kWalkLanes;
        if (quads > std::uint64_t(r.nVertices) + r.nSurfaces + 4096) {
            return nullptr;
        }
    }
    // Sectors normally share no surfaces either.
    std::uint64_t surfaceSlots = 0;
    for (std::uint32_t i = 0; i < r.nSectors; ++i) {
        const SSector& sector = r.aSectors[i];
        if (std::uint64_t(sector.nFirstSurface) + sector.nNumSurfaces > r.nSurfaces) {
            return nullptr;
        }
        surfaceSlots += sector.nNumSurfaces;
        if (surfaceSlots > 2 * std::uint64_t(r.nSurfaces) + 1024) {
            return nullptr;
        }
    }

    auto walk = std::make_unique<WalkGeometry>();
    std::vector<std::uint32_t> firstQuad(r.nSurfaces);
    walk->edgeQuads.reserve(quads);
    for (std::uint32_t i = 0; i < r.nSurfaces; ++i) {
        firstQuad[i] = std::uint32_t(walk->edgeQuads.size());
        if (HasCorners(r.aSurfaces[i])) {
            AppendEdgeQuads(r, r.aSurfaces[i], walk->edgeQuads);
        }
    }

    walk->sectors.resize(r.nSectors);
    walk->surfaceBlocks.reserve((surfaceSlots + r.nSectors * (kWalkLanes - 1)) / kWalkLanes);
    walk->links.reserve(walk->surfaceBlocks.capacity() * kWalkLanes);
    for (std::uint32_t i = 0; i < r.nSectors; ++i) {
        const SSector& sector = r.aSectors[i];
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
                block.firstEdgeQuad[lane] = firstQuad[index];
                block.edgeQuads[lane] = (s.nNumVertices + kWalkLanes - 1) / kWalkLanes;
            }
        }
    }
    return walk;
}
