#pragma once
// Draws the view's mesh with OpenGL 3.3 core: the shaders, the vertex buffers and the draw
// passes (surfaces, translucent surfaces, wireframe and selection outlines, light markers). It
// knows nothing of input or of the level: the view hands it what to upload and how to draw, and
// calls it only while its GL context is current.

#include "apps/editor/ViewMesh.h"

#include <QMatrix4x4>
#include <QOpenGLFunctions_3_3_Core>
#include <QVector3D>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace editor {

// What colour the surfaces show: light times colour, the colour alone, or the light alone.
enum class ShadeMode { Lit, Unlit, LightOnly };

// How one frame is drawn.
struct DrawState {
    QMatrix4x4 viewProjection;
    QVector3D eye;
    ShadeMode shade = ShadeMode::Lit;
    bool wireframe = true;        // every polygon's edges
    bool anySelected = false;     // draw the selected sectors' outlines
    bool markersShown = true;     // the lights' markers (the selected light's is always drawn)
    float markerSize = 22.0f;     // pixels, the largest a marker is drawn
    float pixelsPerUnit = 800.0f; // pixels one level unit covers at distance 1 from the eye
};

// A marker stands for a lamp of about this size in level units, so it shrinks with distance;
// kept between a few pixels and the state's largest size, and larger when selected.
inline constexpr float kMarkerWorldSize = 0.5f;
inline constexpr float kMarkerSmallest = 5.0f;
inline constexpr float kSelectedMarkerScale = 1.4f;
inline constexpr float kSelectedMarkerSmallest = 14.0f;

// The drawn diameter in pixels of a marker at `depth` (distance along the view). The marker
// shader computes the same.
inline float MarkerPixelSize(const DrawState& state, float depth, bool selected) {
    const float size = kMarkerWorldSize * state.pixelsPerUnit / (depth > 1e-4f ? depth : 1e-4f);
    const float drawn = size < kMarkerSmallest    ? kMarkerSmallest
                        : size > state.markerSize ? state.markerSize
                                                  : size;
    if (!selected) {
        return drawn;
    }
    const float grown = drawn * kSelectedMarkerScale;
    return grown < kSelectedMarkerSmallest ? kSelectedMarkerSmallest : grown;
}

class ViewRenderer : protected QOpenGLFunctions_3_3_Core {
public:
    ViewRenderer() = default;
    ~ViewRenderer();
    ViewRenderer(const ViewRenderer&) = delete;
    ViewRenderer& operator=(const ViewRenderer&) = delete;

    // Compiles the shaders and makes the buffers; false without OpenGL 3.3 core.
    bool Initialize();
    // Deletes what Initialize made.
    void Release();
    bool Ready() const { return ready_; }

    void UploadMesh(const ViewMesh& mesh);
    // The surfaces' vertices alone, when only their colours changed.
    void UploadSurfaces(const ViewMesh& mesh);
    // Vertices [first, first + count) of the surfaces (opaque, then translucent), into buffers
    // that UploadSurfaces or UploadMesh made for a mesh of the same size; false when they
    // differ in size (then nothing is uploaded).
    bool UploadSurfaceSlice(const ViewMesh& mesh, std::size_t first, std::size_t count);
    void UploadMarkers(const std::vector<MarkerVertex>& markers);
    // Line segments drawn over everything, x y z per end (the selected light's range).
    void UploadOverlay(const std::vector<float>& lines);
    // One byte per sector (bit 0 hidden, bit 1 selected), read by the shaders.
    void UploadSectorState(const std::vector<std::uint8_t>& state);

    void Clear();
    void Draw(const DrawState& state);

    // A frame as a sequence of parts (its primitives in drawing order), so that a large frame
    // can be drawn a few parts at a time: the parts of [begin, end) drawn in order, over several
    // calls, make the same picture as Draw.
    std::uint64_t FrameParts(const DrawState& state) const;
    void DrawParts(const DrawState& state, std::uint64_t begin, std::uint64_t end);
    // Copies the colour of framebuffer `from` into `to` (then bound).
    void Blit(GLuint from, GLuint to, int width, int height);
    void Viewport(int width, int height);
    // Waits until everything asked of GL is done.
    void Finish();

private:
    std::array<std::uint64_t, 6> Segments(const DrawState& state) const;
    void DrawSurfaces(const DrawState& state, GLint opaqueFirst, GLsizei opaque,
                      GLint translucentFirst, GLsizei translucent);
    void DrawMarkers(const DrawState& state, GLint first, GLsizei count, bool selectedOnly);
    void DrawOverlay(const DrawState& state);

    bool ready_ = false;
    GLuint surfaceProgram_ = 0;
    GLuint edgeProgram_ = 0;
    GLuint markerProgram_ = 0;
    GLuint overlayProgram_ = 0;
    GLuint surfaceVao_ = 0;
    GLuint surfaceVbo_ = 0;
    GLuint edgeVao_ = 0;
    GLuint edgeVbo_ = 0;
    GLuint markerVao_ = 0;
    GLuint markerVbo_ = 0;
    GLuint overlayVao_ = 0;
    GLuint overlayVbo_ = 0;
    GLuint stateBuffer_ = 0;
    GLuint stateTexture_ = 0;
    GLsizei opaqueCount_ = 0;
    GLsizei translucentCount_ = 0;
    GLsizei edgeCount_ = 0;
    GLsizei markerCount_ = 0;
    GLsizei overlayCount_ = 0;
};

} // namespace editor
