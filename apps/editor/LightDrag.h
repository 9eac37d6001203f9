#pragma once
// The plain math of moving a light with the mouse: the point under the cursor in the horizontal
// plane through the light (a plain drag) or the height under the cursor on the upright plane
// through it that faces the eye (Alt + drag), snapping to a grid, and the level axis an arrow
// key nudges along as seen from the camera.

#include "apps/editor/OrbitCamera.h"

#include <optional>

namespace editor {

// Where the ray meets the plane z = height, or nothing when it runs along it or away from it.
std::optional<QVector3D> HitHorizontalPlane(const Ray3& ray, float height);

// The height at which the ray meets the upright plane through `point` that faces the eye
// (its normal is the ray's horizontal direction), or nothing when the ray looks straight up
// or down.
std::optional<float> HeightUnderCursor(const Ray3& ray, const QVector3D& point);

// The nearest multiple of `grid` (> 0).
double SnapToGrid(double value, double grid);

// The level axis (±x or ±y) nearest to the horizontal part of `direction`; +x when it has none.
QVector3D NearestHorizontalAxis(const QVector3D& direction);

} // namespace editor
