#include "editor/LevelView.h"

#include "editor/Picking.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace editor {
namespace {

constexpr float kBackground[3] = {33.0f / 255.0f, 33.0f / 255.0f, 41.0f / 255.0f};
constexpr float kTranslucentAlpha = 90.0f / 255.0f;
constexpr int kClickSlopPixels = 4;

namespace SectorBit {
constexpr std::uint8_t Hidden = 1;
constexpr std::uint8_t Selected = 2;
} // namespace SectorBit

// A hidden sector's vertices all go to one point outside the clip volume, so its primitives
// are clipped away whole.
constexpr const char* kSurfaceVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aLit;
layout(location = 2) in vec3 aFlat;
layout(location = 3) in int aSector;
uniform mat4 uViewProjection;
uniform usamplerBuffer uSectorState;
uniform bool uLit;
out vec3 vColor;
flat out uint vState;
void main() {
    uint state = texelFetch(uSectorState, aSector).r;
    gl_Position = (state & 1u) != 0u ? vec4(2.0, 2.0, 2.0, 1.0)
                                     : uViewProjection * vec4(aPosition, 1.0);
    vColor = uLit ? aLit : aFlat;
    vState = state;
})";

constexpr const char* kSurfaceFragment = R"(#version 330 core
in vec3 vColor;
flat in uint vState;
uniform float uAlpha;
out vec4 fragColor;
void main() {
    vec3 color = clamp(vColor, 0.0, 1.0);
    if ((vState & 2u) != 0u) {
        color = mix(color, vec3(1.0, 0.55, 0.1), 0.45);
    }
    fragColor = vec4(color, uAlpha);
})";

// Edges of polygons seen from behind are left out, like the polygons themselves. uOnlySelected
// draws the selected sectors' outlines alone.
constexpr const char* kEdgeVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in int aSector;
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform usamplerBuffer uSectorState;
uniform bool uOnlySelected;
void main() {
    uint state = texelFetch(uSectorState, aSector).r;
    bool facing = dot(aNormal, uEye - aPosition) > 0.0;
    bool shown = (state & 1u) == 0u && facing && (!uOnlySelected || (state & 2u) != 0u);
    gl_Position = shown ? uViewProjection * vec4(aPosition, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
})";

constexpr const char* kEdgeFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; })";

constexpr const char* kMarkerVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aColor;
layout(location = 2) in int aKind;
layout(location = 3) in int aFlags;
uniform mat4 uViewProjection;
uniform float uSize;
flat out int vKind;
flat out int vFlags;
flat out vec3 vColor;
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    gl_PointSize = (aFlags & 2) != 0 ? uSize * 1.5 : uSize;
    vKind = aKind;
    vFlags = aFlags;
    vColor = aColor;
})";

// One shape per kind: point light a disc in its colour, sun an orange diamond, sky a blue
// square, anchor a white cross, ambient a green ring. Lights that cleave get a magenta rim,
// the selected light a white one.
constexpr const char* kMarkerFragment = R"(#version 330 core
flat in int vKind;
flat in int vFlags;
flat in vec3 vColor;
out vec4 fragColor;
void main() {
    vec2 q = gl_PointCoord * 2.0 - 1.0;
    float r = length(q);
    bool inside;
    vec3 color;
    if (vKind == 1) {
        inside = abs(q.x) + abs(q.y) <= 0.8; color = vec3(1.0, 0.55, 0.1);
    } else if (vKind == 2) {
        inside = max(abs(q.x), abs(q.y)) <= 0.7; color = vec3(0.45, 0.75, 1.0);
    } else if (vKind == 3) {
        inside = (abs(q.x) <= 0.22 || abs(q.y) <= 0.22) && max(abs(q.x), abs(q.y)) <= 0.8;
        color = vec3(0.95);
    } else if (vKind == 4) {
        inside = r <= 0.8 && r >= 0.45; color = vec3(0.35, 0.9, 0.45);
    } else {
        inside = r <= 0.7; color = max(vColor, vec3(0.25));
    }
    bool rim = r > 0.82 && r <= 1.0;
    if (rim && (vFlags & 2) != 0) {
        fragColor = vec4(1.0);
    } else if (rim && (vFlags & 1) != 0) {
        fragColor = vec4(1.0, 0.2, 0.9, 1.0);
    } else if (inside) {
        fragColor = vec4(color, 1.0);
    } else {
        discard;
    }
})";

QVector3D ToVector(const float v[3]) {
    return {v[0], v[1], v[2]};
}

} // namespace

LevelView::LevelView(QWidget* parent) : QOpenGLWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
    flyTimer_.setInterval(16);
    connect(&flyTimer_, &QTimer::timeout, this, &LevelView::FlyStep);
}

LevelView::~LevelView() {
    if (!glReady_) {
        return;
    }
    makeCurrent();
    glDeleteProgram(surfaceProgram_);
    glDeleteProgram(edgeProgram_);
    glDeleteProgram(markerProgram_);
    const GLuint arrays[] = {surfaceVao_, edgeVao_, markerVao_};
    glDeleteVertexArrays(3, arrays);
    const GLuint buffers[] = {surfaceVbo_, edgeVbo_, markerVbo_, stateBuffer_};
    glDeleteBuffers(4, buffers);
    glDeleteTextures(1, &stateTexture_);
    doneCurrent();
}

void LevelView::SetMesh(ViewMesh mesh) {
    mesh_ = std::move(mesh);
    meshDirty_ = true;
    update();
}

void LevelView::ShowLight(const std::vector<HostVertexLight>& lights) {
    if (ApplyVertexLight(mesh_, lights)) {
        lightDirty_ = true;
        update();
    }
}

void LevelView::SetMarkers(std::vector<MarkerVertex> markers) {
    markers_ = std::move(markers);
    markersDirty_ = true;
    update();
}

void LevelView::SetSectorState(std::vector<bool> hidden, std::vector<bool> selected) {
    const std::size_t n = std::max(hidden.size(), selected.size());
    sectorState_.assign(std::max<std::size_t>(n, 1), 0);
    anySelected_ = false;
    for (std::size_t i = 0; i < n; ++i) {
        const bool h = i < hidden.size() && hidden[i];
        const bool s = i < selected.size() && selected[i];
        anySelected_ = anySelected_ || s;
        sectorState_[i] =
            static_cast<std::uint8_t>((h ? SectorBit::Hidden : 0) | (s ? SectorBit::Selected : 0));
    }
    stateDirty_ = true;
    update();
}

void LevelView::SetHiddenLayers(QSet<int> layers) {
    hiddenLayers_ = std::move(layers);
    markersDirty_ = true;
    update();
}

void LevelView::SetShadeMode(ShadeMode mode) {
    shade_ = mode;
    update();
}

void LevelView::SetWireframe(bool on) {
    wireframe_ = on;
    update();
}

bool LevelView::SectorShown(int sector) const {
    return sector < 0 || static_cast<std::size_t>(sector) >= sectorState_.size() ||
           (sectorState_[static_cast<std::size_t>(sector)] & SectorBit::Hidden) == 0;
}

void LevelView::FrameAll() {
    if (mesh_.hasBounds) {
        camera_.Frame({ToVector(mesh_.lo), ToVector(mesh_.hi)});
    }
    update();
}

void LevelView::FrameSectors(const std::vector<int>& sectors) {
    bool any = false;
    QVector3D lo;
    QVector3D hi;
    for (const PickPolygon& polygon : mesh_.polygons) {
        if (std::find(sectors.begin(), sectors.end(), polygon.sector) == sectors.end()) {
            continue;
        }
        for (std::uint32_t k = 0; k < polygon.count; ++k) {
            const float* c = &mesh_.corners[(std::size_t{polygon.first} + k) * 3];
            const QVector3D p(c[0], c[1], c[2]);
            lo = any ? QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()),
                                 std::min(lo.z(), p.z()))
                     : p;
            hi = any ? QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()),
                                 std::max(hi.z(), p.z()))
                     : p;
            any = true;
        }
    }
    if (any) {
        camera_.Frame({lo, hi});
        update();
    } else {
        FrameAll();
    }
}

QPointF LevelView::Project(const QVector3D& point) const {
    const float aspect = static_cast<float>(width()) / static_cast<float>(std::max(height(), 1));
    const QVector3D ndc = (camera_.Projection(aspect) * camera_.View()).map(point);
    return {(ndc.x() + 1.0) * 0.5 * width(), (1.0 - ndc.y()) * 0.5 * height()};
}

// --- GL ---------------------------------------------------------------------------------

namespace {

GLuint Compile(QOpenGLFunctions_3_3_Core& gl, GLenum type, const char* source) {
    const GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        qWarning("shader does not compile: %s", log);
    }
    return shader;
}

GLuint Link(QOpenGLFunctions_3_3_Core& gl, const char* vertex, const char* fragment) {
    const GLuint program = gl.glCreateProgram();
    const GLuint vs = Compile(gl, GL_VERTEX_SHADER, vertex);
    const GLuint fs = Compile(gl, GL_FRAGMENT_SHADER, fragment);
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    gl.glLinkProgram(program);
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    GLint ok = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        gl.glGetProgramInfoLog(program, sizeof log, nullptr, log);
        qWarning("shader program does not link: %s", log);
    }
    return program;
}

struct Attribute {
    GLuint index;
    GLint size;   // components; integer attributes have one
    bool integer; // read as an int, not converted to float
    std::size_t offset;
};

// A vertex array over a new buffer whose vertices are `stride` bytes with these attributes.
void MakeVertexArray(QOpenGLFunctions_3_3_Core& gl, GLuint& vao, GLuint& vbo, std::size_t stride,
                     std::initializer_list<Attribute> attributes) {
    gl.glGenVertexArrays(1, &vao);
    gl.glGenBuffers(1, &vbo);
    gl.glBindVertexArray(vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    for (const Attribute& a : attributes) {
        gl.glEnableVertexAttribArray(a.index);
        const auto* offset = reinterpret_cast<const void*>(a.offset);
        if (a.integer) {
            gl.glVertexAttribIPointer(a.index, 1, GL_INT, static_cast<GLsizei>(stride), offset);
        } else {
            gl.glVertexAttribPointer(a.index, a.size, GL_FLOAT, GL_FALSE,
                                     static_cast<GLsizei>(stride), offset);
        }
    }
}

} // namespace

void LevelView::initializeGL() {
    if (!initializeOpenGLFunctions()) {
        qWarning("OpenGL 3.3 core is not available");
        return;
    }
    surfaceProgram_ = Link(*this, kSurfaceVertex, kSurfaceFragment);
    edgeProgram_ = Link(*this, kEdgeVertex, kEdgeFragment);
    markerProgram_ = Link(*this, kMarkerVertex, kMarkerFragment);

    MakeVertexArray(*this, surfaceVao_, surfaceVbo_, sizeof(SurfaceVertex),
                    {{0, 3, false, offsetof(SurfaceVertex, position)},
                     {1, 3, false, offsetof(SurfaceVertex, lit)},
                     {2, 3, false, offsetof(SurfaceVertex, flat)},
                     {3, 1, true, offsetof(SurfaceVertex, sector)}});
    MakeVertexArray(*this, edgeVao_, edgeVbo_, sizeof(EdgeVertex),
                    {{0, 3, false, offsetof(EdgeVertex, position)},
                     {1, 3, false, offsetof(EdgeVertex, normal)},
                     {2, 1, true, offsetof(EdgeVertex, sector)}});
    MakeVertexArray(*this, markerVao_, markerVbo_, sizeof(MarkerVertex),
                    {{0, 3, false, offsetof(MarkerVertex, position)},
                     {1, 3, false, offsetof(MarkerVertex, color)},
                     {2, 1, true, offsetof(MarkerVertex, kind)},
                     {3, 1, true, offsetof(MarkerVertex, flags)}});
    glBindVertexArray(0);

    glGenBuffers(1, &stateBuffer_);
    glGenTextures(1, &stateTexture_);
    glReady_ = true;
    meshDirty_ = markersDirty_ = stateDirty_ = true;
}

void LevelView::UploadSurfaces() {
    // Opaque triangles first, translucent ones after them in the same buffer.
    std::vector<SurfaceVertex> all;
    all.reserve(mesh_.opaque.size() + mesh_.translucent.size());
    all.insert(all.end(), mesh_.opaque.begin(), mesh_.opaque.end());
    all.insert(all.end(), mesh_.translucent.begin(), mesh_.translucent.end());
    glBindBuffer(GL_ARRAY_BUFFER, surfaceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(SurfaceVertex)),
                 all.data(), GL_STATIC_DRAW);
    opaqueCount_ = static_cast<GLsizei>(mesh_.opaque.size());
    translucentCount_ = static_cast<GLsizei>(mesh_.translucent.size());
    lightDirty_ = false;
}

void LevelView::UploadMesh() {
    UploadSurfaces();
    glBindBuffer(GL_ARRAY_BUFFER, edgeVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh_.edges.size() * sizeof(EdgeVertex)),
                 mesh_.edges.data(), GL_STATIC_DRAW);
    edgeCount_ = static_cast<GLsizei>(mesh_.edges.size());
    meshDirty_ = false;
}

void LevelView::UploadMarkers() {
    std::vector<MarkerVertex> shown;
    shown.reserve(markers_.size());
    for (const MarkerVertex& marker : markers_) {
        if (!hiddenLayers_.contains(marker.layer)) {
            shown.push_back(marker);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, markerVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shown.size() * sizeof(MarkerVertex)),
                 shown.data(), GL_DYNAMIC_DRAW);
    markerCount_ = static_cast<GLsizei>(shown.size());
    markersDirty_ = false;
}

void LevelView::UploadSectorState() {
    if (sectorState_.empty()) {
        sectorState_.assign(1, 0);
    }
    glBindBuffer(GL_TEXTURE_BUFFER, stateBuffer_);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(sectorState_.size()),
                 sectorState_.data(), GL_DYNAMIC_DRAW);
    glBindTexture(GL_TEXTURE_BUFFER, stateTexture_);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_R8UI, stateBuffer_);
    stateDirty_ = false;
}

void LevelView::resizeGL(int, int) {}

void LevelView::paintGL() {
    ++frames_;
    glClearColor(kBackground[0], kBackground[1], kBackground[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!glReady_) {
        return;
    }
    if (meshDirty_) {
        UploadMesh();
    } else if (lightDirty_) {
        UploadSurfaces();
    }
    if (markersDirty_) {
        UploadMarkers();
    }
    if (stateDirty_) {
        UploadSectorState();
    }
    const float aspect = static_cast<float>(width()) / static_cast<float>(std::max(height(), 1));
    const QMatrix4x4 viewProjection = camera_.Projection(aspect) * camera_.View();
    const QVector3D eye = camera_.Eye();

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_BUFFER, stateTexture_);

    // Surfaces: only the inner faces that turn towards the eye, as the still renderer draws
    // them, so the level is seen from outside into its rooms. Pushed back a little so that the
    // wireframe lies on top.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glUseProgram(surfaceProgram_);
    glUniformMatrix4fv(glGetUniformLocation(surfaceProgram_, "uViewProjection"), 1, GL_FALSE,
                       viewProjection.constData());
    glUniform1i(glGetUniformLocation(surfaceProgram_, "uSectorState"), 0);
    glUniform1i(glGetUniformLocation(surfaceProgram_, "uLit"), shade_ == ShadeMode::Lit);
    glBindVertexArray(surfaceVao_);
    glUniform1f(glGetUniformLocation(surfaceProgram_, "uAlpha"), 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, opaqueCount_);
    if (translucentCount_ > 0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glUniform1f(glGetUniformLocation(surfaceProgram_, "uAlpha"), kTranslucentAlpha);
        glDrawArrays(GL_TRIANGLES, opaqueCount_, translucentCount_);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);

    // Edges: the whole wireframe when it is on, the selected sectors' outlines always.
    glUseProgram(edgeProgram_);
    glUniformMatrix4fv(glGetUniformLocation(edgeProgram_, "uViewProjection"), 1, GL_FALSE,
                       viewProjection.constData());
    glUniform3f(glGetUniformLocation(edgeProgram_, "uEye"), eye.x(), eye.y(), eye.z());
    glUniform1i(glGetUniformLocation(edgeProgram_, "uSectorState"), 0);
    glBindVertexArray(edgeVao_);
    if (wireframe_) {
        glUniform1i(glGetUniformLocation(edgeProgram_, "uOnlySelected"), 0);
        glUniform4f(glGetUniformLocation(edgeProgram_, "uColor"), 0.05f, 0.05f, 0.07f, 1.0f);
        glDrawArrays(GL_LINES, 0, edgeCount_);
    }
    if (anySelected_) {
        glUniform1i(glGetUniformLocation(edgeProgram_, "uOnlySelected"), 1);
        glUniform4f(glGetUniformLocation(edgeProgram_, "uColor"), 1.0f, 0.6f, 0.1f, 1.0f);
        glDrawArrays(GL_LINES, 0, edgeCount_);
    }

    // Lights on top of everything.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glUseProgram(markerProgram_);
    glUniformMatrix4fv(glGetUniformLocation(markerProgram_, "uViewProjection"), 1, GL_FALSE,
                       viewProjection.constData());
    glUniform1f(glGetUniformLocation(markerProgram_, "uSize"), 14.0f * devicePixelRatioF());
    glBindVertexArray(markerVao_);
    glDrawArrays(GL_POINTS, 0, markerCount_);
    glDisable(GL_PROGRAM_POINT_SIZE);
    glBindVertexArray(0);
    glUseProgram(0);
}

// --- input ------------------------------------------------------------------------------

void LevelView::mousePressEvent(QMouseEvent* event) {
    pressPos_ = lastPos_ = event->position().toPoint();
    dragged_ = false;
    dragButton_ = event->button();
    setFocus(Qt::MouseFocusReason);
}

void LevelView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - lastPos_;
    lastPos_ = pos;
    if ((pos - pressPos_).manhattanLength() > kClickSlopPixels) {
        dragged_ = true;
    }
    if (!dragged_ || dragButton_ == Qt::NoButton) {
        return;
    }
    const bool pan = dragButton_ == Qt::MiddleButton ||
                     (dragButton_ == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (pan) {
        camera_.Pan(static_cast<float>(delta.x()), static_cast<float>(delta.y()), height());
    } else if (dragButton_ == Qt::LeftButton) {
        camera_.Orbit(static_cast<float>(delta.x()), static_cast<float>(delta.y()));
    }
    update();
}

void LevelView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        !dragged_ && event->button() == Qt::LeftButton && dragButton_ == Qt::LeftButton;
    dragButton_ = Qt::NoButton;
    if (!click || !pickingEnabled_) {
        return;
    }
    const QPointF pos = event->position();
    const Ray3 ray = camera_.RayThrough(static_cast<float>(pos.x()), static_cast<float>(pos.y()),
                                        width(), height());
    const auto hit = PickSurface(mesh_, ray, [this](int sector) { return SectorShown(sector); });
    const bool toggle = (event->modifiers() & Qt::ControlModifier) != 0;
    if (hit) {
        emit sectorClicked(hit->sector, toggle);
    } else if (!toggle) {
        emit emptyClicked();
    }
}

void LevelView::wheelEvent(QWheelEvent* event) {
    camera_.Zoom(static_cast<float>(event->angleDelta().y()) / 120.0f);
    update();
}

void LevelView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_W:
    case Qt::Key_A:
    case Qt::Key_S:
    case Qt::Key_D:
    case Qt::Key_Q:
    case Qt::Key_E:
        if (!event->isAutoRepeat()) {
            flyKeys_.insert(event->key());
            if (!flyTimer_.isActive()) {
                flyClock_.start();
                flyTimer_.start();
            }
        }
        return;
    case Qt::Key_F:
        emit frameRequested();
        return;
    default:
        QOpenGLWidget::keyPressEvent(event);
    }
}

void LevelView::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        return;
    }
    flyKeys_.remove(event->key());
    if (flyKeys_.isEmpty()) {
        FlyStep(); // the last bit of the way
        flyTimer_.stop();
    }
}

void LevelView::focusOutEvent(QFocusEvent* event) {
    flyKeys_.clear();
    flyTimer_.stop();
    QOpenGLWidget::focusOutEvent(event);
}

void LevelView::FlyStep() {
    const float seconds = static_cast<float>(flyClock_.restart()) / 1000.0f;
    const float step = camera_.FlySpeed() * std::min(seconds, 0.25f);
    const auto axis = [this](int plus, int minus) {
        return (flyKeys_.contains(plus) ? 1.0f : 0.0f) - (flyKeys_.contains(minus) ? 1.0f : 0.0f);
    };
    camera_.Fly(axis(Qt::Key_W, Qt::Key_S) * step, axis(Qt::Key_D, Qt::Key_A) * step,
                axis(Qt::Key_E, Qt::Key_Q) * step);
    update();
}

} // namespace editor
