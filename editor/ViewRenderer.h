#pragma once
// Draws the view's mesh with OpenGL 3.3 core: the shaders, the vertex buffers and the draw
// passes (surfaces, translucent surfaces, wireframe and selection outlines, light markers). It
// knows nothing of input or of the level: the view hands it what to upload and how to draw, and
// calls it only while its GL context is current.

#include "editor/ViewMesh.h"

#include <QMatrix4x4>
#include <QOpenGLFunctions_3_3_Core>
#include <QVector3D>
#include <array>
#include <cstdint>
#include <vector>

namespace editor {

// How one frame is drawn.
struct DrawState {
    QMatrix4x4 viewProjection;
    QVector3D eye;
    bool lit = true;          // lit colours, or the surfaces' colours alone
    bool wireframe = true;    // every polygon's edges
    bool anySelected = false; // draw the selected sectors' outlines
    float markerSize = 14.0f; // pixels
};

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
    void UploadMarkers(const std::vector<MarkerVertex>& markers);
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
    std::array<std::uint64_t, 5> Segments(const DrawState& state) const;

    bool ready_ = false;
    GLuint surfaceProgram_ = 0;
    GLuint edgeProgram_ = 0;
    GLuint markerProgram_ = 0;
    GLuint surfaceVao_ = 0;
    GLuint surfaceVbo_ = 0;
    GLuint edgeVao_ = 0;
    GLuint edgeVbo_ = 0;
    GLuint markerVao_ = 0;
    GLuint markerVbo_ = 0;
    GLuint stateBuffer_ = 0;
    GLuint stateTexture_ = 0;
    GLsizei opaqueCount_ = 0;
    GLsizei translucentCount_ = 0;
    GLsizei edgeCount_ = 0;
    GLsizei markerCount_ = 0;
};

} // namespace editor
