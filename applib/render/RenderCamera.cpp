/*
 * Turns a box and a picture size into an orthographic camera, then maps level points to pixels
 * with it. MakeCamera measures the box along the view axes to fix centre and scale; Project and
 * FacesCamera only read the result. Nothing is kept between calls: the camera passed in carries
 * all they need.
 */
#include "applib/render/RenderCamera.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Fixed view directions, so that the same level always gives the same picture.
constexpr float3 kIsoForward = {0.5773503f, 0.5773503f, -0.5773503f};
constexpr float3 kIsoRight = {0.7071068f, -0.7071068f, 0.0f};
constexpr float3 kTopForward = {0.0f, 0.0f, -1.0f};
constexpr float3 kTopRight = {1.0f, 0.0f, 0.0f};

// Smallest extent framed, so that a flat or empty level still gives a finite scale.
constexpr float kMinExtent = 1e-3f;

} // namespace

RenderCamera MakeCamera(RenderOptions::View view, const float3& lo, const float3& hi, int width,
                        int height) {
    RenderCamera camera;
    const bool top = view == RenderOptions::View::Top;
    camera.forward = top ? kTopForward : kIsoForward;
    camera.right = top ? kTopRight : kIsoRight;
    // The operand order sets the sign: in the top view (1, 0, 0) x (0, 0, -1) gives (0, 1, 0);
    // swapped, the picture would be upside down.
    camera.up = cross(camera.right, camera.forward);
    camera.halfWidth = static_cast<float>(width) * 0.5f;
    camera.halfHeight = static_cast<float>(height) * 0.5f;

    float minRight = std::numeric_limits<float>::max();
    float maxRight = std::numeric_limits<float>::lowest();
    float minUp = minRight;
    float maxUp = maxRight;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: 5 gives hi.x, lo.y, hi.z. The iso view finds its extremes
        // at such mixed corners, so lo and hi alone would not do.
        const float3 corner = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const float r = dot(corner, camera.right);
        const float u = dot(corner, camera.up);
        minRight = std::min(minRight, r);
        maxRight = std::max(maxRight, r);
        minUp = std::min(minUp, u);
        maxUp = std::max(maxUp, u);
    }
    camera.centerRight = (minRight + maxRight) * 0.5f;
    camera.centerUp = (minUp + maxUp) * 0.5f;
    const float usable = 1.0f - 2.0f * kFrameMargin;
    const float extentRight = std::max(maxRight - minRight, kMinExtent);
    const float extentUp = std::max(maxUp - minUp, kMinExtent);
    // The tighter axis decides: a 10 by 10 extent in 200 by 100 pixels gives min(180 / 10, 90 /
    // 10) = 9.
    camera.scale = std::min(static_cast<float>(width) * usable / extentRight,
                            static_cast<float>(height) * usable / extentUp);
    return camera;
}

ScreenPoint Project(const RenderCamera& camera, const float3& point) {
    const float r = dot(point, camera.right) - camera.centerRight;
    const float u = dot(point, camera.up) - camera.centerUp;
    // Rows count downwards, so u is subtracted. Depth is not centred and may be negative.
    return {camera.halfWidth + r * camera.scale, camera.halfHeight - u * camera.scale,
            dot(point, camera.forward)};
}

bool FacesCamera(const RenderCamera& camera, const float3& normal) {
    // Edge-on surfaces (walls in the top view) cover no area; leave them out.
    return dot(normal, camera.forward) < -1e-6f;
}
