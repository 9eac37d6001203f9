/*
 * Builds small levels of box-shaped rooms as the flat record arrays the lighting kernels read.
 * Rooms, joins, lights and probes are first collected in the builder; Build then turns each room
 * into one sector with a surface per face and four vertices per surface. Probes follow as extra
 * vertices, then the per-vertex arrays, the masks and the counts are filled. The indices handed
 * out while collecting stay valid in the result, because rooms and lights keep their order.
 * Resources wraps the finished arrays for a kernel call.
 */
#include "LevelFixture.h"

#include <algorithm>
#include <stdexcept>

namespace fixture {

// The normals point into the room, so a floor faces up and a ceiling down.
float3 FaceNormal(Face face) {
    switch (face) {
    case Floor:
        return {0, 0, 1};
    case Ceiling:
        return {0, 0, -1};
    case WallX0:
        return {1, 0, 0};
    case WallX1:
        return {-1, 0, 0};
    case WallY0:
        return {0, 1, 0};
    case WallY1:
        return {0, -1, 0};
    default:
        throw std::invalid_argument("face");
    }
}

Face Opposite(Face face) {
    // Indexed by the face's value, so the entries must stay in the order of the enumerators; there
    // is no range check here.
    static constexpr Face kOpposite[] = {Ceiling, Floor, WallX1, WallX0, WallY1, WallY0};
    return kOpposite[face];
}

// The corners run counter-clockwise seen from inside the room, so the cross product of the first
// two edges points along FaceNormal. For the floor, +x cross +y gives +z. This needs lo below hi
// on each axis.
std::array<float3, 4> FaceCorners(const Room& room, Face face) {
    const float x0 = room.lo.x, y0 = room.lo.y, z0 = room.lo.z;
    const float x1 = room.hi.x, y1 = room.hi.y, z1 = room.hi.z;
    switch (face) {
    case Floor:
        return {{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}};
    case Ceiling:
        return {{{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}};
    case WallX0:
        return {{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}};
    case WallX1:
        return {{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}};
    case WallY0:
        return {{{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}}};
    case WallY1:
        return {{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}};
    default:
        throw std::invalid_argument("face");
    }
}

SLight MakeLight(float3 position, float range, float4 color, std::uint32_t flags,
                 std::int32_t sector, std::int32_t layer) {
    SLight light{};
    light.nFlags = flags;
    light.nSectorIndex = sector;
    light.nLayerIndex = layer;
    light.range = range;
    light.position = {position.x, position.y, position.z, 1.0f};
    light.color = color;
    return light;
}

std::int32_t RecordLevelBuilder::AddRoom(float3 lo, float3 hi, std::int32_t layer) {
    Room room;
    room.lo = lo;
    room.hi = hi;
    room.layer = layer;
    rooms_.push_back(room);
    return static_cast<std::int32_t>(rooms_.size() - 1);
}

// Links the two faces in both directions and replaces the flags on both. Both indices must come
// from AddRoom; the boxes are not compared, so the caller has to place them so that the shared
// faces coincide.
void RecordLevelBuilder::Join(std::int32_t a, Face face, std::int32_t b, std::uint32_t flags) {
    FaceSetup& fa = rooms_[a].faces[face];
    FaceSetup& fb = rooms_[b].faces[Opposite(face)];
    fa.adjoinRoom = b;
    fb.adjoinRoom = a;
    fa.flags = flags;
    fb.flags = flags;
}

std::int32_t RecordLevelBuilder::AddLight(const SLight& light) {
    lights_.push_back(light);
    return static_cast<std::int32_t>(lights_.size() - 1);
}

// The returned index counts probes only; add the built level's firstProbe to get the vertex index.
std::int32_t RecordLevelBuilder::AddProbe(std::int32_t room, Face face, float3 position) {
    probes_.push_back({room, face, position});
    return static_cast<std::int32_t>(probes_.size() - 1);
}

namespace {

// A room's sector, its surfaces and their corners. Within the room's range of surfaces the
// adjoins come first in face order, the solid faces fill the range from its end backwards;
// vertices follow face order.
void AddRoomRecords(const Room& room, std::uint32_t r, BuiltLevel& out) {
    const std::uint32_t firstSurface = r * kFaceCount;
    auto nextVertex = static_cast<std::uint32_t>(out.vertices.size());
    SSector sector{};
    sector.nFirstSurface = firstSurface;
    sector.nNumSurfaces = kFaceCount;
    sector.nLayerIndex = room.layer;
    sector.center = {(room.lo.x + room.hi.x) / 2, (room.lo.y + room.hi.y) / 2,
                     (room.lo.z + room.hi.z) / 2, 0};
    out.sectors.push_back(sector);

    // The two cursors close in on each other and meet once all faces are placed. For room 1 with
    // only WallX0 joined, the range is 6 to 11: WallX0 takes 6, Floor 11, Ceiling 10, WallX1 9,
    // WallY0 8 and WallY1 7.
    std::uint32_t front = firstSurface;
    std::uint32_t back = firstSurface + kFaceCount;
    for (int f = 0; f < kFaceCount; ++f) {
        const FaceSetup& setup = room.faces[f];
        const std::uint32_t s = setup.adjoinRoom >= 0 ? front++ : --back;
        // Records where the face ended up, since its surface index depends on which faces are
        // joined.
        out.surfaceOf[r][f] = static_cast<std::int32_t>(s);
        const float3 n = FaceNormal(Face(f));
        SSurface& surface = out.surfaces[s];
        surface.albedo = setup.albedo;
        surface.emissive = setup.emissive;
        surface.normal = {n.x, n.y, n.z, 0};
        surface.nFirstVertex = nextVertex;
        surface.nNumVertices = 4;
        surface.nAdjoinSector = setup.adjoinRoom;
        surface.nFlags = setup.flags;
        std::uint32_t corner = 0;
        for (const float3& p : FaceCorners(room, Face(f))) {
            SVertex v{};
            v.nSectorIndex = r;
            v.nSurfaceIndex = s;
            v.nLocalData = {std::uint32_t(f), corner++};
            v.position = {p.x, p.y, p.z, 1};
            out.vertices.push_back(v);
            out.colors.push_back(setup.cornerLight);
        }
        nextVertex += 4;
    }
}

// Every sector and layer in scope, and the level's counts.
void ScopeAndInfo(std::uint32_t roomCount, std::int32_t maxLayer, BuiltLevel& out) {
    const auto vertexCount = out.vertices.size();
    out.sectorMasks.assign(BitSetWordCount(roomCount), 0u);
    for (std::uint32_t r = 0; r < roomCount; ++r) {
        BitSetSet(out.sectorMasks.data(), r);
    }
    // Layers count from 0, so a highest layer of 2 sets three bits, even if no room uses layer 1.
    const auto layerCount = static_cast<std::uint32_t>(maxLayer + 1);
    out.layerMasks.assign(BitSetWordCount(layerCount), 0u);
    for (std::uint32_t l = 0; l < layerCount; ++l) {
        BitSetSet(out.layerMasks.data(), l);
    }

    out.info.nSunLightIndex = -1;
    out.info.nSkyLightIndex = -1;
    out.info.nAnchorLightIndex = -1;
    out.info.nTotalSectors = static_cast<std::int32_t>(roomCount);
    out.info.nTotalSurfaces = static_cast<std::int32_t>(out.surfaces.size());
    out.info.nTotalVertices = static_cast<std::int32_t>(vertexCount);
    out.info.nTotalLights = static_cast<std::int32_t>(out.lights.size());
    out.info.nSkyEmissiveRays = 256;
    out.info.nIndirectRays = 256;
}

} // namespace

BuiltLevel RecordLevelBuilder::Build() const {
    BuiltLevel out;
    const auto roomCount = static_cast<std::uint32_t>(rooms_.size());
    out.surfaceOf.resize(roomCount);
    std::int32_t maxLayer = 0;
    out.surfaces.resize(roomCount * kFaceCount);
    for (std::uint32_t r = 0; r < roomCount; ++r) {
        maxLayer = std::max(maxLayer, rooms_[r].layer);
        AddRoomRecords(rooms_[r], r, out);
    }
    // Probes come after all the corners, so no surface's vertex range covers them. They need
    // surfaceOf filled by the room loop, and take the light of the face they sit on.
    out.firstProbe = static_cast<std::int32_t>(out.vertices.size());
    for (const Probe& probe : probes_) {
        SVertex v{};
        v.nSectorIndex = std::uint32_t(probe.room);
        v.nSurfaceIndex = std::uint32_t(out.surfaceOf[probe.room][probe.face]);
        v.position = {probe.position.x, probe.position.y, probe.position.z, 1};
        out.vertices.push_back(v);
        out.colors.push_back(rooms_[probe.room].faces[probe.face].cornerLight);
    }
    // Runs after the probes are added, so they get normals too. Components are stored as integers
    // scaled by 1024: a ceiling's z of -1 becomes -1024.
    for (const SVertex& v : out.vertices) {
        const float4& n = out.surfaces[v.nSurfaceIndex].normal;
        out.normals.push_back({std::int32_t(n.x * 1024.0f), std::int32_t(n.y * 1024.0f),
                               std::int32_t(n.z * 1024.0f), 1});
    }
    out.lights = lights_;
    const auto vertexCount = out.vertices.size();
    out.colorsWrite.assign(vertexCount, float4{0, 0, 0, 0});
    out.accumulation.assign(vertexCount, float4{0, 0, 0, 0});
    ScopeAndInfo(roomCount, maxLayer, out);
    return out;
}

// The result points at this object's own info, so the level must stay alive and in place while the
// resources are used.
LightingResources BuiltLevel::Resources() {
    return LightingResources{ArrayView(sectorMasks),
                             ArrayView(layerMasks),
                             ArrayView(sectors),
                             ArrayView(surfaces),
                             ArrayView(vertices),
                             ArrayView(lights),
                             ArrayView(normals),
                             ArrayView(colors),
                             ArrayView(colorsWrite),
                             ArrayView(accumulation),
                             &info};
}

} // namespace fixture
