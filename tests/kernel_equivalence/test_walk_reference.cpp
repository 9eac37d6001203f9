// The kernels' sector walk, over the records and over its prepared walk records, gives the same
// bits as the plain reference walk on generated levels, over the sky and emissive kernel's own ray
// set, with and without gathering adjoin light; the batched walk gives each ray the single-ray
// walk's bits.
#include "ReferenceWalk.h"
#include "applib/levelgen/LevelGen.h"
#include "bench/SceneArrays.h"
#include "kernels/KernelMath.h"
#include "kernels/RayBatch.h"
#include "kernels/WalkGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Some adjoins drawn and some translucent, with colour, so that the walk's attenuation and
// reflection steps take part; vertex light that varies from vertex to vertex.
void DressPortals(SceneArrays& scene) {
    int portal = 0;
    for (SSurface& s : scene.surfaces) {
        if (s.nAdjoinSector < 0) {
            continue;
        }
        ++portal;
        if (portal % 3 == 0) {
            s.nFlags |= EGpuSurface_IsVisible;
            s.albedo = {0.5f, 0.25f, 0.125f, 0.3f};
            s.emissive = {0.0f, 0.1f, 0.2f, 0.05f};
        }
        if (portal % 5 == 0) {
            s.nFlags |= EGpuSurface_IsTranslucent;
        }
    }
    for (std::size_t v = 0; v < scene.colorsRead.size(); ++v) {
        const float f = float(v % 97) / 97.0f;
        scene.colorsRead[v] = {f, 1.0f - f, 0.5f * f, 0.25f};
    }
}

// Every corner and every edge's midpoint of a sector's surfaces, and their mean: rays from the
// middle through them are decided within the tolerances, where a walk's grouping of planes, edges
// or rays would show first.
struct SectorTargets {
    std::vector<float3> points;
    float3 middle = make_float3(0.0f, 0.0f, 0.0f);

    SectorTargets(const SceneArrays& scene, std::uint32_t index) {
        const SSector& sector = scene.sectors[index];
        for (std::uint32_t k = 0; k < sector.nNumSurfaces; ++k) {
            const SSurface& s = scene.surfaces[sector.nFirstSurface + k];
            for (std::uint32_t c = 0; c < s.nNumVertices; ++c) {
                const float3 p = xyz(scene.vertices[s.nFirstVertex + c].position);
                const float3 q =
                    xyz(scene.vertices[s.nFirstVertex + (c + 1) % s.nNumVertices].position);
                points.push_back(p);
                points.push_back((p + q) * 0.5f);
            }
        }
        for (const float3 p : points) {
            middle += p * (1.0f / float(points.size()));
        }
    }
};

bool SameBits(const SRayPayload& a, const SRayPayload& b, bool fast, bool reference) {
    return fast == reference && std::memcmp(&a, &b, sizeof a) == 0;
}

class WalkReferenceTest : public ::testing::TestWithParam<LevelProfile> {};

TEST_P(WalkReferenceTest, SameBitsAsTheReferenceWalk) {
    LevelBuilder builder = GenerateLevel(ProfileParams(GetParam(), 75, 21));
    RefHost host(builder.Take());
    constexpr std::int32_t kRays = 64;
    SceneArrays scene = GatherScene(host, kRays);
    DressPortals(scene);
    const LightingResources r = scene.Resources();
    const std::unique_ptr<WalkGeometry> walk = BuildWalkGeometry(r);
    ASSERT_NE(walk, nullptr);
    LightingResources prepared = r;
    prepared.walk = walk.get();

    std::uint64_t rays = 0, stopped = 0, reflecting = 0, attenuated = 0;
    const auto check = [&](std::int32_t sector, float3 origin, float3 delta, float3 inward,
                           const char* what, std::int32_t which) {
        for (const bool gather : {false, true}) {
            const EReflection mode = gather ? EReflection::Gather : EReflection::Skip;
            SRayPayload reference{};
            const bool b =
                ReferenceTraceSegment(r, reference, sector, origin, delta, inward, gather);
            SRayPayload plain{};
            const bool a = TraceSegment(r, plain, sector, origin, delta, inward, mode);
            ASSERT_TRUE(SameBits(plain, reference, a, b))
                << what << " " << which << (gather ? " gathering" : "");
            SRayPayload fast{};
            const bool c = TraceSegment(prepared, fast, sector, origin, delta, inward, mode);
            ASSERT_TRUE(SameBits(fast, reference, c, b))
                << "prepared, " << what << " " << which << (gather ? " gathering" : "");
            if (gather) {
                ++rays;
                stopped += a;
                reflecting += reference.reflection.x > 0.0f;
                attenuated += reference.attenuation.x < 1.0f;
            }
        }
    };
    // The sky and emissive kernel's own rays.
    for (std::int32_t v = 0; v < scene.info.nTotalVertices; v += 3) {
        SVertexData vd;
        if (!GetVertexData(r, vd, v)) {
            continue;
        }
        const STangentFrame frame = GenerateTangentFrame(vd.normal);
        const float3 inward = SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex);
        for (std::uint32_t n = 0; n < kRays; ++n) {
            const float3 d = ToWorld(frame, GenRay(n, kRays));
            check(vd.nSectorIndex, vd.vertex, d * kSkyDistance, inward, "vertex", v);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    // Rays from the middle of each sector through every corner and every edge's midpoint of its
    // surfaces: each one is decided within the tolerances, where the prepared walk's grouping of
    // planes and edges would show first.
    for (std::uint32_t i = 0; i < scene.sectors.size(); ++i) {
        const SectorTargets targets(scene, i);
        const std::vector<float3>& corners = targets.points;
        const float3 middle = targets.middle;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const float3 d = normalize(corners[k] - middle);
            check(std::int32_t(i), middle, d * kSkyDistance, make_float3(0, 0, 0), "sector",
                  std::int32_t(i));
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    // The rays saw every kind of step.
    EXPECT_GT(rays, 10000u);
    EXPECT_GT(stopped, rays / 2);
    EXPECT_GT(reflecting, 0u);
    EXPECT_GT(attenuated, 0u);
}

// The sector each surface belongs to, and the sectors its adjoins lead to.
struct SectorMap {
    std::vector<std::int32_t> owner;
    std::vector<std::vector<std::int32_t>> neighbours;

    explicit SectorMap(const SceneArrays& scene)
        : owner(scene.surfaces.size(), -1), neighbours(scene.sectors.size()) {
        for (std::size_t i = 0; i < scene.sectors.size(); ++i) {
            const SSector& sector = scene.sectors[i];
            for (std::uint32_t k = 0; k < sector.nNumSurfaces; ++k) {
                owner[sector.nFirstSurface + k] = std::int32_t(i);
                neighbours[i].push_back(scene.surfaces[sector.nFirstSurface + k].nAdjoinSector);
            }
        }
    }

    // Whether a ray from `start` that stopped on `surface` crossed two adjoins or more.
    bool Beyond(std::int32_t start, std::int32_t surface) const {
        const std::int32_t end = owner[std::size_t(surface)];
        const auto& next = neighbours[std::size_t(start)];
        return end != start && std::find(next.begin(), next.end(), end) == next.end();
    }
};

// Rays walked together against each ray walked alone, skipping and gathering adjoin light; it
// counts the kinds of walk the rays took.
struct TogetherAndAlone {
    TogetherAndAlone(const LightingResources& resources, const SectorMap& sectors)
        : r(resources), map(sectors) {}

    const LightingResources& r;
    const SectorMap& map;
    std::uint64_t rays = 0, misses = 0, beyond = 0, attenuated = 0, reflecting = 0;
    std::vector<SRayPayload> together;

    void Check(std::int32_t sector, const std::vector<float3>& origins,
               const std::vector<float3>& deltas, float3 inward, const std::uint16_t* order,
               const char* what, std::int32_t which) {
        const auto n = std::uint32_t(origins.size());
        const float4 callerReflection{0.25f, 0.5f, 0.75f, 1.0f};
        for (const EReflection mode : {EReflection::Skip, EReflection::Gather}) {
            together.assign(n, SRayPayload{});
            for (SRayPayload& p : together) {
                p.reflection = callerReflection;
            }
            const std::unique_ptr<bool[]> stopped(new bool[n]);
            TraceRays(r, sector, n, origins.data(), deltas.data(), inward, together.data(),
                      stopped.get(), mode, order);
            for (std::uint32_t i = 0; i < n; ++i) {
                SRayPayload alone{};
                alone.reflection = callerReflection;
                const bool stops =
                    TraceSegment(r, alone, sector, origins[i], deltas[i], inward, mode);
                ASSERT_EQ(stopped[i], stops) << what << " " << which << ", ray " << i;
                ASSERT_EQ(std::memcmp(&together[i], &alone, sizeof alone), 0)
                    << what << " " << which << ", ray " << i
                    << (mode == EReflection::Gather ? " gathering" : "");
                if (mode == EReflection::Gather) {
                    ++rays;
                    misses += !stops;
                    beyond += stops && sector >= 0 && map.Beyond(sector, alone.nHitSurfaceIndex);
                    attenuated += alone.attenuation.x < 1.0f;
                    reflecting += alone.reflection.x > callerReflection.x;
                }
            }
        }
    }
};

// Each third vertex's kernel rays, walked in the kernels' order (some vertices with more rays
// than one run takes), and the same rays cut short so that most end inside their sector; only
// vertices of the first `generated` sectors.
void CheckVertexRays(const LightingResources& r, const SceneArrays& scene, std::int32_t generated,
                     TogetherAndAlone& walks) {
    std::vector<float3> origins, deltas, shortDeltas;
    for (std::int32_t v = 0; v < scene.info.nTotalVertices; v += 3) {
        SVertexData vd;
        if (!GetVertexData(r, vd, v) || vd.nSectorIndex >= generated) {
            continue;
        }
        const STangentFrame frame = GenerateTangentFrame(vd.normal);
        const std::uint32_t m = v % 60 == 0 ? 1100 : 64;
        const std::uint16_t* order = CachedRayOrder(m);
        origins.assign(m, vd.vertex);
        deltas.clear();
        shortDeltas.clear();
        for (std::uint32_t k = 0; k < m; ++k) {
            const float3 d = ToWorld(frame, GenRay(k, m));
            deltas.push_back(d * kSkyDistance);
            shortDeltas.push_back(d * 0.75f);
        }
        const float3 inward = SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex);
        walks.Check(vd.nSectorIndex, origins, deltas, inward, order, "vertex", v);
        walks.Check(vd.nSectorIndex, origins, shortDeltas, inward, order, "short, vertex", v);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// Rays from the middle of each sector through its corners and edges, and the first sector's
// rays again from no sector.
void CheckSectorRays(const SceneArrays& scene, TogetherAndAlone& walks) {
    std::vector<float3> origins, deltas;
    for (std::uint32_t i = 0; i < scene.sectors.size(); ++i) {
        const SectorTargets targets(scene, i);
        origins.assign(targets.points.size(), targets.middle);
        deltas.clear();
        for (const float3 p : targets.points) {
            deltas.push_back(normalize(p - targets.middle) * kSkyDistance);
        }
        walks.Check(std::int32_t(i), origins, deltas, make_float3(0, 0, 0), nullptr, "sector",
                    std::int32_t(i));
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        if (i == 0) {
            walks.Check(-1, origins, deltas, make_float3(0, 0, 0), nullptr, "no sector", -1);
        }
    }
}

// Many rays walked together give each ray the bits that TraceSegment gives it, with and without
// gathering adjoin light: each vertex's kernel rays, walked in the kernels' order (some vertices
// with more rays than one run takes), the same rays cut short so that most end inside their
// sector, rays from the middle of each sector through its corners and edges, and rays from no
// sector, also in sectors of many surfaces.
TEST_P(WalkReferenceTest, RaysWalkedTogetherGetTheSingleRayWalksBits) {
    LevelBuilder builder = GenerateLevel(ProfileParams(GetParam(), 75, 21));
    // Sectors of 64, 65 and 92 surfaces, which the walk takes in more than one chunk; only rays
    // from their middles are traced there.
    const auto generated = std::int32_t(builder.Level().sectors.size());
    for (const int corners : {62, 63, 90}) {
        builder.AddRegularPrism(-10.0 * corners, -10.0, 4.0, corners, 0.0, 3.0);
    }
    RefHost host(builder.Take());
    SceneArrays scene = GatherScene(host, 4);
    DressPortals(scene);
    const std::unique_ptr<WalkGeometry> walk = BuildWalkGeometry(scene.Resources());
    ASSERT_NE(walk, nullptr);
    LightingResources r = scene.Resources();
    r.walk = walk.get();
    const SectorMap map(scene);

    TogetherAndAlone walks(r, map);
    CheckVertexRays(r, scene, generated, walks);
    if (HasFatalFailure()) {
        return;
    }
    CheckSectorRays(scene, walks);
    if (HasFatalFailure()) {
        return;
    }
    // The rays saw every kind of walk.
    EXPECT_GT(walks.rays, 10000u);
    EXPECT_GT(walks.misses, walks.rays / 10);
    EXPECT_GT(walks.beyond, walks.rays / 100);
    EXPECT_GT(walks.attenuated, 0u);
    EXPECT_GT(walks.reflecting, 0u);
}

// The kernels' interpolation gives the reference's bits at corners, on edges, inside and outside
// polygons of every shape the generator makes, of up to 90 corners (and on a two-corner and a
// one-corner polygon).
TEST(InterpolateSurfaceLight, SameBitsAsTheReference) {
    LevelBuilder builder = GenerateLevel(ProfileParams(LevelProfile::Open, 24, 3));
    // Floors and ceilings of 5 to 90 corners: polygons with few corners, and with more than the
    // kernels take four at a time.
    for (const int corners : {5, 63, 64, 65, 90}) {
        builder.AddRegularPrism(-10.0 * corners, -10.0, 4.0, corners, 0.0, 3.0);
    }
    RefHost host(builder.Take());
    SceneArrays scene = GatherScene(host, 4);
    DressPortals(scene);
    scene.surfaces[1].nNumVertices = 2;
    scene.surfaces[2].nNumVertices = 1;
    const LightingResources r = scene.Resources();
    std::uint64_t points = 0;
    for (std::uint32_t i = 0; i < scene.surfaces.size(); ++i) {
        const SSurface& s = scene.surfaces[i];
        const float3 a = xyz(scene.vertices[s.nFirstVertex].position);
        const float3 b = xyz(scene.vertices[s.nFirstVertex + (s.nNumVertices > 1)].position);
        const float3 c = xyz(scene.vertices[s.nFirstVertex + s.nNumVertices / 2].position);
        const float3 samples[] = {a,
                                  (a + b) * 0.5f,
                                  (a + b + c) * (1.0f / 3.0f),
                                  a * 0.9f + c * 0.1f,
                                  a * 1.5f - c * 0.5f,
                                  (a + c) * 0.5f + xyz(s.normal) * 0.25f};
        for (const float3 p : samples) {
            const float4 fast = InterpolateSurfaceLight(r, std::int32_t(i), p);
            const float4 reference = ReferenceInterpolateSurfaceLight(r, std::int32_t(i), p);
            ASSERT_EQ(std::memcmp(&fast, &reference, sizeof fast), 0) << "surface " << i;
            ++points;
        }
    }
    EXPECT_GT(points, 1000u);
}

// Records that point outside the bound arrays, or overlap so much that the copy would dwarf the
// level, get no prepared records (the walk then reads the records as before); a surface with no
// corners is kept, as it is never crossed.
TEST(WalkGeometry, RefusesRecordsOutsideTheArrays) {
    LevelBuilder builder = GenerateLevel(ProfileParams(LevelProfile::Small, 12, 5));
    RefHost host(builder.Take());
    const SceneArrays original = GatherScene(host, 4);
    struct Case {
        const char* name;
        void (*spoil)(SceneArrays&);
        bool prepared;
    };
    const Case cases[] = {
        {"intact", [](SceneArrays&) {}, true},
        {"sector range past the surfaces",
         [](SceneArrays& s) { s.sectors.back().nNumSurfaces += 1; }, false},
        {"corners past the vertices",
         [](SceneArrays& s) { s.surfaces.back().nFirstVertex = std::uint32_t(s.vertices.size()); },
         false},
        {"corner count wrapping the index",
         [](SceneArrays& s) { s.surfaces[0].nNumVertices = 0x7FFFFFFFu; }, false},
        {"every surface claiming every corner",
         [](SceneArrays& s) {
             for (SSurface& surface : s.surfaces) {
                 surface.nFirstVertex = 0;
                 surface.nNumVertices = std::uint32_t(s.vertices.size());
             }
         },
         false},
        {"every sector listing every surface",
         [](SceneArrays& s) {
             for (SSector& sector : s.sectors) {
                 sector.nFirstSurface = 0;
                 sector.nNumSurfaces = std::uint32_t(s.surfaces.size());
             }
         },
         false},
        {"no corners", [](SceneArrays& s) { s.surfaces[0].nNumVertices = 0; }, true},
        {"negative corner count", [](SceneArrays& s) { s.surfaces[0].nNumVertices = 0x80000000u; },
         true},
    };
    for (const Case& c : cases) {
        SceneArrays scene = original;
        c.spoil(scene);
        const std::unique_ptr<WalkGeometry> walk = BuildWalkGeometry(scene.Resources());
        EXPECT_EQ(walk != nullptr, c.prepared) << c.name;
        if (walk) {
            ASSERT_EQ(walk->sectors.size(), scene.sectors.size()) << c.name;
            // Surface 0 is the first lane of the first block; without corners it faces no ray
            // (a zero normal), so it is never crossed and needs no edges.
            const std::uint32_t block = walk->sectors[0].firstBlock;
            EXPECT_EQ(walk->links[block * kWalkLanes].surface, 0u) << c.name;
            const bool faces = walk->surfaceBlocks[block].normalX[0] != 0.0f ||
                               walk->surfaceBlocks[block].normalY[0] != 0.0f ||
                               walk->surfaceBlocks[block].normalZ[0] != 0.0f;
            EXPECT_EQ(faces, static_cast<std::int32_t>(scene.surfaces[0].nNumVertices) > 0)
                << c.name;
            // The walk tests a polygon's first quad before it looks at the end: a lane that can
            // face a ray has one.
            EXPECT_EQ(walk->surfaceBlocks[block].edgesEnd[0] >
                          walk->surfaceBlocks[block].edgesBegin[0],
                      faces)
                << c.name;
        }
    }
}

// The prepared records may test a polygon's edges in any order, but each edge exactly once, with
// the corner and inward normal the plain walk works out, and zero lanes after the last. Checked
// on polygons of up to 90 corners and on spoiled ones: a repeated corner, corners along one line,
// a corner that is not a number.
TEST(WalkGeometry, EveryEdgeOnceWithThePlainWalksValues) {
    LevelBuilder builder = GenerateLevel(ProfileParams(LevelProfile::Open, 24, 3));
    for (const int corners : {5, 8, 63, 90}) {
        builder.AddRegularPrism(-10.0 * corners, -10.0, 4.0, corners, 0.0, 3.0);
    }
    RefHost host(builder.Take());
    SceneArrays scene = GatherScene(host, 4);
    const auto corner = [&](std::uint32_t surface, std::uint32_t k) -> float4& {
        return scene.vertices[scene.surfaces[surface].nFirstVertex + k].position;
    };
    std::uint32_t spoiled = 0;
    for (std::uint32_t i = 0; i < scene.surfaces.size() && spoiled < 3; ++i) {
        if (scene.surfaces[i].nNumVertices < 6) {
            continue;
        }
        if (spoiled == 0) {
            corner(i, 2) = corner(i, 1); // a zero-length edge
        } else if (spoiled == 1) {
            corner(i, 2) = (corner(i, 1) + corner(i, 3)) * 0.5f; // three corners on one line
        } else {
            corner(i, 4).y = std::nanf("");
        }
        ++spoiled;
    }
    ASSERT_EQ(spoiled, 3u);
    const LightingResources r = scene.Resources();
    const std::unique_ptr<WalkGeometry> walk = BuildWalkGeometry(r);
    ASSERT_NE(walk, nullptr);

    using EdgeBits = std::array<std::uint32_t, 6>;
    const auto bits = [](float3 a, float3 b) {
        const float values[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
        EdgeBits out;
        std::memcpy(out.data(), values, sizeof values);
        return out;
    };
    std::uint32_t checked = 0;
    for (const SWalkSurfaceBlock& block : walk->surfaceBlocks) {
        for (std::uint32_t lane = 0; lane < kWalkLanes; ++lane) {
            const std::uint32_t index =
                walk->links[std::size_t(&block - walk->surfaceBlocks.data()) * kWalkLanes + lane]
                    .surface;
            const SSurface& s = scene.surfaces[index];
            const std::uint32_t quadBytes = sizeof(SWalkEdgeQuad);
            ASSERT_EQ(block.edgesBegin[lane] % quadBytes, 0u);
            ASSERT_EQ(block.edgesEnd[lane] % quadBytes, 0u);
            const std::uint32_t firstQuad = block.edgesBegin[lane] / quadBytes;
            const std::uint32_t quads = block.edgesEnd[lane] / quadBytes - firstQuad;
            if (quads == 0) {
                continue; // an unused lane, or a surface without corners
            }
            const std::uint32_t count = s.nNumVertices;
            std::vector<EdgeBits> expected, prepared;
            for (std::uint32_t k = 0; k < count; ++k) {
                const float3 v1 = xyz(corner(index, k)), v2 = xyz(corner(index, (k + 1) % count));
                const SEdgeFrame frame = EdgeFrame(xyz(s.normal), xyz(corner(index, 0)), v1, v2);
                expected.push_back(bits(frame.corner, frame.inward));
            }
            const EdgeBits zero{};
            for (std::uint32_t k = 0; k < quads * kWalkLanes; ++k) {
                const SWalkEdgeQuad& q = walk->edgeQuads[firstQuad + k / kWalkLanes];
                const std::uint32_t l = k % kWalkLanes;
                const EdgeBits edge = bits(make_float3(q.cornerX[l], q.cornerY[l], q.cornerZ[l]),
                                           make_float3(q.inwardX[l], q.inwardY[l], q.inwardZ[l]));
                if (k < count) {
                    prepared.push_back(edge);
                } else {
                    EXPECT_EQ(edge, zero) << "surface " << index << " lane " << k;
                }
            }
            std::sort(expected.begin(), expected.end());
            std::sort(prepared.begin(), prepared.end());
            EXPECT_EQ(prepared, expected) << "surface " << index;
            checked += count > kWalkLanes;
        }
    }
    EXPECT_GT(checked, 10u); // surfaces of more than four corners
}

INSTANTIATE_TEST_SUITE_P(Profiles, WalkReferenceTest,
                         ::testing::Values(LevelProfile::Rooms, LevelProfile::Open,
                                           LevelProfile::Small),
                         [](const auto& p) { return std::string(ProfileName(p.param)); });

} // namespace
