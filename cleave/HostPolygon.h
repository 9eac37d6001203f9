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
