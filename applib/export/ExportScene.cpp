/*
 * Reads the level sector by sector into an ExportScene, then optionally smooths its normals and
 * adds its lights. While sectors are read, the corners of surfaces that have a normal can also be
 * collected into one flat smoothing input, with a run noted for each exported surface. Smoothing
 * works on the whole level at once, so it follows the last sector and uses the runs to write its
 * results back into the scene.
 */
#include "applib/export/ExportScene.h"

#include "applib/export/ExportLights.h"
#include "applib/export/SmoothNormals.h"
#include "host/HostRecords.h"
#include "host/Utf16.h"
#include "scene/ResourceCaches.h"

namespace {

// An adjoin the bake walks through; bit 31 of the flags marks one it treats as a wall.
bool IsUsableAdjoin(const HostSurfaceRecord& record) {
    return record.adjoinSector >= 0 && (record.adjoinFlags & kHostAdjoin_Unusable) == 0;
}

// Drawn surfaces, as the bake sees them; of the adjoins only those drawn and translucent, which
// show what lies behind them through their colour.
bool IsExported(const HostSurfaceRecord& record) {
    if (record.geometryMode == 0) {
        return false;
    }
    if (record.adjoinSector < 0) {
        return true;
    }
    return (record.adjoinFlags & kHostAdjoin_Drawn) != 0 &&
           (record.faceFlags & kHostFace_Translucent) != 0;
}

bool HoldsLight(const float3& c) {
    // A negative channel counts as light too, since the test is for anything other than zero.
    return c.x != 0.0f || c.y != 0.0f || c.z != 0.0f;
}

// Where an exported surface's corners sit in the smoothing input.
struct CornerRun {
    std::size_t sector;
    std::size_t surface;
    std::size_t first;
};

// Keeps the resource caches, the smoothing input and the runs alive across sectors. The runs hold
// positions in scene.sectors, so one reader must fill one scene, and Smooth must be given that
// same scene before its sectors or surfaces are reordered or removed.
class SceneReader {
public:
    SceneReader(IHostEditor& host, IHostLevel& level, bool collectSmoothing)
        : host_(host), level_(level), collect_(collectSmoothing) {}

    void ReadSector(int s, ExportScene& scene) {
        const LevelSector sector = ReadLevelSector(host_, level_, caches_, s);
        ExportSector out;
        out.index = s;
        out.layer = sector.hasRecord ? sector.record.layer : 0;
        const int sectorCount = level_.GetSectorCount();
        const int surfaceCount = level_.GetSurfaceCount(s);
        for (int j = 0; j < surfaceCount; ++j) {
            const std::optional<LevelSurface> surface = ReadLevelSurface(level_, s, j);
            if (!surface || !surface->hasNormal) {
                continue;
            }
            // Taken before Collect appends, so it is the index of this surface's first corner.
            // Without smoothing it stays 0 and is not used.
            const std::size_t first = input_.vertices.size();
            // Collecting comes before the export test because surfaces that are not exported, such
            // as plain adjoins, still feed the smoothing and link their sectors.
            if (collect_) {
                Collect(s, *surface, sectorCount);
            }
            if (!IsExported(surface->record) || surface->corners.size() < 3) {
                continue;
            }
            // The sector and the surface are both noted before they are pushed, so the current
            // sizes are the indices they are about to get. Indices stay valid when the vectors
            // grow, where pointers would not.
            runs_.push_back({scene.sectors.size(), out.surfaces.size(), first});
            out.surfaces.push_back(MakeSurface(j, sector, *surface, scene));
        }
        // A sector without exported surfaces is pushed too, which keeps a sector's position in the
        // vector equal to its level index.
        scene.sectors.push_back(std::move(out));
    }

    // Replaces the exported corners' normals by the smoothed ones; false when the neighbour
    // lists cannot be built (the surface normals stay).
    bool Smooth(float smoothCos, ExportScene& scene) {
        const std::optional<std::vector<float3>> normals = SmoothVertexNormals(input_, smoothCos);
        if (!normals) {
            return false;
        }
        // Relies on one smoothed normal per input vertex, in input order. If the first two
        // surfaces collected have 4 and 3 corners, their runs start at 0 and 4, and corner 2 of
        // the second takes normal 6.
        for (const CornerRun& run : runs_) {
            ExportSurface& surface = scene.sectors[run.sector].surfaces[run.surface];
            for (std::size_t k = 0; k < surface.normals.size(); ++k) {
                surface.normals[k] = (*normals)[run.first + k];
            }
        }
        return true;
    }

private:
    // Vertices and surface normals grow in step, one normal per corner, so the same index serves
    // both.
    void Collect(int s, const LevelSurface& surface, int sectorCount) {
        for (const SurfaceCorner& corner : surface.corners) {
            input_.vertices.push_back(
                {corner.position.x, corner.position.y, corner.position.z, s, -1});
            input_.surfaceNormals.push_back(surface.normal);
        }
        const HostSurfaceRecord& record = surface.record;
        // A link to a sector index past the level's end, or back to the same sector, is left out
        // of the neighbour input.
        if (IsUsableAdjoin(record) && record.adjoinSector < sectorCount &&
            record.adjoinSector != s) {
            input_.adjoins.push_back({record.adjoinSector, s});
        }
    }

    ExportSurface MakeSurface(int j, const LevelSector& sector, const LevelSurface& surface,
                              ExportScene& scene) {
        ExportSurface out;
        out.index = j;
        out.look = LookOfSurface(surface.record);
        out.material = Utf16ToUtf8(surface.record.material);
        out.tint = ReadSurfaceTint(host_, caches_, sector.colormap, surface.record);
        out.normal = surface.normal;
        out.positions.reserve(surface.corners.size());
        out.light.reserve(surface.corners.size());
        for (const SurfaceCorner& corner : surface.corners) {
            out.positions.push_back(corner.position);
            out.light.push_back(
                {corner.light[0], corner.light[1], corner.light[2], corner.light[3]});
            // Sky corners do not count, so a level where only sky surfaces hold light leaves
            // anyLight false.
            if (out.look != SurfaceLook::Sky && HoldsLight(CornerLightColor(corner.light))) {
                scene.anyLight = true;
            }
        }
        // Every corner starts with the surface normal; this is what remains when smoothing is off
        // or fails.
        out.normals.assign(surface.corners.size(), surface.normal);
        return out;
    }

    IHostEditor& host_;
    IHostLevel& level_;
    bool collect_;
    CResourceCaches caches_;
    SmoothingInput input_;
    std::vector<CornerRun> runs_;
};

} // namespace

std::optional<ExportScene> GatherExportScene(IHostEditor& host, const GatherOptions& options) {
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return std::nullopt;
    }
    ExportScene scene;
    SceneReader reader(host, *level, options.smoothCos.has_value());
    const int sectorCount = level->GetSectorCount();
    scene.sectors.reserve(static_cast<std::size_t>(std::max(sectorCount, 0)));
    for (int s = 0; s < sectorCount; ++s) {
        reader.ReadSector(s, scene);
    }
    // Tests that a cosine was given, not its value, so a cosine of 0 still smooths. When Smooth
    // returns false, the flag stays false and the export goes on with surface normals.
    scene.smoothed = options.smoothCos && reader.Smooth(*options.smoothCos, scene);
    if (options.lights) {
        ReadExportLights(*level, scene);
    }
    return scene;
}
