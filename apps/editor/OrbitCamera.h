#pragma once
// The view's camera, as people expect it in 3D editors: it orbits a target point (yaw about the
// level's up axis, +z, and pitch), pans the target across the screen, zooms towards it, and
// flies through the level. Plain math, no widget.

#include <QMatrix4x4>
#include <QVector3D>

namespace editor {

struct Box3 {
    QVector3D lo;
    QVector3D hi;
};

struct Ray3 {
    QVector3D origin;
    QVector3D direction; // unit
};

class OrbitCamera {
public:
    QVector3D Target() const { return target_; }
    float Distance() const { return distance_; }
    QVector3D Eye() const;
    QVector3D Forward() const; // unit, from the eye to the target
    QVector3D Right() const;   // unit, horizontal

    // Looks at the box from above one of its corners, so that all of it is in view.
    void Frame(const Box3& box);

    // Mouse deltas in pixels.
    void Orbit(float dx, float dy);
    void Pan(float dx, float dy, int viewportHeight);
    // Positive steps move closer (one wheel notch is one step).
    void Zoom(float steps);
    // Moves eye and target together: forward along the view, right, and up along +z; the
    // amounts are in level units.
    void Fly(float forward, float right, float up);

    // The distance a fly key moves per second: a share of the framed size.
    float FlySpeed() const { return flySpeed_; }

    QMatrix4x4 View() const;
    QMatrix4x4 Projection(float aspect) const;
    // The ray through a point of the viewport (pixels, y down).
    Ray3 RayThrough(float x, float y, int width, int height) const;

    static constexpr float kFieldOfViewDegrees = 50.0f;

private:
    QVector3D target_{0, 0, 0};
    float yaw_ = -2.356f; // radians about +z, from +x
    float pitch_ = 0.62f; // radians above the horizon
    float distance_ = 10.0f;
    float sceneRadius_ = 10.0f;
    float flySpeed_ = 5.0f;
};

} // namespace editor
