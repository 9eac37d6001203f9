#pragma once
// Surface geometry read from the host and converted to single precision.

#include "cleave/CleavePolygon.h"
#include "host/HostEditor.h"

// The surface's corners in corner order; corners whose position cannot be read are left out.
SurfacePolygon GetSurfacePolygon(IHostLevel& level, int sector, int surface);

// The host's surface normal as float; false when it cannot be read.
bool ReadSurfaceNormal(IHostLevel& level, int sector, int surface, float3& normal);

// The position of one corner of a surface as float; false when it cannot be read.
bool ReadCornerPosition(IHostLevel& level, int sector, int surface, int corner, float3& position);

// After the host split an adjoin surface (and its mirror) into pieces: gives the surface, the new
// piece, the mirror and the mirror's new piece the geometry mode of the record read before the cut.
void KeepGeometryModeAfterSplit(IHostLevel& level, int sector, int surface, int piece,
                                const HostSurfaceRecord& before);
