// Light interpolation and its weights at eight points of one surface, included by RayBatch.cpp
// after RayBatchWalk.inl, once for each CPU build, inside that build's namespace.

// A corner as seen from each lane's point: the unit direction to it and the distance, as
// InterpolateSurfaceLight works them out.
struct CornerView {
    Wide x, y, z, distance;
};

[[gnu::always_inline]] inline void ViewCorner(const LightingResources& r, std::uint32_t vertex,
                                              const Wide& px, const Wide& py, const Wide& pz,
                                              CornerView& out) {
    const float4& v = r.aVertices[vertex].position;
    const Wide x = Splat8(v.x) - px, y = Splat8(v.y) - py, z = Splat8(v.z) - pz;
    out.distance = Sqrt8(x * x + y * y + z * z);
    out.x = x / out.distance;
    out.y = y / out.distance;
    out.z = z / out.distance;
}

// The mean-value term of an edge, lane by lane (TanHalfAngle of the sine and cosine of the angle
// between its corners' directions); `boundary` gains the lanes whose point is on the edge.
[[gnu::always_inline]] inline Wide EdgeTerm(const CornerView& a, const CornerView& b,
                                            WideMask& boundary) {
    const Wide cx = a.y * b.z - a.z * b.y, cy = a.z * b.x - a.x * b.z, cz = a.x * b.y - a.y * b.x;
    const Wide sine = Sqrt8(cx * cx + cy * cy + cz * cz);
    const Wide cosine = a.x * b.x + a.y * b.y + a.z * b.z;
    const Wide zero = Splat8(0.0f), one = Splat8(1.0f);
    boundary |= (cosine < zero) & (sine <= Splat8(kOnEdgeSine));
    const Wide acute = sine / (one + cosine), obtuse = (one - cosine) / sine;
    return cosine >= zero ? acute : obtuse;
}

// InterpolateSurfaceLight of one surface at eight points: every lane does that function's
// operations in its order (corner by corner, the weights' sums in corner order); a lane whose
// point is at a corner or on an edge takes InterpolateAtBoundary's light.
[[gnu::always_inline]] inline void InterpolateLanes(const LightingResources& r, const SSurface& s,
                                                    const float* xs, const float* ys,
                                                    const float* zs, float4* out) {
    const std::uint32_t count = s.nNumVertices;
    const Wide px = Load8(xs), py = Load8(ys), pz = Load8(zs);
    WideMask boundary{};
    CornerView first, last, current, next;
    ViewCorner(r, s.nFirstVertex, px, py, pz, first);
    ViewCorner(r, s.nFirstVertex + count - 1, px, py, pz, last);
    const Wide firstEdge = EdgeTerm(last, first, boundary);
    current = first;
    Wide edgeBefore = firstEdge;
    const Wide zero = Splat8(0.0f);
    const Wide snap = Splat8(kCornerSnap);
    Wide sumX = zero, sumY = zero, sumZ = zero, sumW = zero, weightSum = zero;
    for (std::uint32_t k = 0; k < count; ++k) {
        const bool isLast = k + 1 == count;
        if (isLast) {
            next = first;
        } else {
            ViewCorner(r, s.nFirstVertex + k + 1, px, py, pz, next);
        }
        boundary |= current.distance < snap;
        const Wide edgeAfter = isLast ? firstEdge : EdgeTerm(current, next, boundary);
        const Wide weight = (edgeBefore + edgeAfter) / current.distance;
        const float4& color = r.aVertexColors[s.nFirstVertex + k];
        sumX += Splat8(color.x) * weight;
        sumY += Splat8(color.y) * weight;
        sumZ += Splat8(color.z) * weight;
        sumW += Splat8(color.w) * weight;
        weightSum += weight;
        current = next;
        edgeBefore = edgeAfter;
    }
    const unsigned atBoundary = Bits8(boundary);
    for (std::uint32_t k = 0; k < kWidth; ++k) {
        if (((atBoundary >> k) & 1u) != 0 &&
            InterpolateAtBoundary(r, s, make_float3(xs[k], ys[k], zs[k]), out[k])) {
            continue;
        }
        const float w = weightSum[k];
        out[k] = w < kLeastWeightSum ? Splat(0.0f)
                                     : float4{sumX[k] / w, sumY[k] / w, sumZ[k] / w, sumW[k] / w};
    }
}

// The mean-value weights of the surface's corners at eight points, not yet divided by their sum:
// weights[k * kWidth + lane] for corner k, sums[lane] their sum. Returns the lanes whose point is
// at a corner or on an edge, where the weights do not apply.
[[gnu::always_inline]] inline unsigned WeightLanes(const LightingResources& r, const SSurface& s,
                                                   const float* xs, const float* ys,
                                                   const float* zs, float* weights, float* sums) {
    const std::uint32_t count = s.nNumVertices;
    const Wide px = Load8(xs), py = Load8(ys), pz = Load8(zs);
    WideMask boundary{};
    CornerView first, last, current, next;
    ViewCorner(r, s.nFirstVertex, px, py, pz, first);
    ViewCorner(r, s.nFirstVertex + count - 1, px, py, pz, last);
    const Wide firstEdge = EdgeTerm(last, first, boundary);
    current = first;
    Wide edgeBefore = firstEdge;
    const Wide snap = Splat8(kCornerSnap);
    Wide weightSum = Splat8(0.0f);
    for (std::uint32_t k = 0; k < count; ++k) {
        const bool isLast = k + 1 == count;
        if (isLast) {
            next = first;
        } else {
            ViewCorner(r, s.nFirstVertex + k + 1, px, py, pz, next);
        }
        boundary |= current.distance < snap;
        const Wide edgeAfter = isLast ? firstEdge : EdgeTerm(current, next, boundary);
        const Wide weight = (edgeBefore + edgeAfter) / current.distance;
        Store8(weights + std::size_t(k) * kWidth, weight);
        weightSum += weight;
        current = next;
        edgeBefore = edgeAfter;
    }
    Store8(sums, weightSum);
    return Bits8(boundary);
}
