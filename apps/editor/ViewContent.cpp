/*
 * Answers what of the view's content is seen and where: markers are filtered by layer and moved to
 * the drag's place, sectors are tested by their Hidden bit, and a light's range becomes line ends.
 * The content itself is not changed; ShownMarkers moves copies.
 */
#include "apps/editor/ViewContent.h"

#include <cmath>
#include <numbers>

namespace editor {
namespace {

constexpr int kSphereSegments = 48; // per circle of the range sphere

} // namespace

QVector3D ViewContent::MarkerPosition(const MarkerVertex& marker) const {
    // Without a drag previewLight is -1, which matches no marker that BuildLightMarkers made, as
    // it numbers lights from 0.
    return marker.light == previewLight
               ? previewPosition
               : QVector3D(marker.position[0], marker.position[1], marker.position[2]);
}

std::vector<MarkerVertex> ViewContent::ShownMarkers() const {
    std::vector<MarkerVertex> shown;
    shown.reserve(markers.size());
    for (const MarkerVertex& marker : markers) {
        if (!hiddenLayers.contains(marker.layer)) {
            shown.push_back(marker);
            const QVector3D at = MarkerPosition(marker);
            shown.back().position[0] = at.x();
            shown.back().position[1] = at.y();
            shown.back().position[2] = at.z();
        }
    }
    return shown;
}

bool ViewContent::SectorShown(int sector) const {
    // A sector without an entry counts as shown. The range tests must come before the lookup.
    return sector < 0 || static_cast<std::size_t>(sector) >= sectorState.size() ||
           (sectorState[static_cast<std::size_t>(sector)] & SectorBit::Hidden) == 0;
}

std::vector<float> RangeSphereLines(const QVector3D& center, float radius) {
    std::vector<float> lines;
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(radius > 0.0f) || !std::isfinite(radius)) {
        return lines;
    }
    // Three circles of 48 segments with 6 floats each: 864 floats.
    lines.reserve(3 * kSphereSegments * 6);
    const auto point = [&](int circle, int k) {
        const double a = 2.0 * std::numbers::pi * k / kSphereSegments;
        const auto c = static_cast<float>(std::cos(a) * radius);
        const auto s = static_cast<float>(std::sin(a) * radius);
        const QVector3D offset = circle == 0   ? QVector3D(c, s, 0)
                                 : circle == 1 ? QVector3D(c, 0, s)
                                               : QVector3D(0, c, s);
        return center + offset;
    };
    for (int circle = 0; circle < 3; ++circle) {
        for (int k = 0; k < kSphereSegments; ++k) {
            for (const QVector3D& p : {point(circle, k), point(circle, k + 1)}) {
                lines.insert(lines.end(), {p.x(), p.y(), p.z()});
            }
        }
    }
    return lines;
}

} // namespace editor
