#include "kernels/VertexNormals.h"

#include "kernels/KernelMath.h"

namespace {

constexpr float kFixedPointScale = 1024.0f;

float3 SurfaceNormalOfVertex(const NormalsResources& r, std::uint32_t vertexIndex) {
    const SVertex& v = r.aVertices[vertexIndex];
    return xyz(r.aSurfaces[v.nSurfaceIndex].normal);
}

// Fixed-point sums wrap like the GPU's integer adds.
struct FixedSum {
    std::uint32_t x = 0, y = 0, z = 0;
    void Add(float3 n) {
        x += static_cast<std::uint32_t>(TruncToInt(n.x * kFixedPointScale));
        y += static_cast<std::uint32_t>(TruncToInt(n.y * kFixedPointScale));
        z += static_cast<std::uint32_t>(TruncToInt(n.z * kFixedPointScale));
    }
};

} // namespace

void VertexNormalsGroup(const NormalsResources& r, std::uint32_t groupIndex) {
    const float smoothCos = r.g_levelInfo->normalSmoothCos;
    for (std::uint32_t t = 0; t < kGroupSize; ++t) {
        const std::uint64_t v64 = std::uint64_t(groupIndex) * kGroupSize + t;
        if (v64 >= r.aVertices.size()) {
            return; // the rest of the group lies beyond the last vertex too
        }
        const auto v = static_cast<std::uint32_t>(v64);
        const float3 own = SurfaceNormalOfVertex(r, v);
        FixedSum sum;
        sum.Add(own);
        // A neighbour slot past the bound array (or not bound at all) reads as zero, so a missing
        // neighbour list leaves every vertex with its own normal.
        const std::uint32_t begin = r.aNormalNeighborOffsets.ReadOrZero(v);
        const std::uint32_t end = r.aNormalNeighborOffsets.ReadOrZero(v + 1);
        for (std::uint32_t k = begin; k < end; ++k) {
            const std::uint32_t j = r.aNormalNeighborIndices.ReadOrZero(k);
            const float3 near = SurfaceNormalOfVertex(r, j);
            if (dot(own, near) > smoothCos) {
                sum.Add(near);
            }
        }
        if (v < r.aNormalsWrite.size()) {
            r.aNormalsWrite[v] =
                int4{static_cast<std::int32_t>(sum.x), static_cast<std::int32_t>(sum.y),
                     static_cast<std::int32_t>(sum.z), 1};
        }
    }
}
