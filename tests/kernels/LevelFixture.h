#pragma once
// Small hand-built levels for kernel tests: axis-aligned box rooms joined by adjoins, lights, and
// probe vertices at chosen points. Builds the kernel records directly.

#include "kernels/KernelResources.h"
#include "scene/GpuTypes.h"
#include "scene/SceneRecords.h"

#include <array>
#include <cstdint>
#include <vector>

namespace fixture {

enum Face : int { Floor, Ceiling, WallX0, WallX1, WallY0, WallY1, kFaceCount };

struct FaceSetup {
    std::uint32_t flags = EGpuSurface_IsVisible;
    float4 albedo{0.5f, 0.5f, 0.5f, 0.5f};
    float4 emissive{0.0f, 0.0f, 0.0f, 0.0f};
    float4 cornerLight{0.0f, 0.0f, 0.0f, 0.0f}; // aVertexColors of the face's corners
    std::int32_t adjoinRoom = -1;
};

struct Room {
    float3 lo, hi;
    std::int32_t layer = 0;
    std::array<FaceSetup, kFaceCount> faces;
};

// A vertex at a chosen point that belongs to a room's face (its normal and scope are the face's)
// without being one of the face's corners.
struct Probe {
    std::int32_t room;
    Face face;
    float3 position;
};

struct BuiltLevel {
    std::vector<std::uint32_t> sectorMasks, layerMasks;
    std::vector<SSector> sectors;
    std::vector<SSurface> surfaces;
    std::vector<SVertex> vertices;
    std::vector<SLight> lights;
    std::vector<int4> normals;
    std::vector<float4> colors, colorsWrite, accumulation;
    SLevelInfo info{};
    std::vector<std::array<std::int32_t, kFaceCount>> surfaceOf; // [room][face]
    std::int32_t firstProbe = 0;                                 // probes follow the corners

    std::int32_t Surface(std::int32_t room, Face face) const { return surfaceOf[room][face]; }
    std::int32_t ProbeVertex(std::int32_t probe) const { return firstProbe + probe; }
    LightingResources Resources();
};

class RecordLevelBuilder {
public:
    std::int32_t AddRoom(float3 lo, float3 hi, std::int32_t layer = 0);
    FaceSetup& FaceOf(std::int32_t room, Face face) { return rooms_[room].faces[face]; }
    // Makes a's face and b's opposite face adjoins of each other. The faces must coincide. The
    // adjoin is invisible unless flags are given.
    void Join(std::int32_t a, Face face, std::int32_t b, std::uint32_t flags = 0);
    std::int32_t AddLight(const SLight& light);
    std::int32_t AddProbe(std::int32_t room, Face face, float3 position);

    BuiltLevel Build() const;

private:
    std::vector<Room> rooms_;
    std::vector<SLight> lights_;
    std::vector<Probe> probes_;
};

SLight MakeLight(float3 position, float range, float4 color, std::uint32_t flags,
                 std::int32_t sector, std::int32_t layer = 0);

// The corners of a face, counter-clockwise seen from inside the room, and its inward normal.
std::array<float3, 4> FaceCorners(const Room& room, Face face);
float3 FaceNormal(Face face);
Face Opposite(Face face);

} // namespace fixture
