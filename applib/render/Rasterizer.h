#pragma once
// A z-buffered triangle rasteriser over a float colour buffer. Coverage is decided in exact
// integer arithmetic on positions snapped to 1/256 pixel, with a top-left rule, so polygons
// that share an edge cover every pixel along it exactly once: no cracks and no double
// blending, and the same bytes on every run.

#include "applib/render/RenderImage.h"
#include "scene/GpuTypes.h"

#include <cstddef>
#include <vector>

struct ScreenVertex {
    float x;     // pixels from the left edge
    float y;     // pixels from the top edge
    float depth; // smaller is nearer
    float3 color;
};

// How a polygon's pixels reach the buffer. A pixel is drawn only where the polygon is nearer
// than what the buffer holds.
struct DrawMode {
    bool writeDepth = true; // opaque polygons hide what lies behind them
    float alpha = 1.0f; // below 1: blended over the buffer as alpha * colour + (1 - alpha) * old
};

// Turns an interpolated colour into the displayed one.
struct ToneCurve {
    float exposure = 1.0f;
    float gamma = 1.0f;
    bool applies = true; // false: the colour is shown as given (the sky)

    float3 Apply(const float3& color) const;
};

class FrameBuffer {
public:
    FrameBuffer(int width, int height, const float3& background);

    // A convex polygon as a fan of triangles from its first corner; colours are interpolated
    // over each triangle and toned per pixel.
    void DrawPolygon(const std::vector<ScreenVertex>& corners, const DrawMode& mode,
                     const ToneCurve& tone);

    // Each channel clamped to 0..1, times 255, rounded.
    Image ToImage() const;

private:
    void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                      const DrawMode& mode, const ToneCurve& tone);

    int width_;
    int height_;
    std::vector<float3> color_;
    std::vector<float> depth_;
};
