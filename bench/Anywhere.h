#pragma once
// The same generated level baked where it is generated and moved far from the origin: how much
// any corner's light changes.

#include "refhost/level/Vec3d.h"

// The largest change, relative to the larger of the light and 0.001, of any channel of any
// corner's stored light between the default bake of a generated 300-room level and the same
// level moved by `offset`.
double LargestChangeWhenMoved(const Vec3d& offset);
