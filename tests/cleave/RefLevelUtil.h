#pragma once
// Helpers for cleave tests on reference-host levels: building rooms, running one light, and
// looking at what was cut.

#include "cleave/CleaveContext.h"
#include "cleave/CleavePolygon.h"
#include "cleave/ShadowPropagation.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/RefHost.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

inline constexpr std::uint32_t kLightCleave = 0x40;
inline constexpr std::uint32_t kLightSun = 0x2;
inline constexpr std::uint32_t kLightAnchor = 0x8;

inline LightDesc PointLight(Vec3d position, double range) {
    LightDesc light;
    light.position = position;
    light.range = range;
    light.flags = kLightCleave;
    return light;
}

inline HostLightRecord ReadLight(RefHost& host, int index) {
    HostLightRecord record{};
    EXPECT_GE(host.GetLight(index, &record, HostMask::kLightAll), 0);
    return record;
}

// Runs the per-light cleave for light `index` with the given bake flags and scope.
inline void CleaveOneLight(RefHost& host, int index, std::uint32_t bakeFlags,
                           const std::vector<std::uint32_t>& mask = {}) {
    const CleaveContext context{&host, host.GetLevel(), bakeFlags};
    CleaveLight(context, ReadLight(host, index), mask);
}

inline int SurfaceCount(const RefHost& host, int sector) {
    return int(host.Level().sectors[std::size_t(sector)].surfaces.size());
}

inline std::vector<int> SurfaceCounts(const RefHost& host) {
    std::vector<int> counts;
    for (const RefSector& sector : host.Level().sectors) {
        counts.push_back(int(sector.surfaces.size()));
    }
    return counts;
}

inline std::vector<Vec3d> Corners(const RefHost& host, int sector, int surface) {
    const RefSector& owner = host.Level().sectors[std::size_t(sector)];
    return SurfacePoints(owner, owner.surfaces[std::size_t(surface)]);
}

// The surfaces of a sector whose corners all lie on the plane normal . p = offset (|normal| = 1).
inline std::vector<int> SurfacesOnPlane(const RefHost& host, int sector, Vec3d normal,
                                        double offset) {
    std::vector<int> found;
    for (int s = 0; s < SurfaceCount(host, sector); ++s) {
        bool bOn = true;
        for (const Vec3d& p : Corners(host, sector, s)) {
            bOn = bOn && std::fabs(Dot(normal, p) - offset) < 1e-6;
        }
        if (bOn) {
            found.push_back(s);
        }
    }
    return found;
}

inline double PolygonArea(const std::vector<Vec3d>& p) {
    Vec3d sum{};
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        sum = sum + Cross(p[i] - p[0], p[i + 1] - p[0]);
    }
    return 0.5 * Length(sum);
}

// Whether some corner of the given surfaces lies within tolerance of the plane.
inline bool AnyCornerOnPlane(const RefHost& host, int sector, const std::vector<int>& surfaces,
                             const CleavePlane& plane, double tolerance) {
    const Vec3d n{plane.normal.x, plane.normal.y, plane.normal.z};
    const Vec3d o{plane.point.x, plane.point.y, plane.point.z};
    for (int s : surfaces) {
        for (const Vec3d& p : Corners(host, sector, s)) {
            if (std::fabs(Dot(n, p - o)) < tolerance) {
                return true;
            }
        }
    }
    return false;
}

// Room A = [0,10]^3 with a cleaving point light in its middle, room B = [10,20] x [0,10] x [0,10],
// joined by a doorway in the wall x = 10 spanning y 4..6 and z 2..7, so that solid wall borders
// every door edge. The light's upright door edges shadow B's far wall x = 20 at y = 2 and y = 8.
struct DoorwayRooms {
    explicit DoorwayRooms(double range = 100.0) {
        LevelBuilder b;
        b.AddBox({0, 0, 0}, {10, 10, 10});
        b.AddBox({10, 0, 0}, {20, 10, 10});
        door = b.AddDoorway(0, 1, 4, 2, 6, 7);
        b.AddLight(PointLight({5, 5, 5}, range));
        host.SetLevel(b.Take());
    }
    static constexpr int kRoomA = 0;
    static constexpr int kRoomB = 1;
    RefHost host;
    Opening door;
};
