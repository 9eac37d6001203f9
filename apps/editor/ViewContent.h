#pragma once
// What the 3D view shows, as plain data: the level's mesh, the light markers (with the light
// being dragged at its place in the drag), the selected light's range, and each sector's state.
// The view keeps it and changes it; its drawing reads it (ViewDrawing.h).

#include "apps/editor/ViewMesh.h"

#include <QSet>
#include <QVector3D>
#include <cstdint>
#include <vector>

namespace editor {

namespace SectorBit {
constexpr std::uint8_t Hidden = 1;
constexpr std::uint8_t Selected = 2;
} // namespace SectorBit

struct ViewContent {
    ViewMesh mesh;
    std::vector<MarkerVertex> markers;
    QSet<int> hiddenLayers;
    int previewLight = -1; // the light shown at previewPosition while it is dragged, or -1
    QVector3D previewPosition;
    std::vector<float> rangeLines;                                           // x y z per end
    std::vector<std::uint8_t> sectorState = std::vector<std::uint8_t>(1, 0); // SectorBit each
    bool anySelected = false;
    bool markersShown = true;

    // The markers drawn: those of shown layers, the dragged light where the drag has it.
    std::vector<MarkerVertex> ShownMarkers() const;
    // Where a light's marker is seen.
    QVector3D MarkerPosition(const MarkerVertex& marker) const;
    bool SectorShown(int sector) const;
};

// The wire sphere of a light's range: three great circles about the level's axes, as line ends
// (x y z each); none when `radius` is not above 0 or not finite.
std::vector<float> RangeSphereLines(const QVector3D& center, float radius);

} // namespace editor
