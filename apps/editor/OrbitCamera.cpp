#include "apps/editor/OrbitCamera.h"

#include <algorithm>
#include <cmath>

namespace editor {
namespace {

constexpr float kPitchLimit = 1.55f; // just short of straight up or down
constexpr float kOrbitRadiansPerPixel = 0.008f;

} // namespace

QVector3D OrbitCamera::Forward() const {
    // The eye sits at yaw/pitch from the target, so the view points back the other way.
    const QVector3D out(std::cos(pitch_) * std::cos(yaw_), std::cos(pitch_) * std::sin(yaw_),
                        std::sin(pitch_));
    return -out;
}

QVector3D OrbitCamera::Eye() const {
    return target_ - Forward() * distance_;
}

QVector3D OrbitCamera::Right() const {
    // Forward x up, which stays horizontal.
    return QVector3D(-std::sin(yaw_), std::cos(yaw_), 0.0f);
}

void OrbitCamera::Frame(const Box3& box) {
    target_ = (box.lo + box.hi) * 0.5f;
    sceneRadius_ = std::max(0.5f * (box.hi - box.lo).length(), 1e-3f);
    const float halfAngle = kFieldOfViewDegrees * 0.5f * 3.14159265f / 180.0f;
    distance_ = sceneRadius_ / std::sin(halfAngle) * 1.05f;
    flySpeed_ = sceneRadius_ * 0.5f;
}

void OrbitCamera::Orbit(float dx, float dy) {
    yaw_ -= dx * kOrbitRadiansPerPixel;
    pitch_ = std::clamp(pitch_ + dy * kOrbitRadiansPerPixel, -kPitchLimit, kPitchLimit);
}

void OrbitCamera::Pan(float dx, float dy, int viewportHeight) {
    // One pixel moves the target by what one pixel covers at the target's distance.
    const float halfAngle = kFieldOfViewDegrees * 0.5f * 3.14159265f / 180.0f;
    const float perPixel =
        2.0f * distance_ * std::tan(halfAngle) / static_cast<float>(std::max(viewportHeight, 1));
    const QVector3D up = QVector3D::crossProduct(Right(), Forward()).normalized();
    target_ += (-Right() * dx + up * dy) * perPixel;
}

void OrbitCamera::Zoom(float steps) {
    distance_ =
        std::clamp(distance_ * std::pow(0.85f, steps), sceneRadius_ * 1e-4f, sceneRadius_ * 100.0f);
}

void OrbitCamera::Fly(float forward, float right, float up) {
    target_ += Forward() * forward + Right() * right + QVector3D(0, 0, up);
}

QMatrix4x4 OrbitCamera::View() const {
    QMatrix4x4 view;
    view.lookAt(Eye(), target_, QVector3D(0, 0, 1));
    return view;
}

QMatrix4x4 OrbitCamera::Projection(float aspect) const {
    // The far plane reaches past the whole level from wherever the eye is; the near plane keeps
    // depth precision where the eye looks.
    const float farPlane = distance_ + sceneRadius_ * 4.0f + (Eye() - target_).length();
    const float nearPlane = std::max(farPlane * 1e-4f, distance_ * 1e-3f);
    QMatrix4x4 projection;
    projection.perspective(kFieldOfViewDegrees, aspect, nearPlane, farPlane);
    return projection;
}

Ray3 OrbitCamera::RayThrough(float x, float y, int width, int height) const {
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    const QMatrix4x4 inverse = (Projection(w / h) * View()).inverted();
    const float ndcX = 2.0f * x / w - 1.0f;
    const float ndcY = 1.0f - 2.0f * y / h;
    const QVector3D nearPoint = inverse.map(QVector3D(ndcX, ndcY, -1.0f));
    const QVector3D farPoint = inverse.map(QVector3D(ndcX, ndcY, 1.0f));
    return {nearPoint, (farPoint - nearPoint).normalized()};
}

} // namespace editor
