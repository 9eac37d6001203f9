#pragma once
// Geometry edits on a level that keep it watertight: cutting a surface (and its adjoin
// mirror) by a plane, inserting a point into an edge of every surface that shares it,
// pairing two surfaces as an adjoin, and moving the whole level. Used by the host's
// SplitSurface and by LevelBuilder.

#include "refhost/level/LevelModel.h"

#include <vector>

// Two positions closer than this are the same point (vertex reuse, shared edges).
inline constexpr double kSamePointTolerance = 1e-7;
// Mirror corners of an adjoin must match within this distance.
inline constexpr double kMirrorTolerance = 1e-6;

// The index of a vertex of `sector` at `position` (within kSamePointTolerance), adding one
// when there is none.
int FindOrAddVertex(RefSector& sector, const Vec3d& position);

// Inserts `point` between the corners of every surface of `sector` that has the edge a-b (in
// either direction), and follows the adjoins of the changed surfaces into their mirror
// sectors so that no crack opens anywhere. Corner light is interpolated along the edge.
// Returns the number of surfaces changed.
int InsertEdgePoint(RefLevel& level, int sector, const Vec3d& a, const Vec3d& b,
                    const Vec3d& point);

// Inserts each of `points` that lies on an edge of the surface (strictly between its ends,
// within kSamePointTolerance) into that edge, with InsertEdgePoint.
void ConformSurfaceToPoints(RefLevel& level, int sector, int surface,
                            const std::vector<Vec3d>& points);

// Cuts the surface by the plane. The part behind the plane (against `normal`) keeps the
// surface's index; the part in front becomes a new surface at the end of the sector's list,
// with the same attributes and interpolated corner light. An adjoin's mirror is cut by the
// same plane and the pieces are paired both ways. Returns the new surface's index, or -1
// (level unchanged) when the plane does not make two proper pieces of the surface or of its
// mirror, or when the surface's adjoin is not mutual.
int SplitSurfaceByPlane(RefLevel& level, int sector, int surface, const Vec3d& normal,
                        const Vec3d& point);

// True when `b` holds the points of `a` in reverse order (any starting corner), within
// `tolerance`.
bool CornersMirror(const std::vector<Vec3d>& a, const std::vector<Vec3d>& b, double tolerance);

// True when the surface's adjoin names an existing surface that names it back.
bool IsMutualAdjoin(const RefLevel& level, int sector, int surface);

// Pairs two surfaces as an adjoin of each other when their corners mirror each other.
bool PairAdjoin(RefLevel& level, int sectorA, int surfaceA, int sectorB, int surfaceB,
                std::uint32_t adjoinFlags);

// Moves every vertex and every light of the level by `by`.
void MoveLevel(RefLevel& level, const Vec3d& by);
