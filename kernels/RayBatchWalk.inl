// The batched walk's body, included by RayBatch.cpp once for each CPU build (inside a namespace
// of its own, with the build's target options): the AVX2 build broadcasts and reads masks with
// its own instructions, both builds do the same lane operations and give the same bits.

constexpr std::uint32_t kWidth = 8; // rays side by side
using Wide = float __attribute__((vector_size(kWidth * sizeof(float))));
using WideMask = std::int32_t __attribute__((vector_size(kWidth * sizeof(std::int32_t))));

#if RAY_BATCH_AVX2
[[gnu::always_inline]] inline Wide Splat8(const float& s) {
    return reinterpret_cast<Wide>(_mm256_broadcast_ss(&s));
}
#else
[[gnu::always_inline]] inline Wide Splat8(const float& s) {
    return Wide{s, s, s, s, s, s, s, s};
}
#endif

[[gnu::always_inline]] inline Wide Load8(const float* values) {
    Wide v;
    __builtin_memcpy(&v, values, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store8(float* values, Wide v) {
    __builtin_memcpy(values, &v, sizeof v);
}

// Bit k set when lane k of the mask is set.
#if RAY_BATCH_AVX2
[[gnu::always_inline]] inline unsigned Bits8(WideMask m) {
    return unsigned(_mm256_movemask_ps(reinterpret_cast<__m256>(m)));
}
#else
[[gnu::always_inline]] inline unsigned Bits8(WideMask m) {
    lanes::Mask low, high;
    __builtin_memcpy(&low, &m, sizeof low);
    __builtin_memcpy(&high, reinterpret_cast<const char*>(&m) + sizeof low, sizeof high);
    return lanes::Bits(low) | (lanes::Bits(high) << 4);
}
#endif

#if RAY_BATCH_AVX2
[[gnu::always_inline]] inline Wide Sqrt8(Wide v) {
    return reinterpret_cast<Wide>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v)));
}
#else
[[gnu::always_inline]] inline Wide Sqrt8(Wide v) {
    lanes::Lanes low, high;
    __builtin_memcpy(&low, &v, sizeof low);
    __builtin_memcpy(&high, reinterpret_cast<const char*>(&v) + sizeof low, sizeof high);
    low = lanes::Sqrt(low);
    high = lanes::Sqrt(high);
    Wide out;
    __builtin_memcpy(&out, &low, sizeof low);
    __builtin_memcpy(reinterpret_cast<char*>(&out) + sizeof low, &high, sizeof high);
    return out;
}
#endif

// |v| lane by lane, as lanes::Abs.
[[gnu::always_inline]] inline Wide Abs8(Wide v) {
    const WideMask magnitude = WideMask{} + 0x7FFFFFFF;
    return reinterpret_cast<Wide>(reinterpret_cast<WideMask>(v) & magnitude);
}

// The rays of one run, side by side: each segment's origin and the vector to its end, where it
// entered the sector it is in, and how many adjoins it has crossed. The sector a ray is in travels
// with it in its run key. The segments have room for a packet's unused lanes past the last ray.
constexpr std::uint32_t kRunSlots = kRayBatchSize + kWidth;
struct RunState {
    alignas(32) float ox[kRunSlots], oy[kRunSlots], oz[kRunSlots];
    alignas(32) float dx[kRunSlots], dy[kRunSlots], dz[kRunSlots];
    alignas(32) float entered[kRunSlots];
    std::int32_t recurse[kRayBatchSize];
    std::uint16_t ray[kRayBatchSize]; // the caller's index of the ray walked i-th
};

// Up to kWidth rays of the run that are in one sector.
struct Packet {
    Wide ox, oy, oz, dx, dy, dz, entered;
};

// Lane k of `out` = from[rays[k]]; `consecutive` when rays[k] = rays[0] + k for every lane.
#if RAY_BATCH_AVX2
[[gnu::always_inline]] inline void GatherLanes(const float* from, const std::uint32_t* rays,
                                               bool consecutive, Wide& out) {
    if (consecutive) {
        out = Load8(from + rays[0]);
        return;
    }
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rays));
    out = reinterpret_cast<Wide>(_mm256_i32gather_ps(from, index, 4));
}
#else
[[gnu::always_inline]] inline void GatherLanes(const float* from, const std::uint32_t* rays,
                                               bool consecutive, Wide& out) {
    if (consecutive) {
        out = Load8(from + rays[0]);
        return;
    }
    alignas(32) float values[kWidth];
    for (std::uint32_t k = 0; k < kWidth; ++k) {
        values[k] = from[rays[k]];
    }
    out = Load8(values);
}
#endif

// Where each lane's segment leaves the sector.
struct PacketExit {
    Wide hx, hy, hz, t;
    WideMask surface; // -1 when the segment ends inside the sector
    WideMask adjoin;
    WideMask flags;
};

// Lane k of the mask set when bit k of `bits` is.
[[gnu::always_inline]] inline WideMask MaskOfBits(unsigned bits) {
    const WideMask lane = {1, 2, 4, 8, 16, 32, 64, 128};
    return ((WideMask{} + std::int32_t(bits)) & lane) != 0;
}

// PreparedSectorExit for each lane in `open` (bit k: lane k): the sector's surfaces in the
// sector's order, each tested for every lane that has not found its exit yet, with each lane's
// operations exactly those of the one-ray step; a lane that crossed planes but no polygon holds
// takes the nearest alone.
[[gnu::always_inline]] inline void
PacketSectorExit(const LightingResources& r, const WalkGeometry& g, std::uint32_t sectorIndex,
                 const Packet& p, const float3& inward, unsigned open, PacketExit& out) {
    using walk_detail::EdgeQuadAt;
    out.surface = WideMask{} - 1;
    const SWalkSector& sector = ArrayView(g.sectors)[sectorIndex];
    const Wide tolerance = Splat8(kPlaneTolerance);
    const Wide edgeTolerance = Splat8(-kEdgeTolerance);
    const Wide zero = Splat8(0.0f);
    const Wide never = Splat8(kNoCrossing);
    unsigned crossed = 0; // lanes that crossed a plane
    // The surfaces in chunks of up to 64: first which of them face any lane, without a branch,
    // then the facing ones in the sector's order.
    constexpr std::uint32_t kChunkBlocks = 64 / kWalkLanes;
    const SWalkSurfaceBlock* const blocks = g.surfaceBlocks.data() + sector.firstBlock;
    for (std::uint32_t chunk = 0; chunk < sector.blockCount && open != 0; chunk += kChunkBlocks) {
        const SWalkSurfaceBlock* const first = blocks + chunk;
        const std::uint32_t count = std::min(kChunkBlocks, sector.blockCount - chunk);
        std::uint8_t facingOf[64];
        std::uint64_t anyFacing = 0;
        for (std::uint32_t b = 0; b < count; ++b) {
            for (std::uint32_t j = 0; j < kWalkLanes; ++j) {
                const Wide nx = Splat8(first[b].normalX[j]), ny = Splat8(first[b].normalY[j]),
                           nz = Splat8(first[b].normalZ[j]);
                const unsigned facing = Bits8((nx * p.dx + ny * p.dy + nz * p.dz) < zero);
                facingOf[b * kWalkLanes + j] = std::uint8_t(facing);
                anyFacing |= std::uint64_t(facing != 0) << (b * kWalkLanes + j);
            }
        }
        for (; anyFacing != 0 && open != 0; anyFacing &= anyFacing - 1) {
            const auto at = unsigned(std::countr_zero(anyFacing));
            const SWalkSurfaceBlock* const block = first + at / kWalkLanes;
            const std::uint32_t j = at % kWalkLanes;
            const unsigned facing = facingOf[at] & open;
            if (facing == 0) {
                continue;
            }
            const Wide nx = Splat8(block->normalX[j]), ny = Splat8(block->normalY[j]),
                       nz = Splat8(block->normalZ[j]);
            const Wide ox = Splat8(block->originX[j]), oy = Splat8(block->originY[j]),
                       oz = Splat8(block->originZ[j]);
            const Wide nd = nx * p.dx + ny * p.dy + nz * p.dz;
            const Wide ds = nx * (p.ox - ox) + ny * (p.oy - oy) + nz * (p.oz - oz);
            const Wide de = ds + nd;
            const unsigned reaches = facing & Bits8(de <= tolerance);
            if (reaches == 0) {
                continue;
            }
            const WideMask inPlane = (Abs8(ds) <= tolerance) & (Abs8(de) <= tolerance);
            const Wide crossing = ds / -nd;
            const Wide t = inPlane ? p.entered : (crossing < p.entered ? p.entered : crossing);
            unsigned candidate = reaches & Bits8(t < never);
            unsigned lies = Bits8(inPlane) & candidate;
            if (lies != 0) {
                const Wide in =
                    nx * Splat8(inward.x) + ny * Splat8(inward.y) + nz * Splat8(inward.z);
                candidate &= ~(lies & Bits8(in > zero)); // along the plane, inside
                lies &= candidate;
            }
            crossed |= candidate;
            // The other candidates whose crossing is on the polygon: every edge test, a quad's
            // four edges one after the other for all lanes at once, relative to the surface's
            // first corner.
            unsigned inside = candidate & ~lies;
            if (inside != 0) {
                const Wide lx = (p.ox - ox) + p.dx * t, ly = (p.oy - oy) + p.dy * t,
                           lz = (p.oz - oz) + p.dz * t;
                const SWalkEdgeQuad* quad = EdgeQuadAt(g, block->edgesBegin[j]);
                const SWalkEdgeQuad* const end = EdgeQuadAt(g, block->edgesEnd[j]);
                do {
                    WideMask outside{};
                    for (std::uint32_t e = 0; e < kWalkLanes; ++e) {
                        const Wide d = Splat8(quad->inwardX[e]) * (lx - Splat8(quad->cornerX[e])) +
                                       Splat8(quad->inwardY[e]) * (ly - Splat8(quad->cornerY[e])) +
                                       Splat8(quad->inwardZ[e]) * (lz - Splat8(quad->cornerZ[e]));
                        outside |= d < edgeTolerance;
                    }
                    inside &= ~Bits8(outside);
                } while (inside != 0 && ++quad != end);
            }
            const unsigned leaving = lies | inside;
            if (leaving == 0) {
                continue;
            }
            open &= ~leaving;
            const SWalkSurfaceLink& link =
                g.links[std::size_t(block - g.surfaceBlocks.data()) * kWalkLanes + j];
            const WideMask take = MaskOfBits(leaving);
            out.hx = take ? p.ox + p.dx * t : out.hx;
            out.hy = take ? p.oy + p.dy * t : out.hy;
            out.hz = take ? p.oz + p.dz * t : out.hz;
            out.t = take ? t : out.t;
            out.surface = take ? WideMask{} + std::int32_t(link.surface) : out.surface;
            out.adjoin = take ? WideMask{} + link.adjoin : out.adjoin;
            out.flags = take ? WideMask{} + std::int32_t(link.flags) : out.flags;
        }
    }
    // Lanes that crossed planes but found no polygon holding the crossing: the nearest one.
    for (unsigned rest = open & crossed; rest != 0; rest &= rest - 1) {
        const auto k = unsigned(std::countr_zero(rest));
        const SWalkExit exit =
            NearestSectorExit(r, sectorIndex, make_float3(p.ox[k], p.oy[k], p.oz[k]),
                              make_float3(p.dx[k], p.dy[k], p.dz[k]), inward, p.entered[k]);
        out.hx[k] = exit.hit.x;
        out.hy[k] = exit.hit.y;
        out.hz[k] = exit.hit.z;
        out.t[k] = exit.t;
        out.surface[k] = exit.surface;
        out.adjoin[k] = exit.adjoin;
        out.flags[k] = std::int32_t(exit.flags);
    }
}

// What a ray that leaves no sector gets.
[[gnu::always_inline]] inline void NoExit(SRayPayload& payload, float3 origin) {
    payload.nHitSurfaceIndex = -1;
    payload.hitPos = origin;
}

// A run key: the ray's sector above its index, so that sorting the keys groups the rays by
// sector.
[[gnu::always_inline]] inline std::uint64_t RunKey(std::int32_t sector, std::uint32_t ray) {
    return (std::uint64_t(std::uint32_t(sector)) << 32) | ray;
}

// Reorders up to kRayBatchSize keys so that keys of one high word (a run key's sector) are side by
// side, each group in the order they had: a counting sort over the distinct high words, which a
// small hash table numbers in the order they first appear.
inline void GroupByHighWord(std::uint64_t* keys, std::uint32_t n) {
    if (n < 2) {
        return;
    }
    // A table of at least twice n slots, cleared as far as it is used.
    constexpr std::uint32_t kMostSlots = 2 * kRayBatchSize;
    const std::uint32_t slotBits = std::uint32_t(std::bit_width(2 * n - 1));
    const std::uint32_t slots = 1u << slotBits;
    std::uint32_t slotWord[kMostSlots];
    std::uint16_t slotGroup[kMostSlots];
    std::fill(slotGroup, slotGroup + slots, std::uint16_t(0xFFFF));
    std::uint16_t groupOf[kRayBatchSize];
    std::uint32_t groupStart[kRayBatchSize + 1];
    std::fill(groupStart, groupStart + n + 1, 0u);
    std::uint32_t groups = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto word = std::uint32_t(keys[i] >> 32);
        std::uint32_t slot = (word * 0x9E3779B1u) >> (32 - slotBits);
        while (slotGroup[slot] != 0xFFFF && slotWord[slot] != word) {
            slot = (slot + 1) & (slots - 1);
        }
        if (slotGroup[slot] == 0xFFFF) {
            slotWord[slot] = word;
            slotGroup[slot] = std::uint16_t(groups++);
        }
        groupOf[i] = slotGroup[slot];
        ++groupStart[groupOf[i] + 1];
    }
    for (std::uint32_t g = 0; g < groups; ++g) {
        groupStart[g + 1] += groupStart[g];
    }
    std::uint64_t sorted[kRayBatchSize];
    for (std::uint32_t i = 0; i < n; ++i) {
        sorted[groupStart[groupOf[i]]++] = keys[i];
    }
    std::copy(sorted, sorted + n, keys);
}

// The rest of TraceSegment's loop for ray i (lane k of `exit`), which was in `sector` after
// `recurse` crossings and has found its exit surface: the payload gets the hit, an adjoin is
// crossed (the ray then enters the next sector at the exit's t), and the ray walks on (true)
// unless the loop would end there.
template <EReflection kReflection>
[[gnu::always_inline]] inline bool
LeaveSector(const LightingResources& r, const PacketExit& exit, std::uint32_t k,
            std::int32_t sector, std::int32_t& recurse, float& entered, SRayPayload& payload) {
    const float3 hit = make_float3(exit.hx[k], exit.hy[k], exit.hz[k]);
    const std::int32_t surface = exit.surface[k];
    payload.nHitSurfaceIndex = surface;
    payload.hitPos = hit;
    const std::int32_t next = exit.adjoin[k];
    if (next < 0) {
        return false;
    }
    CrossAdjoin<kReflection>(r, payload, surface, std::uint32_t(exit.flags[k]), hit);
    ++recurse;
    entered = exit.t[k];
    return next != sector && recurse < kMaxRecursion;
}

// The walk of one run of rays, step by step: at each step the rays still walking are grouped by
// the sector they are in and leave it eight at a time. Each ray's steps are those of TraceSegment's
// loop.
template <EReflection kReflection>
[[gnu::always_inline]] inline void
WalkRun(const LightingResources& r, std::int32_t sectorIndex, std::uint32_t count,
        const float3* origins, const float3* deltas, float3 inward, const std::uint16_t* order,
        SRayPayload* payloads, bool* stopped) {
    if (sectorIndex < 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            payloads[i].attenuation = Splat(1.0f);
            NoExit(payloads[i], origins[i]);
            stopped[i] = false;
        }
        return;
    }
    RunState s;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t from = order != nullptr ? order[i] : i;
        s.ray[i] = std::uint16_t(from);
        s.ox[i] = origins[from].x;
        s.oy[i] = origins[from].y;
        s.oz[i] = origins[from].z;
        s.dx[i] = deltas[from].x;
        s.dy[i] = deltas[from].y;
        s.dz[i] = deltas[from].z;
        s.entered[i] = 0.0f;
    }
    for (std::uint32_t i = count; i < count + kWidth; ++i) {
        s.ox[i] = s.oy[i] = s.oz[i] = s.dx[i] = s.dy[i] = s.dz[i] = s.entered[i] = 0.0f;
    }
    const auto packetAt = [&s](const std::uint32_t* rays, bool consecutive) {
        Packet p;
        GatherLanes(s.ox, rays, consecutive, p.ox);
        GatherLanes(s.oy, rays, consecutive, p.oy);
        GatherLanes(s.oz, rays, consecutive, p.oz);
        GatherLanes(s.dx, rays, consecutive, p.dx);
        GatherLanes(s.dy, rays, consecutive, p.dy);
        GatherLanes(s.dz, rays, consecutive, p.dz);
        GatherLanes(s.entered, rays, consecutive, p.entered);
        return p;
    };

    // The first step: every ray in the start sector, in walking order.
    std::uint64_t walking[kRayBatchSize];
    std::uint32_t n = 0;
    for (std::uint32_t at = 0; at < count; at += kWidth) {
        const std::uint32_t lanes = std::min(kWidth, count - at);
        const Packet p = packetAt(&at, true); // consecutive: only the first ray is read
        PacketExit exit;
        PacketSectorExit(r, *r.walk, std::uint32_t(sectorIndex), p, inward, (1u << lanes) - 1u,
                         exit);
        for (std::uint32_t k = 0; k < lanes; ++k) {
            const std::uint32_t i = at + k;
            const std::uint32_t caller = s.ray[i];
            SRayPayload& payload = payloads[caller];
            payload.attenuation = Splat(1.0f);
            if (exit.surface[k] < 0) {
                // The segment ends inside this sector: not stopped.
                NoExit(payload, make_float3(s.ox[i], s.oy[i], s.oz[i]));
                stopped[caller] = false;
                continue;
            }
            s.recurse[i] = 0;
            if (LeaveSector<kReflection>(r, exit, k, sectorIndex, s.recurse[i], s.entered[i],
                                         payload)) {
                walking[n++] = RunKey(exit.adjoin[k], i); // its flag is written where it ends
            } else {
                stopped[caller] = true; // a surface was found on this step
            }
        }
    }
    // The later steps.
    while (n > 0) {
        const bool grouped = std::all_of(
            walking, walking + n, [&](std::uint64_t key) { return key >> 32 == walking[0] >> 32; });
        if (!grouped) {
            GroupByHighWord(walking, n);
        }
        std::uint32_t kept = 0;
        for (std::uint32_t at = 0; at < n;) {
            const auto sector = std::int32_t(walking[at] >> 32);
            std::uint32_t rays[kWidth];
            std::uint32_t lanes = 0;
            while (lanes < kWidth && at < n && std::int32_t(walking[at] >> 32) == sector) {
                rays[lanes++] = std::uint32_t(walking[at++]);
            }
            for (std::uint32_t k = lanes; k < kWidth; ++k) {
                rays[k] = rays[0] + k; // unused lanes, masked off
            }
            // Rays often come in a row.
            bool consecutive = true;
            for (std::uint32_t k = 1; k < kWidth; ++k) {
                consecutive = consecutive && rays[k] == rays[0] + k;
            }
            const Packet p = packetAt(rays, consecutive);
            PacketExit exit;
            PacketSectorExit(r, *r.walk, std::uint32_t(sector), p, inward, (1u << lanes) - 1u,
                             exit);
            for (std::uint32_t k = 0; k < lanes; ++k) {
                const std::uint32_t i = rays[k];
                const std::uint32_t caller = s.ray[i];
                if (exit.surface[k] < 0) {
                    stopped[caller] = false; // the segment ends inside this sector
                    continue;
                }
                if (LeaveSector<kReflection>(r, exit, k, sector, s.recurse[i], s.entered[i],
                                             payloads[caller])) {
                    // Never ahead of `at`.
                    walking[kept++] = RunKey(exit.adjoin[k], i);
                } else {
                    stopped[caller] = true;
                }
            }
        }
        n = kept;
    }
}

template <EReflection kReflection>
[[gnu::always_inline]] inline void
TraceRaysBody(const LightingResources& r, std::int32_t sectorIndex, std::uint32_t count,
              const float3* origins, const float3* deltas, float3 inward,
              const std::uint16_t* order, SRayPayload* payloads, bool* stopped) {
    for (std::uint32_t first = 0; first < count; first += kRayBatchSize) {
        WalkRun<kReflection>(
            r, sectorIndex, std::min(kRayBatchSize, count - first), origins + first, deltas + first,
            inward, order != nullptr ? order + first : nullptr, payloads + first, stopped + first);
    }
}
