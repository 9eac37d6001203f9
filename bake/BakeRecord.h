#pragma once
// What a bake keeps for the next one: the walk of every vertex's rays (see RayRecord.h), the
// sun's and the point lights' light, and the inputs they were made from. The next bake compares
// its own inputs with those: when nothing the walks depend on changed, it relights, computing
// only the direct light that changed and gathering the rest again from the record. A relight and
// a full bake run the same gathers over the same records, so their light is the same to the bit.

#include "bake/GpuBuffer.h"
#include "scene/GpuTypes.h"
#include "scene/SceneRecords.h"

#include <cstdint>
#include <vector>

// The recorded walks of vertices first .. first + count - 1: their headers and packed weights.
struct SRecordBlock {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    GpuBuffer headers;
    GpuBuffer units;
};

// A bake's inputs as it uploaded them.
struct SBakeInputs {
    std::vector<std::uint32_t> sectorMasks;
    std::vector<std::uint32_t> layerMasks;
    std::vector<SSector> sectors;
    std::vector<SSurface> surfaces;
    std::vector<SVertex> vertices;
    std::vector<int4> normals; // before smoothing
    std::vector<SLight> lights;
    std::int32_t verticesGathered = 0;
    std::uint32_t bakeFlags = 0;
    std::int32_t skyEmissiveRays = 0;
    std::int32_t indirectRays = 0;
    float normalSmoothCos = 0.0f;
    std::int32_t sunLight = -1;
    std::int32_t anchorLight = -1;
};

struct SKeptRecord {
    bool valid = false;
    SBakeInputs inputs;
    std::vector<SRecordBlock> blocks;
    GpuBuffer sunLight;        // the sun pass's light of every vertex
    GpuBuffer pointLight;      // the point light pass's
    GpuBuffer smoothedNormals; // the normals the passes used, when the bake smoothed them

    void Release() {
        valid = false;
        inputs = {};
        blocks.clear();
        sunLight.Release();
        pointLight.Release();
        smoothedNormals.Release();
    }
};

// Whether two bakes' sectors, surfaces, vertices and (unsmoothed) normals are the same, byte for
// byte.
bool SameGeometry(const SBakeInputs& a, const SBakeInputs& b);

// What of the kept record a bake with inputs `now` can use.
struct SRelightPlan {
    bool walks = false; // the record holds this bake's walks
    bool sun = false;   // the kept sun light is this bake's
    bool point = false; // the kept point light is this bake's except at `pointVertices`
    std::vector<std::uint32_t> pointVertices; // ascending
};

// Pure: compares the kept inputs with the new ones. A point light that changed (moved, recoloured,
// added, removed, or any other field) changes the light of the vertices within its old and new
// reach only; the lights before the first change and after the last are matched as they stand.
SRelightPlan PlanRelight(const SKeptRecord& kept, const SBakeInputs& now);
