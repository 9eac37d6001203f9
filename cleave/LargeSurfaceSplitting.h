#pragma once
// Splits every surface with more than 24 vertices by repeated halving through the host, and
// reports what it did.

#include "host/HostEditor.h"

inline constexpr int kMaxSurfaceVertices = 24;
inline constexpr int kMaxSplitPasses = 10;
inline constexpr int kMaxSplitsPerSectorPass = 1000;

void SplitLargeSurfaces(IHostEditor& host);
