#include "kernels/WalkGeometry.h"

#include "kernels/KernelMath.h"

std::unique_ptr<WalkGeometry> BuildWalkGeometry(const LightingResources& r) {
    if (r.aSectors == nullptr || r.aSurfaces == nullptr || r.aVertices == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < r.nSectors; ++i) {
        const SSector& sector = r.aSectors[i];
        if (std::uint64_t(sector.nFirstSurface) + sector.nNumSurfaces > r.nSurfaces) {
            return nullptr;
        }
    }
    auto walk = std::make_unique<WalkGeometry>();
    walk->surfaces.resize(r.nSurfaces);
    std::uint64_t edgeCount = 0;
    for (std::uint32_t i = 0; i < r.nSurfaces; ++i) {
        const SSurface& s = r.aSurfaces[i];
        // A surface with no corners (or a count too large to be one) is never crossed and
        // reads no vertex; every other surface reads all of its corners.
        const bool hasCorners = static_cast<std::int32_t>(s.nNumVertices) > 0;
        if (hasCorners && std::uint64_t(s.nFirstVertex) + s.nNumVertices > r.nVertices) {
            return nullptr;
        }
        edgeCount += hasCorners ? s.nNumVertices : 0;
    }
    if (edgeCount > UINT32_MAX) {
        return nullptr;
    }
    walk->edges.resize(edgeCount);

    std::uint32_t nextEdge = 0;
    for (std::uint32_t i = 0; i < r.nSurfaces; ++i) {
        const SSurface& s = r.aSurfaces[i];
        SWalkSurface& w = walk->surfaces[i];
        w.normal = xyz(s.normal);
        w.nAdjoinSector = s.nAdjoinSector;
        w.nNumEdges = static_cast<std::int32_t>(s.nNumVertices);
        w.nFirstEdge = nextEdge;
        w.nFlags = s.nFlags;
        w.origin = make_float3(0.0f, 0.0f, 0.0f);
        if (w.nNumEdges <= 0) {
            continue;
        }
        const std::uint32_t count = s.nNumVertices;
        const float3 first = xyz(r.aVertices[s.nFirstVertex].position);
        w.origin = first;
        float3 v1 = first;
        for (std::uint32_t k = 0; k < count; ++k) {
            const float3 v2 =
                k + 1 == count ? first : xyz(r.aVertices[s.nFirstVertex + k + 1].position);
            walk->edges[nextEdge++] = {v1, cross(w.normal, v2 - v1)};
            v1 = v2;
        }
    }
    return walk;
}
