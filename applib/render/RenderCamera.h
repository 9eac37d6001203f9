#pragma once
// The renderer's eye: an orthographic view that frames a box (the level's bounds) with a
// margin, keeping the level's proportions.

#include "applib/render/LevelRender.h"
#include "scene/GpuTypes.h"

struct RenderCamera {
    float3 right;          // level direction of the picture's +x
    float3 up;             // level direction of the picture's -y
    float3 forward;        // the direction the eye looks along; depth grows along it
    float scale = 1.0f;    // pixels per level unit
    float centerRight = 0; // level coordinates (along right and up) of the picture's centre
    float centerUp = 0;
    float halfWidth = 0; // half the picture size in pixels
    float halfHeight = 0;
};

struct ScreenPoint {
    float x;     // pixels from the left edge
    float y;     // pixels from the top edge
    float depth; // distance along the view direction; smaller is nearer
};

// Fraction of the picture's width and height left free on each side.
inline constexpr float kFrameMargin = 0.05f;

// Iso looks down towards +x, +y from above the level's low-x, low-y corner; top looks straight
// down with +y up in the picture.
RenderCamera MakeCamera(RenderOptions::View view, const float3& lo, const float3& hi, int width,
                        int height);

ScreenPoint Project(const RenderCamera& camera, const float3& point);

// True when a surface with this normal (pointing into its sector) shows its inner face to the
// eye: floors and the walls across a room, not the near walls nor ceilings.
bool FacesCamera(const RenderCamera& camera, const float3& normal);
