/*
 * Traces one light from sector to sector through their adjoins and has each sector's surfaces cut
 * along the edges of the beam that reached it. CleaveLight separates the sun, whose beams start at
 * sky surfaces, from a point light, which starts in its own sector with an unrestricted beam; both
 * paths meet in PropagateBeam. That function recurses through the adjoins, narrowing the beam at
 * each, and cuts a sector only on the way back. SectorsToCleave applies the same start tests
 * without cutting, so the two must change together. Throughout, source is a position for a point
 * light and a direction for the sun.
 */
#include "cleave/ShadowPropagation.h"

#include "cleave/HostPolygon.h"
#include "cleave/PortalBeam.h"
#include "cleave/SurfaceCleaving.h"
#include "scene/SceneRecords.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFacingTolerance = 1e-5f;
constexpr float kLightOnPortal = 1e-5f;
constexpr double kMinLightRange = 1e-5;
// Tested for point lights only: a light that also carries ELight_Sun takes the sun's path before
// this mask is looked at.
constexpr std::uint32_t kNeverCleaved = ELight_Sky | ELight_Anchor | ELight_Ambient;
constexpr std::uint32_t kAnyLightBake = ELightBake_AllowLightCleave | ELightBake_Lights |
                                        ELightBake_Sun | ELightBake_Sky | ELightBake_Emissive;

float3 ToFloat3(const double p[3]) {
    return {float(p[0]), float(p[1]), float(p[2])};
}

// The selection bit with an empty mask counts as no restriction, so every sector stays in scope.
bool RestrictedToSelection(const CleaveContext& context, const std::vector<std::uint32_t>& mask) {
    return (context.nBakeFlags & ELightBake_Selected) != 0 && !mask.empty();
}

// The direction towards the sun: from the first anchor light to the sun, or the sun's own position
// when there is no anchor (or the anchor's position cannot be read).
float3 SunDirection(IHostLevel& level, const HostLightRecord& sun) {
    const float3 sunPosition = ToFloat3(sun.position);
    float3 direction = sunPosition;
    const int lightCount = level.GetLightCount();
    for (int i = 0; i < lightCount; ++i) {
        HostLightRecord record{};
        if (level.GetLight(i, &record, HostMask::kLightFlags) < 0 ||
            (record.flags & ELight_Anchor) == 0) {
            continue;
        }
        // The search read only the flags, so the position takes a second read with its own mask. A
        // sun at (0, 100, 0) and an anchor at (0, 20, 0) give (0, 80, 0) before normalising.
        HostLightRecord anchor{};
        if (level.GetLight(i, &anchor, HostMask::kLightPosition) >= 0) {
            direction = sunPosition - ToFloat3(anchor.position);
        }
        // The first anchor ends the search even when its position could not be read; later anchors
        // are not tried.
        break;
    }
    return NormaliseAboveFloor(direction);
}

// Squared distance from L to the nearest point of a convex opening.
float OpeningDistanceSq(const std::vector<float3>& opening, float3 normal, float3 light) {
    // Dividing by the normal's squared length puts the foot on the plane even if the normal is not
    // exactly of unit length.
    const float t = dot(light - opening[0], normal) / dot(normal, normal);
    const float3 foot = light - normal * t;
    // With the foot inside the opening, the perpendicular is the shortest way. Otherwise the
    // nearest point lies on an edge, and the loop below looks for it.
    if (IsPointInPolygon(opening, foot)) {
        const float3 d = light - foot;
        return dot(d, d);
    }
    float best = INFINITY;
    const std::size_t n = opening.size();
    for (std::size_t i = 0; i < n; ++i) {
        const float3 c = opening[i];
        const float3 e = opening[(i + 1) % n] - c;
        const float lengthSq = dot(e, e);
        // Two equal corners make an edge of no length; u = 0 then measures to the corner instead
        // of dividing by zero. Example: for an edge from (0, 0, 0) to (4, 0, 0) and a light at (6,
        // 0, 3), u = 24 / 16 is clamped to 1, so the nearest point is (4, 0, 0) and the squared
        // distance is 4 + 9 = 13.
        const float u =
            lengthSq <= 0.0f ? 0.0f : std::clamp(dot(light - c, e) / lengthSq, 0.0f, 1.0f);
        const float3 d = light - (c + e * u);
        best = std::min(best, dot(d, d));
    }
    return best;
}

void CutSectorAlongBeam(const CleaveContext& context, const HostLightRecord& light, float3 source,
                        int sector, const ShadowBeam& beam, bool directional) {
    // An unrestricted beam has no planes and so cuts nothing, which is why a point light's own
    // sector stays whole at the start. Lists of unequal length are refused because entry i must
    // mean the same edge in all three.
    const std::size_t count = beam.boundaryPlanes.size();
    if (count == 0 || beam.cutPlanesPlus.size() != count || beam.cutPlanesMinus.size() != count) {
        return;
    }
    // A hidden layer stops only the cutting here; the beam has already gone on through the
    // sector's adjoins.
    if (context.nBakeFlags & ELightBake_VisibleLayers) {
        HostSectorRecord record{};
        if (context.level->GetSector(sector, &record, HostMask::kSectorLayer) >= 0 &&
            !context.host->IsLayerShown(record.layer)) {
            return;
        }
    }
    const float range = float(light.range);
    // Each call reads the surface count afresh, so the second also goes over the pieces the first
    // one added, and each has its own split limit.
    CleaveSector(context, range, sector, source, beam, beam.cutPlanesPlus, directional);
    CleaveSector(context, range, sector, source, beam, beam.cutPlanesMinus, directional);
}

// The helpers that follow use host and level without a null check, so this test has to come first.
bool Cleaves(const CleaveContext& context, const HostLightRecord& light) {
    return (light.flags & ELight_Cleave) != 0 && context.host != nullptr &&
           context.level != nullptr;
}

bool IsCleavingSun(const CleaveContext& context, const HostLightRecord& light) {
    return (light.flags & ELight_Sun) != 0 &&
           (context.nBakeFlags & (ELightBake_Sun | ELightBake_AllowSunCleave)) != 0;
}

// Whether the sun's beams may start in sector s.
bool SunStartsIn(const CleaveContext& context, const std::vector<std::uint32_t>& mask, int s) {
    return !RestrictedToSelection(context, mask) || IsSectorInMask(mask, s);
}

// The sector a point light's beams start from, or -1 when the light is left alone.
int PointLightSector(const CleaveContext& context, const HostLightRecord& light,
                     const std::vector<std::uint32_t>& sectorMask) {
    // A NaN range fails this test too, so such a light is left alone.
    if ((light.flags & kNeverCleaved) != 0 || !(light.range > kMinLightRange) ||
        (context.nBakeFlags & kAnyLightBake) == 0) {
        return -1;
    }
    if ((context.nBakeFlags & ELightBake_VisibleLayers) &&
        !context.host->IsLayerShown(light.layer)) {
        return -1;
    }
    const int sector =
        context.host->FindSectorAtPoint(light.position[0], light.position[1], light.position[2]);
    if (sector < 0 || sector >= context.level->GetSectorCount()) {
        return -1;
    }
    if (RestrictedToSelection(context, sectorMask) && !IsSectorInMask(sectorMask, sector)) {
        return -1;
    }
    return sector;
}

// Starts a beam at every sky surface of sector s that the sunlight enters through.
void CleaveSunFromSector(const CleaveContext& context, const HostLightRecord& light,
                         float3 direction, int s) {
    IHostLevel& level = *context.level;
    const int surfaceCount = level.GetSurfaceCount(s);
    for (int j = 0; j < surfaceCount; ++j) {
        HostSurfaceRecord record{};
        if (level.GetSurface(s, j, &record, HostMask::kSurfaceAll) < 0 ||
            (record.surfaceFlags & (kHostSurface_HorizonSky | kHostSurface_CeilingSky)) == 0) {
            continue;
        }
        float3 normal{};
        if (!ReadSurfaceNormal(level, s, j, normal)) {
            continue;
        }
        // direction points towards the sun. With the sun overhead at (0, 1, 0), a ceiling's inward
        // normal (0, -1, 0) gives -1 and lets light in; a surface edge-on to the sun gives 0 and
        // is skipped.
        const SurfacePolygon polygon = GetSurfacePolygon(level, s, j);
        // Sunlight enters through a sky surface whose inward normal faces away from the sun.
        if (!polygon.bValid || !(dot(normal, direction) < -kFacingTolerance)) {
            continue;
        }
        const ShadowBeam beam = MakeSkyBeam(direction, polygon.points);
        if (beam.bValid) {
            // No adjoin led here, so the previous sector is -1, which no usable adjoin can match.
            PropagateBeam(context, light, direction, s, -1, 0, beam, true);
        }
    }
}

} // namespace

void CleaveLight(const CleaveContext& context, const HostLightRecord& light,
                 const std::vector<std::uint32_t>& sectorMask) {
    if (!Cleaves(context, light)) {
        return;
    }
    if (light.flags & ELight_Sun) {
        if (IsCleavingSun(context, light)) {
            CleaveSunThroughSky(context, light, SunDirection(*context.level, light), sectorMask);
        }
        return;
    }
    const int sector = PointLightSector(context, light, sectorMask);
    if (sector >= 0) {
        // The sector is passed as its own predecessor, so an adjoin that leads back into the same
        // sector is not followed.
        PropagateBeam(context, light, ToFloat3(light.position), sector, sector, 0, ShadowBeam{},
                      false);
    }
}

std::uint64_t SectorsToCleave(const CleaveContext& context, const HostLightRecord& light,
                              const std::vector<std::uint32_t>& sectorMask) {
    if (!Cleaves(context, light)) {
        return 0;
    }
    if (light.flags & ELight_Sun) {
        if (!IsCleavingSun(context, light)) {
            return 0;
        }
        std::uint64_t sectors = 0;
        const int sectorCount = context.level->GetSectorCount();
        for (int s = 0; s < sectorCount; ++s) {
            // Sectors without a sky surface count too, because CleaveSunThroughSky steps the
            // progress once for each sector in scope. The total has to match those steps.
            sectors += SunStartsIn(context, sectorMask, s) ? 1 : 0;
        }
        return sectors;
    }
    return PointLightSector(context, light, sectorMask) >= 0 ? 1 : 0;
}

void CleaveSunThroughSky(const CleaveContext& context, const HostLightRecord& light,
                         float3 direction, const std::vector<std::uint32_t>& sectorMask) {
    if (context.level == nullptr) {
        return;
    }
    const int sectorCount = context.level->GetSectorCount();
    for (int s = 0; s < sectorCount; ++s) {
        if (!SunStartsIn(context, sectorMask, s)) {
            continue;
        }
        CleaveSunFromSector(context, light, direction, s);
        // Between sectors, the host may stop the cleave.
        if (context.progress != nullptr && !context.progress->Step()) {
            return;
        }
    }
}

void PropagateBeam(const CleaveContext& context, const HostLightRecord& light, float3 source,
                   int sector, int previousSector, int depth, const ShadowBeam& beam,
                   bool directional) {
    if (context.level == nullptr || context.host == nullptr) {
        return;
    }
    IHostLevel& level = *context.level;
    const int sectorCount = level.GetSectorCount();
    if (sector < 0 || sector >= sectorCount) {
        return;
    }
    const float range = float(light.range);
    const float rangeSquared = float(light.range * light.range);
    // Fixed before any recursion: a longer loop can come back to this sector and cut it, and
    // surfaces added that way are not followed here.
    const int surfaceCount = level.GetSurfaceCount(sector);

    // At the depth limit the loop does not run but the sector is still cut, so one path visits at
    // most 26 sectors, depths 0 to 25. Only the sector just left is barred; a loop such as A, B,
    // C, A is ended by this limit or by a beam that closes.
    for (int i = 0; depth < kMaxPropagationDepth && i < surfaceCount; ++i) {
        HostSurfaceRecord record{};
        if (level.GetSurface(sector, i, &record, HostMask::kSurfaceAll) < 0 ||
            record.adjoinSector < 0 || record.adjoinSector >= sectorCount ||
            record.adjoinSurface < 0 || record.adjoinSector == previousSector ||
            (record.adjoinFlags & kHostAdjoin_Unusable) != 0) {
            continue;
        }
        float3 normal{};
        if (!ReadSurfaceNormal(level, sector, i, normal)) {
            continue;
        }
        const SurfacePolygon portal = GetSurfacePolygon(level, sector, i);
        if (!portal.bValid) {
            continue;
        }
        if (directional) {
            if (!(dot(normal, source) > kFacingTolerance)) {
                continue;
            }
        } else {
            // The light's signed distance in front of the adjoin's plane. It is never more than
            // the distance to the opening itself, so a value beyond the range rules the adjoin out
            // early.
            const float d = dot(normal, source) - dot(normal, portal.points[0]);
            if (d < 0.0f || std::fabs(d) > range) {
                continue;
            }
            // With the light in the opening's own plane, the planes through the light and each
            // edge would all fall together into that plane and bound no volume.
            if (d < kLightOnPortal) {
                // The light sits on the adjoin: continue just behind it, with the beam unchanged.
                PropagateBeam(context, light, source - normal * kLightOnPortal, record.adjoinSector,
                              sector, depth + 1, beam, false);
                continue;
            }
        }
        // Only the part of the adjoin inside the current beam passes light on; fewer than three
        // corners means nothing is left of it.
        const std::vector<float3> clipped =
            ClipPolygonByPlanes(portal.points, kBeamTolerance, beam.boundaryPlanes);
        if (clipped.size() < 3) {
            continue;
        }
        // The range is measured to the clipped opening, not the whole adjoin, with both sides
        // squared: at range 10 a squared distance of 99 passes and 100 does not.
        if (!directional && !(OpeningDistanceSq(clipped, normal, source) < rangeSquared)) {
            continue;
        }
        const ShadowBeam next =
            MakePortalBeam(*context.host, beam, sector, i, record.adjoinSector,
                           record.adjoinSurface, source, directional, clipped, kPortalBeamWidth);
        if (next.bValid) {
            PropagateBeam(context, light, source, record.adjoinSector, sector, depth + 1, next,
                          directional);
        }
    }
    // Cut only after every adjoin out of this sector has been followed.
    CutSectorAlongBeam(context, light, source, sector, beam, directional);
}
