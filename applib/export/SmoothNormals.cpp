/*
 * Smooths normals by summing each vertex's own surface normal with those of its listed neighbours
 * that point in nearly the same direction, then scaling to unit length.
 */
#include "applib/export/SmoothNormals.h"

#include <cstdint>

namespace {

struct Fixed3 {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;
};

// The bake keeps vertex normals as integers in 1/1024 steps.
void AddFixed(Fixed3& sum, const float3& n) {
    // The cast drops the fraction: 0.7071 becomes 724, and -0.7071 becomes -724. Integer sums also
    // make the order of adding irrelevant.
    sum.x += static_cast<std::int32_t>(n.x * 1024.0f);
    sum.y += static_cast<std::int32_t>(n.y * 1024.0f);
    sum.z += static_cast<std::int32_t>(n.z * 1024.0f);
}

float3 UnitOf(const Fixed3& sum, const float3& fallback) {
    const float3 v = {static_cast<float>(sum.x), static_cast<float>(sum.y),
                      static_cast<float>(sum.z)};
    const float len = length(v);
    // Normals that cancel out leave no direction, and dividing by zero length would give NaN.
    return len > 0.0f ? v / len : fallback;
}

} // namespace

std::optional<std::vector<float3>> SmoothVertexNormals(SmoothingInput& input, float smoothCos) {
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> indices;
    if (!BuildNormalAdjacency(input.vertices, input.adjoins, offsets, indices)) {
        return std::nullopt;
    }
    std::vector<float3> normals(input.vertices.size());
    for (std::size_t v = 0; v < input.vertices.size(); ++v) {
        const float3& own = input.surfaceNormals[v];
        Fixed3 sum;
        AddFixed(sum, own);
        // The neighbours of v are indices[offsets[v]] up to, not including, indices[offsets[v +
        // 1]].
        for (std::uint32_t k = offsets[v]; k < offsets[v + 1]; ++k) {
            const float3& near = input.surfaceNormals[indices[k]];
            // Compared with the vertex's own normal, not the running sum, so one neighbour can't
            // decide whether another counts. A larger cosine means a smaller angle.
            if (dot(own, near) > smoothCos) {
                AddFixed(sum, near);
            }
        }
        normals[v] = UnitOf(sum, own);
    }
    return normals;
}
