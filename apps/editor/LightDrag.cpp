/*
 * Ray and plane intersections plus grid arithmetic for moving a light; each function works from
 * its arguments alone and keeps no state.
 */
#include "apps/editor/LightDrag.h"

#include <cmath>

namespace editor {

std::optional<QVector3D> HitHorizontalPlane(const Ray3& ray, float height) {
    const float dz = ray.direction.z();
    if (std::fabs(dz) < 1e-6f) {
        return std::nullopt;
    }
    const float t = (height - ray.origin.z()) / dz;
    if (t <= 0.0f) {
        return std::nullopt;
    }
    QVector3D hit = ray.origin + ray.direction * t;
    // Put the exact height back, since origin + direction * t can miss it by a rounding error.
    hit.setZ(height);
    return hit;
}

std::optional<float> HeightUnderCursor(const Ray3& ray, const QVector3D& point) {
    const QVector3D normal(ray.direction.x(), ray.direction.y(), 0.0f);
    // Equals x² + y² of the direction, so it nears zero as the ray turns upright.
    const float facing = QVector3D::dotProduct(normal, ray.direction);
    if (normal.lengthSquared() < 1e-8f || std::fabs(facing) < 1e-6f) {
        return std::nullopt;
    }
    const float t = QVector3D::dotProduct(normal, point - ray.origin) / facing;
    if (t <= 0.0f) {
        return std::nullopt;
    }
    return ray.origin.z() + ray.direction.z() * t;
}

// Halves round away from zero: 1.25 on a 0.5 grid is 2.5 steps, which gives 1.5.
double SnapToGrid(double value, double grid) {
    return std::round(value / grid) * grid;
}

QVector3D NearestHorizontalAxis(const QVector3D& direction) {
    const float x = direction.x();
    const float y = direction.y();
    if (std::fabs(x) < 1e-6f && std::fabs(y) < 1e-6f) {
        return {1, 0, 0};
    }
    if (std::fabs(x) >= std::fabs(y)) {
        return {x > 0 ? 1.0f : -1.0f, 0, 0};
    }
    return {0, y > 0 ? 1.0f : -1.0f, 0};
}

} // namespace editor
