/*
 * Turns a host's level into a picture and, on request, into a PNG file. RenderLevel gathers the
 * scene, fits a camera to its bounds, projects the polygons to screen corners and hands them to a
 * FrameBuffer, opaque ones at once and translucent ones after sorting. A failure inside it shows
 * only as an empty image, so RenderLevelToPng checks the options itself first and can then tell
 * bad options from a missing level.
 */
#include "applib/render/LevelRender.h"

#include "applib/render/PngEncode.h"
#include "applib/render/Rasterizer.h"
#include "applib/render/RenderCamera.h"
#include "applib/render/RenderScene.h"
#include "refhost/files/AtomicFile.h"

#include <algorithm>
#include <cmath>

namespace {

// Dividing by 255 is undone by FrameBuffer::ToImage, so an unblended colour comes out as the same
// byte: 33 becomes about 0.129 and then 33 again.
float3 FromBytes(const std::array<std::uint8_t, 3>& rgb) {
    return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
}

const float3 kBackground = FromBytes(kRenderBackgroundRgb);
const float3 kSkyColor = FromBytes(kRenderSkyRgb);

bool ShouldDraw(const RenderPolygon& polygon, RenderOptions::View view,
                const RenderCamera& camera) {
    // Seen from straight above, a ceiling sky would otherwise be a candidate for covering the
    // floors under it.
    if (view == RenderOptions::View::Top && polygon.look == SurfaceLook::Sky) {
        return false;
    }
    return FacesCamera(camera, polygon.normal);
}

std::vector<ScreenVertex> ToScreen(const RenderPolygon& polygon, const RenderCamera& camera) {
    std::vector<ScreenVertex> out;
    out.reserve(polygon.corners.size());
    for (const RenderCorner& corner : polygon.corners) {
        const ScreenPoint p = Project(camera, corner.position);
        const float3 color = polygon.look == SurfaceLook::Sky ? kSkyColor : corner.color;
        out.push_back({p.x, p.y, p.depth, color});
    }
    return out;
}

// One depth stands for the whole polygon when sorting. The corner list must not be empty, since
// its size is the divisor.
float MeanDepth(const std::vector<ScreenVertex>& corners) {
    float sum = 0.0f;
    for (const ScreenVertex& v : corners) {
        sum += v.depth;
    }
    return sum / static_cast<float>(corners.size());
}

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

} // namespace

std::string CheckRenderOptions(const RenderOptions& options) {
    if (options.width < 1 || options.width > kMaxRenderSize || options.height < 1 ||
        options.height > kMaxRenderSize) {
        return "the picture size must be between 1 and " + std::to_string(kMaxRenderSize) +
               " pixels each way";
    }
    // The finite test is needed beside the range test because NaN compares false with everything
    // and would pass the latter. Zero is accepted and draws lit surfaces black.
    if (!std::isfinite(options.exposure) || options.exposure < 0.0f) {
        return "the exposure must be a finite number, not negative";
    }
    // Zero is excluded because the tone curve divides by gamma.
    if (!std::isfinite(options.gamma) || options.gamma <= 0.0f) {
        return "the gamma must be a finite number above 0";
    }
    return {};
}

Image RenderLevel(IHostEditor& host, const RenderOptions& options) {
    if (!CheckRenderOptions(options).empty()) {
        return {};
    }
    CResourceCaches caches;
    const std::optional<RenderScene> scene = GatherRenderScene(host, caches);
    if (!scene) {
        return {};
    }
    const RenderCamera camera =
        MakeCamera(options.view, scene->lo, scene->hi, options.width, options.height);
    FrameBuffer frame(options.width, options.height, kBackground);
    const ToneCurve lit{options.exposure, options.gamma, true};
    // With the last field false the curve returns colours untouched, so exposure and gamma never
    // alter the sky.
    const ToneCurve asGiven{1.0f, 1.0f, false};

    // Opaque surfaces first, then the translucent ones from the farthest to the nearest, each
    // blended over everything behind it.
    struct Pending {
        float depth;
        std::vector<ScreenVertex> corners;
    };
    std::vector<Pending> translucent;
    for (const RenderPolygon& polygon : scene->polygons) {
        if (!ShouldDraw(polygon, options.view, camera)) {
            continue;
        }
        std::vector<ScreenVertex> corners = ToScreen(polygon, camera);
        if (polygon.look == SurfaceLook::Translucent) {
            // Measured before the corners are moved into the list, which leaves this vector empty.
            const float depth = MeanDepth(corners);
            translucent.push_back({depth, std::move(corners)});
            continue;
        }
        frame.DrawPolygon(corners, DrawMode{}, polygon.look == SurfaceLook::Sky ? asGiven : lit);
    }
    // Larger depth is farther, so it sorts first. The stable sort keeps polygons of equal depth in
    // scene order, which makes the blended result repeatable.
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const Pending& a, const Pending& b) { return a.depth > b.depth; });
    for (const Pending& polygon : translucent) {
        // Depth is tested but not written: opaque surfaces still hide these polygons, while
        // translucent ones that cross each other both contribute to the blend.
        frame.DrawPolygon(polygon.corners, DrawMode{false, kRenderTranslucentAlpha}, lit);
    }
    return frame.ToImage();
}

bool RenderLevelToPng(IHostEditor& host, const RenderOptions& options,
                      const std::filesystem::path& out, std::string* error,
                      std::span<const std::filesystem::path> inputs) {
    if (const std::string problem = CheckRenderOptions(options); !problem.empty()) {
        SetError(error, problem);
        return false;
    }
    // Refused before the picture is drawn: a large render is not wasted on a path it cannot use.
    if (const std::string problem = CheckOutputPath(out, inputs); !problem.empty()) {
        SetError(error, problem);
        return false;
    }
    // The options have already passed, so an empty image here means that no scene could be
    // gathered.
    const Image image = RenderLevel(host, options);
    if (image.Empty()) {
        SetError(error, "the host has no level to render");
        return false;
    }
    const std::vector<std::uint8_t> png = EncodePng(image);
    if (png.empty()) {
        SetError(error, "the picture could not be encoded as PNG");
        return false;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    return WriteFileAtomically(out, bytes, error, inputs);
}
