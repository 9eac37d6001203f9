/*
 * Fills convex polygons into colour and depth buffers, then converts the colours to bytes.
 * DrawPolygon splits a polygon into triangles; DrawTriangle snaps the corners to a fixed-point
 * grid, decides coverage from three integer edge values, and reuses those values as weights for
 * depth and colour. Floating point enters only after coverage is settled. Both buffers persist
 * between calls, so the order of drawing matters for blended polygons and for equal depths.
 */
#include "applib/render/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int kSubpixelBits = 8;
constexpr double kSubpixelScale = 1 << kSubpixelBits;
constexpr std::int64_t kHalfPixel = std::int64_t{1} << (kSubpixelBits - 1);
// Snapped coordinates are limited so that edge products stay far inside 64 bits.
constexpr double kCoordinateLimit = 1 << 24;

// A position in 1/256 pixel units.
struct Fixed {
    std::int64_t x;
    std::int64_t y;
};

// An x of 10.5 becomes 2688. The clamp comes before the rounding, and its limit of 2^24 units is
// 65536 pixels either way.
Fixed Snap(const ScreenVertex& v) {
    const auto snap = [](float value) {
        const double scaled = static_cast<double>(value) * kSubpixelScale;
        return static_cast<std::int64_t>(
            std::llround(std::clamp(scaled, -kCoordinateLimit, kCoordinateLimit)));
    };
    return {snap(v.x), snap(v.y)};
}

// Twice the signed area of (a, b, p): positive on one side of the line a -> b.
std::int64_t Edge(const Fixed& a, const Fixed& b, std::int64_t px, std::int64_t py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Pixels exactly on an edge belong to the triangle only for these edges. Reversing an edge
// flips the answer, so of two triangles sharing an edge exactly one owns such pixels.
bool OwnsEdgePixels(const Fixed& a, const Fixed& b) {
    const std::int64_t dy = b.y - a.y;
    const std::int64_t dx = b.x - a.x;
    // With y running down and the area positive, an edge going up is a left edge and a level edge
    // going right is a top edge.
    return dy < 0 || (dy == 0 && dx > 0);
}

float Clamp01(float value) {
    // Also maps NaN to 0.
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

float3 Lerp3(const float3& a, const float3& b, const float3& c, double la, double lb, double lc) {
    return {static_cast<float>(la * a.x + lb * b.x + lc * c.x),
            static_cast<float>(la * a.y + lb * b.y + lc * c.y),
            static_cast<float>(la * a.z + lb * b.z + lc * c.z)};
}

} // namespace

// The clamp precedes the power, so pow never sees a negative base. With exposure 2 and gamma 2,
// 0.25 becomes 0.5 and then about 0.707.
float3 ToneCurve::Apply(const float3& color) const {
    if (!applies) {
        return color;
    }
    float3 out = {Clamp01(color.x * exposure), Clamp01(color.y * exposure),
                  Clamp01(color.z * exposure)};
    if (gamma != 1.0f) {
        const float inverse = 1.0f / gamma;
        out = {std::pow(out.x, inverse), std::pow(out.y, inverse), std::pow(out.z, inverse)};
    }
    return out;
}

// The initialisers depend on the order in which the members are declared: the colour buffer uses
// the clamped sizes, and the depth buffer uses the colour buffer's size. Infinite depth lets the
// first polygon with a finite depth win a pixel.
FrameBuffer::FrameBuffer(int width, int height, const float3& background)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      color_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background),
      depth_(color_.size(), std::numeric_limits<float>::infinity()) {}

void FrameBuffer::DrawPolygon(const std::vector<ScreenVertex>& corners, const DrawMode& mode,
                              const ToneCurve& tone) {
    // Five corners give the triangles 0-1-2, 0-2-3 and 0-3-4. Writing the test as i + 1 < size
    // avoids an unsigned wrap for an empty list; fewer than three corners draw nothing.
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        DrawTriangle(corners[0], corners[i], corners[i + 1], mode, tone);
    }
}

void FrameBuffer::DrawTriangle(const ScreenVertex& a, const ScreenVertex& b0,
                               const ScreenVertex& c0, const DrawMode& mode,
                               const ToneCurve& tone) {
    const Fixed fa = Snap(a);
    Fixed fb = Snap(b0);
    Fixed fc = Snap(c0);
    const ScreenVertex* b = &b0;
    const ScreenVertex* c = &c0;
    std::int64_t area = Edge(fa, fb, fc.x, fc.y);
    // Triangles that collapse after snapping cover nothing, and leaving here also keeps the
    // division by area valid.
    if (area == 0) {
        return;
    }
    // Swapping two corners makes the winding positive, which the inside test and the edge rule
    // rely on. The snapped points and the vertex pointers must be swapped together, or colours and
    // depths would go to the wrong corners.
    if (area < 0) {
        std::swap(fb, fc);
        std::swap(b, c);
        area = -area;
    }

    // Pixel rows and columns whose centres may lie inside.
    const auto firstPixel = [](std::int64_t lo) {
        // Rounds up to the first centre at or after lo: 256 (x = 1.0) gives pixel 1, whose centre
        // is at 1.5. The shift rounds down for negative values too, so corners left of or above
        // the picture work.
        return (lo - kHalfPixel + (std::int64_t{1} << kSubpixelBits) - 1) >> kSubpixelBits;
    };
    const auto lastPixel = [](std::int64_t hi) { return (hi - kHalfPixel) >> kSubpixelBits; };
    const std::int64_t x0 = std::max<std::int64_t>(firstPixel(std::min({fa.x, fb.x, fc.x})), 0);
    const std::int64_t x1 =
        std::min<std::int64_t>(lastPixel(std::max({fa.x, fb.x, fc.x})), width_ - 1);
    const std::int64_t y0 = std::max<std::int64_t>(firstPixel(std::min({fa.y, fb.y, fc.y})), 0);
    const std::int64_t y1 =
        std::min<std::int64_t>(lastPixel(std::max({fa.y, fb.y, fc.y})), height_ - 1);
    // Also reached by a sliver that lies between pixel centres.
    if (x0 > x1 || y0 > y1) {
        return;
    }

    // Edge opposite each corner; bias 1 excludes pixels exactly on an edge not owned.
    const std::int64_t biasA = OwnsEdgePixels(fb, fc) ? 0 : 1;
    const std::int64_t biasB = OwnsEdgePixels(fc, fa) ? 0 : 1;
    const std::int64_t biasC = OwnsEdgePixels(fa, fb) ? 0 : 1;
    const std::int64_t step = std::int64_t{1} << kSubpixelBits;
    const double inverseArea = 1.0 / static_cast<double>(area);

    for (std::int64_t y = y0; y <= y1; ++y) {
        const std::int64_t py = (y << kSubpixelBits) + kHalfPixel;
        const std::int64_t px0 = (x0 << kSubpixelBits) + kHalfPixel;
        std::int64_t wa = Edge(fb, fc, px0, py);
        std::int64_t wb = Edge(fc, fa, px0, py);
        std::int64_t wc = Edge(fa, fb, px0, py);
        // Moving one pixel right changes an edge value by a constant, so the inner loop only adds.
        // Being integer sums, the values equal a fresh Edge call at each pixel.
        const std::int64_t stepA = -(fc.y - fb.y) * step;
        const std::int64_t stepB = -(fa.y - fc.y) * step;
        const std::int64_t stepC = -(fb.y - fa.y) * step;
        for (std::int64_t x = x0; x <= x1; ++x, wa += stepA, wb += stepB, wc += stepC) {
            if (wa < biasA || wb < biasB || wc < biasC) {
                continue;
            }
            // The three edge values add up to area, so the weights sum to 1 apart from rounding.
            const double la = static_cast<double>(wa) * inverseArea;
            const double lb = static_cast<double>(wb) * inverseArea;
            const double lc = static_cast<double>(wc) * inverseArea;
            const auto depth = static_cast<float>(la * a.depth + lb * b->depth + lc * c->depth);
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                   static_cast<std::size_t>(x);
            // On equal depth the earlier polygon stays. Written as a negation so that a NaN depth
            // is rejected too.
            if (!(depth < depth_[at])) {
                continue;
            }
            const float3 shown = tone.Apply(Lerp3(a.color, b->color, c->color, la, lb, lc));
            if (mode.alpha >= 1.0f) {
                color_[at] = shown;
            } else {
                // Blending works on toned colours, as the buffer holds displayed values: at alpha
                // 0.25, 1.0 over 0.2 gives 0.4.
                const float keep = 1.0f - mode.alpha;
                const float3 old = color_[at];
                color_[at] = {mode.alpha * shown.x + keep * old.x,
                              mode.alpha * shown.y + keep * old.y,
                              mode.alpha * shown.z + keep * old.z};
            }
            if (mode.writeDepth) {
                depth_[at] = depth;
            }
        }
    }
}

Image FrameBuffer::ToImage() const {
    Image image;
    image.width = width_;
    image.height = height_;
    image.rgb.resize(color_.size() * 3);
    for (std::size_t i = 0; i < color_.size(); ++i) {
        const float3 c = color_[i];
        // Adding 0.5 before the truncating cast rounds to nearest; the clamp keeps the sum at
        // 255.5 or less, so it fits a byte.
        image.rgb[i * 3 + 0] = static_cast<std::uint8_t>(Clamp01(c.x) * 255.0f + 0.5f);
        image.rgb[i * 3 + 1] = static_cast<std::uint8_t>(Clamp01(c.y) * 255.0f + 0.5f);
        image.rgb[i * 3 + 2] = static_cast<std::uint8_t>(Clamp01(c.z) * 255.0f + 0.5f);
    }
    return image;
}
