#include "RayCompare.h"

#include "EmbreeModes.h"
#include "SettleWorkers.h"
#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/RayBatch.h"
#include "kernels/WalkGeometry.h"
#include "refhost/geometry/PolygonGeometry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <tbb/parallel_for.h>

namespace {

struct Outcome {
    bool hit = false;
    float distance = 0.0f;
    // Only for the agreement check: the surface hit and where (the walk's last crossing when it
    // finds no exit).
    std::int32_t surface = -1;
    float3 point{};
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The kernel's rays of one vertex: its GenRay set in the vertex's tangent frame, from the vertex
// and kSkyDistance long.
void AppendRays(const LightingResources& r, std::int32_t v, std::vector<BenchRay>& rays) {
    SVertexData vd;
    if (!GetVertexData(r, vd, v)) {
        return;
    }
    const auto m = static_cast<std::uint32_t>(r.g_levelInfo->nSkyEmissiveRays);
    const STangentFrame frame = GenerateTangentFrame(vd.normal);
    const float3 inward = SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex);
    for (std::uint32_t n = 0; n < m; ++n) {
        const float3 d = ToWorld(frame, GenRay(n, m));
        rays.push_back({vd.vertex, d * kSkyDistance, vd.nSectorIndex, inward});
    }
}

Outcome WalkOutcome(const SRayPayload& payload, bool stopped, const BenchRay& ray) {
    Outcome o;
    o.hit = stopped;
    o.distance = length(payload.hitPos - ray.start);
    o.surface = payload.nHitSurfaceIndex;
    o.point = payload.hitPos;
    return o;
}

// What every tracer's timed turn gives for a ray, as the bulk modes give it: hit or miss and the
// distance to the hit. The walks' surface and point are only for the agreement check, which
// gets them from a run of its own.
BulkHit WalkAnswer(const SRayPayload& payload, bool stopped, const BenchRay& ray) {
    return {stopped, stopped ? length(payload.hitPos - ray.start) : 0.0f};
}

// The single-ray walk.
Outcome Walk(const LightingResources& r, const BenchRay& ray) {
    SRayPayload payload{};
    const bool stopped = TraceSegment(r, payload, ray.sector, ray.start, ray.delta, ray.inward);
    return WalkOutcome(payload, stopped, ray);
}

// One vertex's rays [first, last) walked together, as the kernels walk them: in the ray set's
// walking order, with buffers kept from one vertex to the next. give(i, payload, stopped) takes
// ray i's result.
template <class Give>
void WalkVertex(const LightingResources& r, const std::vector<BenchRay>& rays, std::size_t first,
                std::size_t last, Give&& give) {
    struct Buffers {
        std::vector<float3> starts, deltas;
        std::vector<SRayPayload> payloads;
        std::unique_ptr<bool[]> stopped;
        std::size_t stoppedSize = 0;
    };
    thread_local Buffers b;
    const auto count = std::uint32_t(last - first);
    b.starts.resize(count);
    b.deltas.resize(count);
    b.payloads.resize(count);
    if (b.stoppedSize < count) {
        b.stopped.reset(new bool[count]);
        b.stoppedSize = count;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        b.starts[k] = rays[first + k].start;
        b.deltas[k] = rays[first + k].delta;
    }
    bool* const stopped = b.stopped.get();
    TraceRays(r, rays[first].sector, count, b.starts.data(), b.deltas.data(), rays[first].inward,
              b.payloads.data(), stopped, EReflection::Skip, CachedRayOrder(count));
    for (std::uint32_t k = 0; k < count; ++k) {
        give(first + k, b.payloads[k], stopped[k]);
    }
}

bool SameBits(const Outcome& a, const Outcome& b) {
    return a.hit == b.hit && a.surface == b.surface &&
           std::memcmp(&a.point, &b.point, sizeof a.point) == 0;
}

// The BVH tracer's answer in the walk's terms: hit or miss, and the distance along the segment.
Outcome OutcomeOf(const RTCRayHit& rh, const BenchRay& ray) {
    Outcome o;
    o.hit = rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    o.distance = o.hit ? rh.ray.tfar * length(ray.delta) : 0.0f;
    return o;
}

// A query context that carries what the filter needs: the triangles' surface normals and
// sectors, the ray's start sector and its length.
struct FrontContext {
    RTCIntersectContext context;
    const float3* normals;
    const std::int32_t* sectors;
    std::int32_t startSector;
    float length;
};

// The walk counts a surface only where the segment crosses it from its front (leaving the
// sector); the filter applies the same rule to the BVH tracer's hits. The walk also starts in the
// vertex's own sector, although its start lies on the vertex's surface and so also on the
// surface of the sector on the other side of a wall or floor (back to back with the vertex's),
// which the BVH tracer would hit at once. Hits on other sectors' surfaces within the start
// tolerance are skipped for that reason.
void KeepFrontHits(const RTCFilterFunctionNArguments* args) {
    const auto* front = reinterpret_cast<const FrontContext*>(args->context);
    const unsigned prim = RTCHitN_primID(args->hit, args->N, 0);
    const float3 n = front->normals[prim];
    const float3 d =
        make_float3(RTCRayN_dir_x(args->ray, args->N, 0), RTCRayN_dir_y(args->ray, args->N, 0),
                    RTCRayN_dir_z(args->ray, args->N, 0));
    const bool behindStart = front->sectors[prim] != front->startSector &&
                             RTCRayN_tfar(args->ray, args->N, 0) * front->length <= kStartTolerance;
    if (!(dot(n, d) < 0.0f) || behindStart) {
        args->valid[0] = 0;
    }
}

// The same segment as the walk's, from the vertex in the vertex's sector, with back-side
// hits filtered out.
Outcome IntersectFront(const EmbreeScene& embree, const BenchRay& ray) {
    FrontContext front{};
    rtcInitIntersectContext(&front.context);
    front.context.filter = KeepFrontHits;
    front.normals = embree.TriangleNormals().data();
    front.sectors = embree.TriangleSectors().data();
    front.startSector = ray.sector;
    front.length = length(ray.delta);
    RTCRayHit rh = MakeRayHit(ray);
    rh.ray.tnear = 0.0f;
    rtcIntersect1(embree.FilteredScene(), &front.context, &rh);
    Outcome o = OutcomeOf(rh, ray);
    if (o.hit) {
        o.surface = embree.TriangleSurfaces()[rh.hit.primID];
        o.point = ray.start + ray.delta * rh.ray.tfar;
    }
    return o;
}

BulkHit Intersect(RTCScene scene, const BenchRay& ray) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh = MakeRayHit(ray);
    rtcIntersect1(scene, &context, &rh);
    return BulkAnswer(rh.hit.geomID != RTC_INVALID_GEOMETRY_ID, rh.ray.tfar, ray);
}

bool Occluded(RTCScene scene, const BenchRay& ray) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh = MakeRayHit(ray);
    rtcOccluded1(scene, &context, &rh.ray);
    return rh.ray.tfar < 0.0f;
}

// Whether either tracer's outcome changes when the segment's end moves by kNudge along an axis:
// hit turned miss or the other way, or the hit distance jumping.
bool FlipsWhenMoved(const LightingResources& r, const EmbreeScene& embree, const BenchRay& ray,
                    const Outcome& walk, const Outcome& hit) {
    constexpr float kNudge = 0.01f;
    constexpr float kJump = 0.1f;
    const auto differs = [&](const Outcome& a, const Outcome& b) {
        return a.hit != b.hit || (a.hit && std::fabs(a.distance - b.distance) > kJump);
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {-1.0f, 1.0f}) {
            BenchRay moved = ray;
            float* end[3] = {&moved.delta.x, &moved.delta.y, &moved.delta.z};
            *end[axis] += sign * kNudge;
            if (differs(Walk(r, moved), walk) || differs(IntersectFront(embree, moved), hit)) {
                return true;
            }
        }
    }
    return false;
}

// The distance from `p` to the nearest edge of a surface's polygon.
double EdgeDistance(const SceneArrays& scene, std::int32_t surface, float3 p) {
    const SSurface& s = scene.surfaces.at(std::size_t(surface));
    const auto corner = [&](std::uint32_t k) {
        const float4& c = scene.vertices.at(s.nFirstVertex + k % s.nNumVertices).position;
        return Vec3d{c.x, c.y, c.z};
    };
    double nearest = std::numeric_limits<double>::infinity();
    for (std::uint32_t k = 0; k < s.nNumVertices; ++k) {
        nearest = std::min(nearest, DistanceToSegment({p.x, p.y, p.z}, corner(k), corner(k + 1)));
    }
    return nearest;
}

// Whether the tolerances explain why the tracers differ on a ray decided at its own corner: the
// walk finds no exit there, or
// the segment lies in a surface's plane (the walk stops at once), or the surface that stopped
// the ray there is crossed within kStartTolerance of its polygon's edge.
bool StartGrazeExplained(const SceneArrays& scene, const BenchRay& ray, const Outcome& walk,
                         const Outcome& hit) {
    const bool walkAtStart = walk.distance <= kStartTolerance;
    if (walkAtStart && !walk.hit) {
        return true;
    }
    if (walk.hit && walk.point.x == ray.start.x && walk.point.y == ray.start.y &&
        walk.point.z == ray.start.z) {
        return true;
    }
    const Outcome& decided = walk.hit && walkAtStart ? walk : hit;
    return decided.hit && decided.distance <= kStartTolerance &&
           EdgeDistance(scene, decided.surface, decided.point) <= kStartTolerance;
}

// One chunk of vertices' rays; each vertex's rays are [bounds[v], bounds[v + 1]).
struct RayChunk {
    std::vector<BenchRay> rays;
    std::vector<std::size_t> bounds;
};

void GatherChunk(const LightingResources& r, const std::vector<std::int32_t>& vertices,
                 std::size_t first, std::size_t last, RayChunk& chunk) {
    chunk.rays.clear();
    chunk.bounds.assign(1, 0);
    for (std::size_t i = first; i < last; ++i) {
        AppendRays(r, vertices[i], chunk.rays);
        if (chunk.rays.size() > chunk.bounds.back()) {
            chunk.bounds.push_back(chunk.rays.size());
        }
    }
}

// The timed turns' answers, ray by ray.
struct TimedAnswers {
    std::vector<BulkHit> walkHits, singleHits, intersectHits, bulk[kBulkModes];

    void Reset(std::size_t n) {
        walkHits.assign(n, {});
        singleHits.assign(n, {});
        intersectHits.assign(n, {});
        for (auto& outcomes : bulk) {
            outcomes.assign(n, {});
        }
    }
};

// The single-thread figures are each tracer's best of three rounds, the tracers taking turns
// within a round, so that a spell of load on a shared machine falls on both rather than
// deciding the ratio. The bulk queries must answer as the one-ray query does, ray for ray.
void TimeOneThread(const LightingResources& r, const EmbreeScene& embree, const RayChunk& chunk,
                   TimedAnswers& answers, RayCompareResult& result) {
    const std::vector<BenchRay>& rays = chunk.rays;
    const std::vector<std::size_t>& bounds = chunk.bounds;
    const std::size_t n = rays.size();
    const auto time = [](auto&& body) {
        const auto t = std::chrono::steady_clock::now();
        body();
        return Seconds(t);
    };
    std::uint64_t blocked = 0;
    const auto answer = [&rays](std::vector<BulkHit>& out) {
        return [&rays, to = out.data()](std::size_t i, const SRayPayload& payload, bool stopped) {
            to[i] = WalkAnswer(payload, stopped, rays[i]);
        };
    };
    const auto walkRays = [&] {
        for (std::size_t v = 0; v + 1 < bounds.size(); ++v) {
            WalkVertex(r, rays, bounds[v], bounds[v + 1], answer(answers.walkHits));
        }
    };
    const auto walkSingleRays = [&] {
        for (std::size_t i = 0; i < n; ++i) {
            SRayPayload payload{};
            const bool stopped = TraceSegment(r, payload, rays[i].sector, rays[i].start,
                                              rays[i].delta, rays[i].inward);
            answers.singleHits[i] = WalkAnswer(payload, stopped, rays[i]);
        }
    };
    const auto bulkRays = [&](int mode) {
        for (std::size_t v = 0; v + 1 < bounds.size(); ++v) {
            TraceBulk(BulkMode(mode), embree.Scene(), &rays[bounds[v]], bounds[v + 1] - bounds[v],
                      &answers.bulk[mode][bounds[v]]);
        }
    };
    const auto intersectRays = [&] {
        for (std::size_t i = 0; i < n; ++i) {
            answers.intersectHits[i] = Intersect(embree.Scene(), rays[i]);
        }
    };
    const auto occludeRays = [&] {
        blocked = 0;
        for (std::size_t i = 0; i < n; ++i) {
            blocked += Occluded(embree.Scene(), rays[i]);
        }
    };
    double walkBest = 1e300, singleBest = 1e300, intersectBest = 1e300, occludedBest = 1e300;
    double bulkBest[kBulkModes];
    std::fill(bulkBest, bulkBest + kBulkModes, 1e300);
    SettleWorkers();
    for (int round = 0; round < 3; ++round) {
        walkBest = std::min(walkBest, time(walkRays));
        singleBest = std::min(singleBest, time(walkSingleRays));
        intersectBest = std::min(intersectBest, time(intersectRays));
        occludedBest = std::min(occludedBest, time(occludeRays));
        for (int mode = 0; mode < kBulkModes; ++mode) {
            bulkBest[mode] = std::min(bulkBest[mode], time([&] { bulkRays(mode); }));
        }
    }
    result.walk1 += walkBest;
    result.single1 += singleBest;
    result.intersect1 += intersectBest;
    result.occluded1 += occludedBest;
    for (int mode = 0; mode < kBulkModes; ++mode) {
        result.bulk1[mode] += bulkBest[mode];
        for (std::size_t i = 0; i < n; ++i) {
            const BulkHit& b = answers.bulk[mode][i];
            const BulkHit& one = answers.intersectHits[i];
            result.bulkAgree[mode] +=
                b.hit == one.hit &&
                (!b.hit ||
                 std::fabs(double(b.distance) - double(one.distance)) <= kDistanceTolerance);
        }
    }
    result.occludedHits += blocked;
}

// The walks' surfaces and points, untimed: the same bits in every field, and in the timed
// turns' answers.
void CompareWalks(const LightingResources& r, const RayChunk& chunk, const TimedAnswers& answers,
                  std::vector<Outcome>& walk, RayCompareResult& result) {
    const std::vector<BenchRay>& rays = chunk.rays;
    const std::vector<std::size_t>& bounds = chunk.bounds;
    for (std::size_t v = 0; v + 1 < bounds.size(); ++v) {
        WalkVertex(r, rays, bounds[v], bounds[v + 1],
                   [&](std::size_t i, const SRayPayload& payload, bool stopped) {
                       walk[i] = WalkOutcome(payload, stopped, rays[i]);
                   });
    }
    for (std::size_t i = 0; i < rays.size(); ++i) {
        const Outcome single = Walk(r, rays[i]);
        result.walkSame += SameBits(walk[i], single) &&
                           answers.walkHits[i].hit == answers.singleHits[i].hit &&
                           std::memcmp(&answers.walkHits[i].distance,
                                       &answers.singleHits[i].distance, sizeof(float)) == 0;
    }
}

void TimeAllCores(const LightingResources& r, const EmbreeScene& embree, const RayChunk& chunk,
                  RayCompareResult& result) {
    const std::vector<BenchRay>& rays = chunk.rays;
    const std::vector<std::size_t>& bounds = chunk.bounds;
    const std::size_t n = rays.size();
    std::vector<BulkHit> again(n);
    auto t = std::chrono::steady_clock::now();
    tbb::parallel_for(std::size_t(0), bounds.size() - 1, [&](std::size_t v) {
        WalkVertex(
            r, rays, bounds[v], bounds[v + 1],
            [&rays, to = again.data()](std::size_t i, const SRayPayload& payload, bool stopped) {
                to[i] = WalkAnswer(payload, stopped, rays[i]);
            });
    });
    result.walkAll += Seconds(t);
    t = std::chrono::steady_clock::now();
    tbb::parallel_for(std::size_t(0), n,
                      [&](std::size_t i) { again[i] = Intersect(embree.Scene(), rays[i]); });
    result.intersectAll += Seconds(t);
}

// The walk against the tracer's front hits, ray by ray: rays decided at their start and rays
// grazing an edge are counted apart from the clear ones.
void CompareWithTracer(const SceneArrays& scene, const LightingResources& r,
                       const EmbreeScene& embree, const RayChunk& chunk,
                       const std::vector<Outcome>& walk, RayCompareResult& result) {
    const std::vector<BenchRay>& rays = chunk.rays;
    const std::size_t n = rays.size();
    std::vector<Outcome> hit(n);
    tbb::parallel_for(std::size_t(0), n,
                      [&](std::size_t i) { hit[i] = IntersectFront(embree, rays[i]); });
    for (std::size_t i = 0; i < n; ++i) {
        const bool agree = walk[i].hit == hit[i].hit;
        const bool both = walk[i].hit && hit[i].hit;
        const double err =
            both ? std::fabs(double(walk[i].distance) - double(hit[i].distance)) : 0.0;
        result.hitMissAgree += agree;
        result.bothHit += both;
        result.distanceAgree += both && err <= kDistanceTolerance;
        // Every ray starts at a corner. One that the walk decides there (a surface at its
        // own vertex stops it, or no exit of its sector is found because the start lies a
        // hair outside the corner) or that the BVH tracer stops there is decided by the
        // tolerances for the walk and the edge rules for the BVH tracer.
        const bool atStart = walk[i].distance <= kStartTolerance ||
                             (hit[i].hit && hit[i].distance <= kStartTolerance);
        if (atStart) {
            ++result.grazing;
            if (!agree || (both && err > kDistanceTolerance)) {
                ++result.startDiffer;
                result.startUnexplained += !StartGrazeExplained(scene, rays[i], walk[i], hit[i]);
            }
            continue;
        }
        // Elsewhere, a disagreement on a ray whose outcome flips when its end moves a little
        // is a ray grazing an edge or lying in a plane.
        if ((!agree || (both && err > kDistanceTolerance)) &&
            FlipsWhenMoved(r, embree, rays[i], walk[i], hit[i])) {
            ++result.edgeGrazing;
            continue;
        }
        result.clearAgree += agree;
        result.clearBothHit += both;
        result.clearDistanceAgree += both && err <= kDistanceTolerance;
        result.maxDistanceError = std::max(result.maxDistanceError, err);
    }
}

} // namespace

std::vector<std::int32_t> SampleVertices(const SceneArrays& scene, int blocks) {
    const auto total = static_cast<std::int32_t>(scene.vertices.size());
    const std::int32_t totalBlocks = (total + 255) / 256;
    std::vector<std::int32_t> out;
    const std::int32_t used = blocks <= 0 ? totalBlocks : std::min(blocks, totalBlocks);
    for (std::int32_t b = 0; b < used; ++b) {
        const std::int32_t block = std::int32_t(std::int64_t(b) * totalBlocks / used);
        for (std::int32_t v = block * 256; v < std::min(total, block * 256 + 256); ++v) {
            out.push_back(v);
        }
    }
    return out;
}

RayCompareResult CompareRays(SceneArrays& scene, const EmbreeScene& embree,
                             const std::vector<std::int32_t>& vertices) {
    // The walk as the kernels run it in a dispatch, over the prepared walk records.
    const std::unique_ptr<WalkGeometry> walkRecords = BuildWalkGeometry(scene.Resources());
    LightingResources r = scene.Resources();
    r.walk = walkRecords.get();
    RayCompareResult result;
    // In chunks, so that a full run never holds every ray at once.
    constexpr std::size_t kChunkVertices = 512;
    RayChunk chunk;
    TimedAnswers answers;
    std::vector<Outcome> walk;
    for (std::size_t first = 0; first < vertices.size(); first += kChunkVertices) {
        GatherChunk(r, vertices, first, std::min(vertices.size(), first + kChunkVertices), chunk);
        const std::size_t n = chunk.rays.size();
        answers.Reset(n);
        walk.assign(n, {});
        result.rays += n;
        TimeOneThread(r, embree, chunk, answers, result);
        CompareWalks(r, chunk, answers, walk, result);
        TimeAllCores(r, embree, chunk, result);
        CompareWithTracer(scene, r, embree, chunk, walk, result);
    }
    return result;
}
