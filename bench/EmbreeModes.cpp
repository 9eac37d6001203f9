/*
 * Answers one vertex's rays through Embree, in packets of 8 or 16 or as one stream. TraceBulk
 * picks the query and the context flag for a mode. The packet and stream helpers both build their
 * queries with MakeRayHit and read the results with BulkAnswer, so the modes ask the same question
 * and differ only in layout and flag. The output needs room for one answer per ray.
 */
#include "EmbreeModes.h"

#include <algorithm>
#include <vector>

namespace {

// Lane k of a packet: the ray's query, as MakeRayHit makes it, in the packet's side-by-side
// layout.
template <class Packet>
void SetLane(Packet& packet, int k, const BenchRay& ray) {
    const RTCRayHit one = MakeRayHit(ray);
    // The packet starts uninitialised and is used again for the next group, so each lane is
    // written in full, including the hit IDs that the last query may have set.
    packet.ray.org_x[k] = one.ray.org_x;
    packet.ray.org_y[k] = one.ray.org_y;
    packet.ray.org_z[k] = one.ray.org_z;
    packet.ray.dir_x[k] = one.ray.dir_x;
    packet.ray.dir_y[k] = one.ray.dir_y;
    packet.ray.dir_z[k] = one.ray.dir_z;
    packet.ray.tnear[k] = one.ray.tnear;
    packet.ray.tfar[k] = one.ray.tfar;
    packet.ray.mask[k] = one.ray.mask;
    packet.ray.time[k] = 0.0f;
    packet.ray.flags[k] = 0;
    packet.hit.geomID[k] = RTC_INVALID_GEOMETRY_ID;
    packet.hit.primID[k] = RTC_INVALID_GEOMETRY_ID;
    packet.hit.instID[0][k] = RTC_INVALID_GEOMETRY_ID;
}

template <int N, class Packet, class Query>
void TracePackets(Query query, RTCScene scene, RTCIntersectContextFlags flags, const BenchRay* rays,
                  std::size_t count, BulkHit* out) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    context.flags = flags;
    // Embree wants 32-byte alignment for packets of 8 and 64-byte for packets of 16; 64 serves
    // both.
    alignas(64) Packet packet;
    alignas(64) int valid[N];
    for (std::size_t first = 0; first < count; first += N) {
        const int lanes = int(std::min<std::size_t>(N, count - first));
        for (int k = 0; k < N; ++k) {
            // -1 marks a lane as active and 0 as idle. With 20 rays and packets of 8, the last
            // packet starts at ray 16 and has 4 active lanes; the other 4 hold copies of ray 16,
            // so nothing past the array is read.
            valid[k] = k < lanes ? -1 : 0;
            SetLane(packet, k, rays[first + std::size_t(k < lanes ? k : 0)]);
        }
        query(valid, scene, &context, &packet);
        for (int k = 0; k < lanes; ++k) {
            out[first + std::size_t(k)] =
                BulkAnswer(packet.hit.geomID[k] != RTC_INVALID_GEOMETRY_ID, packet.ray.tfar[k],
                           rays[first + std::size_t(k)]);
        }
    }
}

void TraceStream(RTCScene scene, RTCIntersectContextFlags flags, const BenchRay* rays,
                 std::size_t count, BulkHit* out) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    context.flags = flags;
    // One buffer per thread, kept between vertices as a tool would keep it.
    thread_local std::vector<RTCRayHit> stream;
    stream.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        stream[i] = MakeRayHit(rays[i]);
    }
    // The results come back in the same records, with tfar shortened to the hit.
    rtcIntersect1M(scene, &context, stream.data(), unsigned(count), sizeof(RTCRayHit));
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = BulkAnswer(stream[i].hit.geomID != RTC_INVALID_GEOMETRY_ID, stream[i].ray.tfar,
                            rays[i]);
    }
}

} // namespace

BulkHit BulkAnswer(bool hit, float tfar, const BenchRay& ray) {
    // The direction is the whole segment, so tfar is a fraction of it: 0.25 on a segment of length
    // 8 is a distance of 2.
    return {hit, hit ? tfar * length(ray.delta) : 0.0f};
}

RTCRayHit MakeRayHit(const BenchRay& ray) {
    RTCRayHit rh{};
    const float3 dir = ray.delta;
    rh.ray.org_x = ray.start.x;
    rh.ray.org_y = ray.start.y;
    rh.ray.org_z = ray.start.z;
    rh.ray.dir_x = dir.x;
    rh.ray.dir_y = dir.y;
    rh.ray.dir_z = dir.z;
    // Dividing by the length turns the distance 4e-4 into a fraction of the segment, 2e-4 for a
    // length of 2. The segment must not have zero length.
    rh.ray.tnear = 4e-4f / length(dir);
    rh.ray.tfar = 1.0f;
    rh.ray.mask = 0xFFFFFFFFu;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.primID = RTC_INVALID_GEOMETRY_ID;
    return rh;
}

const char* BulkModeName(BulkMode mode) {
    // Indexed by the enum's value, so the names must keep the order of BulkMode.
    static const char* const kNames[kBulkModes] = {"p8c", "p8i", "p16c", "p16i", "s1Mc", "s1Mi"};
    return kNames[int(mode)];
}

void TraceBulk(BulkMode mode, RTCScene scene, const BenchRay* rays, std::size_t count,
               BulkHit* out) {
    const auto coherent = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
    const auto incoherent = RTC_INTERSECT_CONTEXT_FLAG_INCOHERENT;
    switch (mode) {
    case BulkMode::Packet8Coherent:
    case BulkMode::Packet8Incoherent:
        TracePackets<8, RTCRayHit8>(rtcIntersect8, scene,
                                    mode == BulkMode::Packet8Coherent ? coherent : incoherent, rays,
                                    count, out);
        break;
    case BulkMode::Packet16Coherent:
    case BulkMode::Packet16Incoherent:
        TracePackets<16, RTCRayHit16>(rtcIntersect16, scene,
                                      mode == BulkMode::Packet16Coherent ? coherent : incoherent,
                                      rays, count, out);
        break;
    case BulkMode::StreamCoherent:
    case BulkMode::StreamIncoherent:
        TraceStream(scene, mode == BulkMode::StreamCoherent ? coherent : incoherent, rays, count,
                    out);
        break;
    }
}
