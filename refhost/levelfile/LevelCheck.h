#pragma once
// Consistency checks of a level, as the level loader applies them and as tests use them:
// errors for what the host cannot work with (indices out of range, too few corners, corner
// light lists of the wrong length, adjoins that are not mutual or whose corners do not
// mirror), warnings for shapes the engine assumes (planar, convex surfaces, convex sectors).

#include "refhost/level/LevelModel.h"

#include <string>
#include <vector>

// Deviation beyond which a shape counts as non-planar or non-convex.
inline constexpr double kShapeTolerance = 1e-4;

struct LevelIssue {
    bool error = true;
    std::string place;   // e.g. "sectors[3].surfaces[2].adjoin"
    std::string message; // e.g. "surface 5 of sector 7 does not adjoin back"
    std::string Text() const { return place + ": " + message; }
};

std::vector<LevelIssue> CheckLevel(const RefLevel& level);

// Edges of the sector's surfaces that no other surface of the sector runs along in the
// opposite direction (cracks and T-junctions); 0 for a watertight sector.
int CountOpenEdges(const RefSector& sector);
