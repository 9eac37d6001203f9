/*
 * Finds the nearest polygon that the ray enters from its front, rejecting by facing, visibility
 * and distance first, so that the edge-by-edge test runs only for a polygon that would beat the
 * best so far.
 */
#include "apps/editor/Picking.h"

namespace editor {
namespace {

QVector3D CornerAt(const ViewMesh& mesh, std::uint32_t index) {
    const float* p = &mesh.corners[std::size_t{index} * 3];
    return {p[0], p[1], p[2]};
}

} // namespace

std::optional<PickHit> PickSurface(const ViewMesh& mesh, const Ray3& ray,
                                   const std::function<bool(int sector)>& visible) {
    std::optional<PickHit> best;
    for (const PickPolygon& polygon : mesh.polygons) {
        const QVector3D normal(polygon.normal[0], polygon.normal[1], polygon.normal[2]);
        const float facing = QVector3D::dotProduct(normal, ray.direction);
        if (facing >= 0.0f || !visible(polygon.sector)) {
            continue; // seen from behind: not drawn
        }
        const QVector3D first = CornerAt(mesh, polygon.first);
        // Solves the plane equation for t; facing is below zero here, so the division is defined.
        // With normal +z, a corner at z = 0, the origin at z = 5 and direction -z, t is -5 / -1 =
        // 5.
        const float t = QVector3D::dotProduct(normal, first - ray.origin) / facing;
        if (t <= 0.0f || (best && t >= best->distance)) {
            continue;
        }
        const QVector3D hit = ray.origin + ray.direction * t;
        // Inside a convex polygon whose corners turn counter-clockwise about its normal.
        bool inside = true;
        for (std::uint32_t k = 0; k < polygon.count && inside; ++k) {
            const QVector3D a = CornerAt(mesh, polygon.first + k);
            const QVector3D b = CornerAt(mesh, polygon.first + (k + 1) % polygon.count);
            // The slack grows with the squared edge length, as the cross product's rounding does,
            // so a hit on an edge still counts.
            inside = QVector3D::dotProduct(QVector3D::crossProduct(b - a, hit - a), normal) >=
                     -1e-6f * (b - a).lengthSquared();
        }
        if (inside) {
            best = PickHit{polygon.sector, polygon.surface, t};
        }
    }
    return best;
}

} // namespace editor
