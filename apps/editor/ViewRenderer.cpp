/*
 * Draws the view with OpenGL 3.3 core from buffers filled beforehand: the uploads store vertices
 * and remember their counts, and drawing works from those counts and the state it is given. A
 * frame is one numbered sequence of parts in six passes, and DrawParts draws the range asked for,
 * so the same code serves a whole frame and one step of it. The surface and edge shaders look up
 * hidden and selected sectors in a buffer texture, so changing those needs no new vertices.
 * Initialize has to succeed before uploads and drawing, and the context must be current.
 */
#include "apps/editor/ViewRenderer.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace editor {
namespace {

constexpr float kBackground[3] = {33.0f / 255.0f, 33.0f / 255.0f, 41.0f / 255.0f};
// About 0.35, so roughly two thirds of what lies behind a translucent surface stays visible.
constexpr float kTranslucentAlpha = 90.0f / 255.0f;

// A hidden sector's vertices all go to one point outside the clip volume, so its primitives
// are clipped away whole.
constexpr const char* kSurfaceVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aLit;
layout(location = 2) in vec3 aFlat;
layout(location = 3) in int aSector;
layout(location = 4) in vec3 aLight;
uniform mat4 uViewProjection;
uniform usamplerBuffer uSectorState;
uniform int uShade; // 0 lit, 1 the colour alone, 2 the light alone
out vec3 vColor;
flat out uint vState;
void main() {
    uint state = texelFetch(uSectorState, aSector).r;
    gl_Position = (state & 1u) != 0u ? vec4(2.0, 2.0, 2.0, 1.0)
                                     : uViewProjection * vec4(aPosition, 1.0);
    vColor = uShade == 0 ? aLit : uShade == 1 ? aFlat : aLight;
    vState = state;
})";

// State bit 2 is SectorBit::Selected: it moves the colour 45 percent of the way to orange, so
// black becomes about (0.45, 0.25, 0.05). The clamp comes first, so that light above 1 does not
// drown the tint.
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

// One flat colour: the edges and the overlay's lines.
constexpr const char* kFlatColorFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; })";

// Pass 0 draws the markers that are not selected, pass 1 the selected one; each marker's size
// follows MarkerPixelSize.
constexpr const char* kMarkerVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aColor;
layout(location = 2) in int aKind;
layout(location = 3) in int aFlags;
uniform mat4 uViewProjection;
uniform float uSize;
uniform float uPixelsPerUnit;
uniform int uPass;
flat out int vKind;
flat out int vFlags;
flat out vec3 vColor;
void main() {
    vec4 clip = uViewProjection * vec4(aPosition, 1.0);
    bool selected = (aFlags & 2) != 0;
    gl_Position = selected == (uPass == 1) ? clip : vec4(2.0, 2.0, 2.0, 1.0);
    float size = clamp(0.5 * uPixelsPerUnit / max(clip.w, 1e-4), 5.0, uSize);
    gl_PointSize = selected ? max(size * 1.4, 14.0) : size;
    vKind = aKind;
    vFlags = aFlags;
    vColor = aColor;
})";

// One shape per kind: point light a disc in its colour, sun an orange diamond, sky a blue
// square, anchor a white cross, ambient a green ring. Lights that cleave get a magenta rim,
// the selected light a white one; a light in no sector is struck through in red.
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
    bool struck = (vFlags & 4) != 0 && r <= 0.9 && abs(abs(q.x) - abs(q.y)) <= 0.18;
    if (struck) {
        fragColor = vec4(0.95, 0.15, 0.1, 1.0);
    } else if (rim && (vFlags & 2) != 0) {
        fragColor = vec4(1.0);
    } else if (rim && (vFlags & 1) != 0) {
        fragColor = vec4(1.0, 0.2, 0.9, 1.0);
    } else if (inside) {
        fragColor = vec4(color, 1.0);
    } else {
        discard;
    }
})";

// Looks up no sector state, so hiding a sector does not hide the range lines that run through it.
constexpr const char* kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(aPosition, 1.0); })";

// The caller owns the shader returned; Link deletes it once the program is linked. The null length
// tells OpenGL that the source ends at its null character.
GLuint Compile(QOpenGLFunctions_3_3_Core& gl, GLenum type, const char* source) {
    const GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // OpenGL cuts a longer log to fit and still ends it with a null, so it can be printed with
        // %s.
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
    // The shaders are still attached, so this only marks them; OpenGL frees them along with the
    // program, and Release has just the programs to delete.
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

// How one field of a vertex struct feeds one shader input. `index` has to be the location the
// shader declares, and `offset` is in bytes from the start of the struct.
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
    // The buffer has to be bound before the attribute calls, since each of them records the buffer
    // bound at that moment in the vertex array. This is why drawing later binds the array alone,
    // and why uploads may give the same buffer new storage without setting the attributes again.
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    for (const Attribute& a : attributes) {
        gl.glEnableVertexAttribArray(a.index);
        // With a buffer bound, OpenGL reads this pointer argument as a byte offset into the
        // buffer, hence the cast.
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

// Deletes no OpenGL objects itself: that is left to Release, which is called while the context is
// still current.
ViewRenderer::~ViewRenderer() = default;

bool ViewRenderer::Initialize() {
    // The entry points are resolved first, because every OpenGL call below goes through them.
    if (!initializeOpenGLFunctions()) {
        qWarning("OpenGL 3.3 core is not available");
        return false;
    }
    surfaceProgram_ = Link(*this, kSurfaceVertex, kSurfaceFragment);
    edgeProgram_ = Link(*this, kEdgeVertex, kFlatColorFragment);
    markerProgram_ = Link(*this, kMarkerVertex, kMarkerFragment);
    overlayProgram_ = Link(*this, kOverlayVertex, kFlatColorFragment);

    // The locations match the layout lines of the shader. Sector is 3 and light is 4 although
    // light comes first in the struct: the offsets tie a field to its input, not the order. A
    // field added to the struct needs a location here and in the shader.
    MakeVertexArray(*this, surfaceVao_, surfaceVbo_, sizeof(SurfaceVertex),
                    {{0, 3, false, offsetof(SurfaceVertex, position)},
                     {1, 3, false, offsetof(SurfaceVertex, lit)},
                     {2, 3, false, offsetof(SurfaceVertex, flat)},
                     {3, 1, true, offsetof(SurfaceVertex, sector)},
                     {4, 3, false, offsetof(SurfaceVertex, light)}});
    MakeVertexArray(*this, edgeVao_, edgeVbo_, sizeof(EdgeVertex),
                    {{0, 3, false, offsetof(EdgeVertex, position)},
                     {1, 3, false, offsetof(EdgeVertex, normal)},
                     {2, 1, true, offsetof(EdgeVertex, sector)}});
    // The layer and light index are not passed on; the stride steps over them. Layers have already
    // been filtered by ShownMarkers, before the upload.
    MakeVertexArray(*this, markerVao_, markerVbo_, sizeof(MarkerVertex),
                    {{0, 3, false, offsetof(MarkerVertex, position)},
                     {1, 3, false, offsetof(MarkerVertex, color)},
                     {2, 1, true, offsetof(MarkerVertex, kind)},
                     {3, 1, true, offsetof(MarkerVertex, flags)}});
    // Vertices are three packed floats, the form in which RangeSphereLines writes its line ends.
    MakeVertexArray(*this, overlayVao_, overlayVbo_, 3 * sizeof(float), {{0, 3, false, 0}});
    glBindVertexArray(0);

    // Only names so far. UploadSectorState fills the buffer and ties the texture to it, which has
    // to happen before the first draw, as the surface and edge shaders read it;
    // ViewDrawing::Initialize marks it as due.
    glGenBuffers(1, &stateBuffer_);
    glGenTextures(1, &stateTexture_);
    ready_ = true;
    return true;
}

void ViewRenderer::Release() {
    // Makes a second call harmless: the names below are deleted once. The vertex counts keep their
    // values, but ViewDrawing::Initialize marks the mesh, markers, overlay and sector state for
    // upload, so new buffers are filled again.
    if (!ready_) {
        return;
    }
    glDeleteProgram(surfaceProgram_);
    glDeleteProgram(edgeProgram_);
    glDeleteProgram(markerProgram_);
    glDeleteProgram(overlayProgram_);
    const GLuint arrays[] = {surfaceVao_, edgeVao_, markerVao_, overlayVao_};
    glDeleteVertexArrays(4, arrays);
    const GLuint buffers[] = {surfaceVbo_, edgeVbo_, markerVbo_, overlayVbo_, stateBuffer_};
    glDeleteBuffers(5, buffers);
    glDeleteTextures(1, &stateTexture_);
    ready_ = false;
}

void ViewRenderer::UploadSurfaces(const ViewMesh& mesh) {
    // Opaque triangles first, translucent ones after them in the same buffer, each copied
    // straight from the mesh (a large level's vertices are tens of megabytes).
    const auto opaqueBytes = static_cast<GLsizeiptr>(mesh.opaque.size() * sizeof(SurfaceVertex));
    const auto translucentBytes =
        static_cast<GLsizeiptr>(mesh.translucent.size() * sizeof(SurfaceVertex));
    glBindBuffer(GL_ARRAY_BUFFER, surfaceVbo_);
    // Makes storage for both lists without filling it; the two calls below do that. As the storage
    // is new each time, the mesh may have grown or shrunk, which UploadSurfaceSlice does not
    // allow.
    glBufferData(GL_ARRAY_BUFFER, opaqueBytes + translucentBytes, nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, opaqueBytes, mesh.opaque.data());
    glBufferSubData(GL_ARRAY_BUFFER, opaqueBytes, translucentBytes, mesh.translucent.data());
    // Counted in vertices, not triangles. opaqueCount_ is also the place where the translucent
    // vertices begin, and both counts tell UploadSurfaceSlice whether a mesh still fits the
    // buffer.
    opaqueCount_ = static_cast<GLsizei>(mesh.opaque.size());
    translucentCount_ = static_cast<GLsizei>(mesh.translucent.size());
}

// Rewrites `count` vertices from `first` on, numbered through the opaque ones and then the
// translucent ones, in the storage UploadSurfaces made. When the mesh has other counts than that
// storage it returns false and uploads nothing; ViewDrawing::UploadLightStep then leaves Light
// marked, and UploadChanges sends the surfaces whole.
bool ViewRenderer::UploadSurfaceSlice(const ViewMesh& mesh, std::size_t first, std::size_t count) {
    const std::size_t opaque = mesh.opaque.size();
    const std::size_t total = opaque + mesh.translucent.size();
    if (opaque != static_cast<std::size_t>(opaqueCount_) ||
        total != static_cast<std::size_t>(opaqueCount_ + translucentCount_)) {
        return false;
    }
    // With 250 opaque and 100 translucent vertices, a slice of 200 from 200 ends at min(350, 400)
    // = 350. Vertices 200 to 249 come from the opaque list, and 250 to 349 from the translucent
    // list, read there from index 0.
    const std::size_t end = std::min(total, first + count);
    glBindBuffer(GL_ARRAY_BUFFER, surfaceVbo_);
    // The part in the opaque vertices, then the part in the translucent ones.
    if (first < opaque) {
        const std::size_t to = std::min(end, opaque);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(SurfaceVertex)),
                        static_cast<GLsizeiptr>((to - first) * sizeof(SurfaceVertex)),
                        mesh.opaque.data() + first);
    }
    if (end > opaque) {
        const std::size_t from = std::max(first, opaque);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(from * sizeof(SurfaceVertex)),
                        static_cast<GLsizeiptr>((end - from) * sizeof(SurfaceVertex)),
                        mesh.translucent.data() + (from - opaque));
    }
    return true;
}

void ViewRenderer::UploadMesh(const ViewMesh& mesh) {
    UploadSurfaces(mesh);
    glBindBuffer(GL_ARRAY_BUFFER, edgeVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.edges.size() * sizeof(EdgeVertex)),
                 mesh.edges.data(), GL_STATIC_DRAW);
    // Two vertices per edge; Segments halves this to count lines.
    edgeCount_ = static_cast<GLsizei>(mesh.edges.size());
}

void ViewRenderer::UploadMarkers(const std::vector<MarkerVertex>& markers) {
    glBindBuffer(GL_ARRAY_BUFFER, markerVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(markers.size() * sizeof(MarkerVertex)),
                 markers.data(), GL_DYNAMIC_DRAW);
    // An empty list leaves 0 here, which also keeps DrawParts from drawing the selected light's
    // range.
    markerCount_ = static_cast<GLsizei>(markers.size());
}

void ViewRenderer::UploadOverlay(const std::vector<float>& lines) {
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(float)),
                 lines.data(), GL_DYNAMIC_DRAW);
    // Three floats per vertex: the 864 floats of a range sphere give 288 vertices, or 144 lines.
    overlayCount_ = static_cast<GLsizei>(lines.size() / 3);
}

void ViewRenderer::UploadSectorState(const std::vector<std::uint8_t>& state) {
    glBindBuffer(GL_TEXTURE_BUFFER, stateBuffer_);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(state.size()), state.data(),
                 GL_DYNAMIC_DRAW);
    glBindTexture(GL_TEXTURE_BUFFER, stateTexture_);
    // GL_R8UI hands the shader each byte as an unsigned integer, unscaled, so its bit tests see
    // the SectorBit values as they are stored, one texel per sector. With a normalized format they
    // would arrive as fractions.
    glTexBuffer(GL_TEXTURE_BUFFER, GL_R8UI, stateBuffer_);
}

// glClear leaves the depth buffer alone while depth writes are off, so the passes that switch the
// depth mask off have to switch it on again.
void ViewRenderer::Clear() {
    glClearColor(kBackground[0], kBackground[1], kBackground[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::uint64_t ViewRenderer::FrameParts(const DrawState& state) const {
    // The end of the last pass is the total. It is at least 1, even for an empty level, as the
    // last pass always counts one part.
    return Segments(state).back();
}

std::array<std::uint64_t, 6> ViewRenderer::Segments(const DrawState& state) const {
    // Where each pass's primitives end in the frame's sequence: opaque triangles, translucent
    // triangles, the wireframe's lines, the selection outlines' lines, the markers, and last one
    // part for what is drawn over everything (the selected marker and its range).
    std::array<std::uint64_t, 6> ends{};
    std::uint64_t at = 0;
    // Counted in whole primitives, so that a step never cuts a triangle or a line in two. The
    // edges count twice when both the wireframe and a selection are drawn, as each pass runs
    // through all of them.
    const std::uint64_t counts[6] = {std::uint64_t(opaqueCount_ / 3),
                                     std::uint64_t(translucentCount_ / 3),
                                     state.wireframe ? std::uint64_t(edgeCount_ / 2) : 0,
                                     state.anySelected ? std::uint64_t(edgeCount_ / 2) : 0,
                                     state.markersShown ? std::uint64_t(markerCount_) : 0,
                                     1};
    // With 100 opaque and 20 translucent triangles, 300 edges, no wireframe, a selection and 5
    // markers, the ends are 100, 120, 120, 420, 425 and 426. A pass that is off ends where the one
    // before it ends, and so is empty.
    for (std::size_t i = 0; i < ends.size(); ++i) {
        at += counts[i];
        ends[i] = at;
    }
    return ends;
}

void ViewRenderer::Draw(const DrawState& state) {
    DrawParts(state, 0, FrameParts(state));
}

// Draws parts `begin` up to but not including `end` into the framebuffer the caller has bound.
// Across the steps of one frame the segments must stay the same, or parts would be drawn twice or
// left out; ViewDrawing starts the frame again when its version changes. Each pass sets the OpenGL
// state it needs, because a step may begin in any of them.
void ViewRenderer::DrawParts(const DrawState& state, std::uint64_t begin, std::uint64_t end) {
    const std::array<std::uint64_t, 6> ends = Segments(state);
    // The part of pass `i` that lies in [begin, end), as (first, count) of its primitives.
    const auto slice = [&](std::size_t i) {
        // With ends 100 and 120, the range 90 to 110 gives pass 0 (90, 10) and pass 1 (0, 10):
        // `first` counts from the start of the pass, not of the frame.
        const std::uint64_t start = i == 0 ? 0 : ends[i - 1];
        const std::uint64_t lo = std::max(begin, start);
        const std::uint64_t hi = std::min(end, ends[i]);
        return lo < hi ? std::pair{GLint(lo - start), GLsizei(hi - lo)} : std::pair{GLint(0), 0};
    };
    const QMatrix4x4& viewProjection = state.viewProjection;
    const QVector3D& eye = state.eye;

    // Unit 0 is the one uSectorState is set to in the surface and edge programs, so one binding
    // serves both.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_BUFFER, stateTexture_);

    const auto [opaqueFirst, opaque] = slice(0);
    const auto [translucentFirst, translucent] = slice(1);
    // Surfaces go first, since the depth of the opaque ones is what hides edges and markers behind
    // walls. Between steps that depth stays in the framebuffer ViewDrawing draws into.
    DrawSurfaces(state, opaqueFirst, opaque, translucentFirst, translucent);

    // Edges: the whole wireframe when it is on, the selected sectors' outlines always.
    const auto [wireFirst, wire] = slice(2);
    const auto [outlineFirst, outline] = slice(3);
    if (wire > 0 || outline > 0) {
        glEnable(GL_DEPTH_TEST);
        // An outline has the same depth as the wireframe line already drawn for that edge; with
        // GL_LESS it would lose to it.
        glDepthFunc(GL_LEQUAL);
        glUseProgram(edgeProgram_);
        glUniformMatrix4fv(glGetUniformLocation(edgeProgram_, "uViewProjection"), 1, GL_FALSE,
                           viewProjection.constData());
        glUniform3f(glGetUniformLocation(edgeProgram_, "uEye"), eye.x(), eye.y(), eye.z());
        glUniform1i(glGetUniformLocation(edgeProgram_, "uSectorState"), 0);
        glBindVertexArray(edgeVao_);
        if (wire > 0) {
            glUniform1i(glGetUniformLocation(edgeProgram_, "uOnlySelected"), 0);
            glUniform4f(glGetUniformLocation(edgeProgram_, "uColor"), 0.05f, 0.05f, 0.07f, 1.0f);
            glDrawArrays(GL_LINES, 2 * wireFirst, 2 * wire);
        }
        if (outline > 0) {
            // The outlines run through the same buffer as the wireframe; the shader moves the
            // edges of sectors that are not selected out of the clip volume.
            glUniform1i(glGetUniformLocation(edgeProgram_, "uOnlySelected"), 1);
            glUniform4f(glGetUniformLocation(edgeProgram_, "uColor"), 1.0f, 0.6f, 0.1f, 1.0f);
            glDrawArrays(GL_LINES, 2 * outlineFirst, 2 * outline);
        }
    }

    // Markers, hidden by the walls in front of them; then the selected light's marker and its
    // range over everything.
    const auto [markerFirst, markers] = slice(4);
    if (markers > 0) {
        DrawMarkers(state, markerFirst, markers, false);
    }
    // This pass is a single part and cannot be split. It comes last so that no surface, edge or
    // other marker is drawn over it.
    if (const auto [overFirst, over] = slice(5); over > 0 && markerCount_ > 0) {
        DrawMarkers(state, 0, markerCount_, true);
        DrawOverlay(state);
    }
    // Leaves no array or program of this renderer bound for whatever uses the context next.
    glBindVertexArray(0);
    glUseProgram(0);
}

void ViewRenderer::DrawSurfaces(const DrawState& state, GLint opaqueFirst, GLsizei opaque,
                                GLint translucentFirst, GLsizei translucent) {
    const QMatrix4x4& viewProjection = state.viewProjection;
    // Surfaces: only the inner faces that turn towards the eye, as the still renderer draws
    // them, so the level is seen from outside into its rooms. Pushed back a little so that the
    // wireframe lies on top.
    if (opaque > 0 || translucent > 0) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        // Relies on the fans of BuildViewMesh keeping each polygon's corner order: a triangle
        // wound the other way would be culled just when its inner face turns to the eye.
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        glUseProgram(surfaceProgram_);
        glUniformMatrix4fv(glGetUniformLocation(surfaceProgram_, "uViewProjection"), 1, GL_FALSE,
                           viewProjection.constData());
        glUniform1i(glGetUniformLocation(surfaceProgram_, "uSectorState"), 0);
        // The shader chooses among colours that every vertex already carries, so changing the
        // shade needs no upload.
        glUniform1i(glGetUniformLocation(surfaceProgram_, "uShade"), static_cast<int>(state.shade));
        glBindVertexArray(surfaceVao_);
        if (opaque > 0) {
            glUniform1f(glGetUniformLocation(surfaceProgram_, "uAlpha"), 1.0f);
            glDrawArrays(GL_TRIANGLES, 3 * opaqueFirst, 3 * opaque);
        }
        if (translucent > 0) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Without depth writes a translucent surface does not hide another one drawn after it,
            // while the opaque depth still hides both.
            glDepthMask(GL_FALSE);
            glUniform1f(glGetUniformLocation(surfaceProgram_, "uAlpha"), kTranslucentAlpha);
            // Translucent vertices start at opaqueCount_: with 300 opaque vertices, translucent
            // triangle 4 starts at 300 + 3 * 4 = 312.
            glDrawArrays(GL_TRIANGLES, opaqueCount_ + 3 * translucentFirst, 3 * translucent);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_CULL_FACE);
    }
}

// The selected light's range, over everything.
void ViewRenderer::DrawOverlay(const DrawState& state) {
    if (overlayCount_ <= 0) {
        return;
    }
    // Lets the lines show through walls. It is left off afterwards, so a pass that needs the depth
    // test has to enable it itself, as the surfaces, edges and ordinary markers do.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(overlayProgram_);
    glUniformMatrix4fv(glGetUniformLocation(overlayProgram_, "uViewProjection"), 1, GL_FALSE,
                       state.viewProjection.constData());
    glUniform4f(glGetUniformLocation(overlayProgram_, "uColor"), 1.0f, 0.85f, 0.35f, 0.55f);
    glBindVertexArray(overlayVao_);
    glDrawArrays(GL_LINES, 0, overlayCount_);
    glDisable(GL_BLEND);
}

// Sends the whole range through the shader in either pass; uPass decides whether the selected
// marker or the others are kept, and the rest go outside the clip volume.
void ViewRenderer::DrawMarkers(const DrawState& state, GLint first, GLsizei count,
                               bool selectedOnly) {
    if (selectedOnly) {
        glDisable(GL_DEPTH_TEST);
    } else {
        // Tested against the surfaces but not written: markers never hide one another's rims.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
    }
    // Lets the vertex shader set each point's size through gl_PointSize; otherwise one fixed size
    // would hold for them all.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glUseProgram(markerProgram_);
    glUniformMatrix4fv(glGetUniformLocation(markerProgram_, "uViewProjection"), 1, GL_FALSE,
                       state.viewProjection.constData());
    glUniform1f(glGetUniformLocation(markerProgram_, "uSize"), state.markerSize);
    // At 800 pixels per unit and a clip w of 20, a marker is 0.5 * 800 / 20 = 20 pixels wide, if
    // markerSize allows that much, and 28 when selected. Far markers stop shrinking at 5 pixels, a
    // selected one at 14.
    glUniform1f(glGetUniformLocation(markerProgram_, "uPixelsPerUnit"), state.pixelsPerUnit);
    glUniform1i(glGetUniformLocation(markerProgram_, "uPass"), selectedOnly ? 1 : 0);
    glBindVertexArray(markerVao_);
    glDrawArrays(GL_POINTS, first, count);
    glDisable(GL_PROGRAM_POINT_SIZE);
    glDepthMask(GL_TRUE);
}

// Copies colour alone, pixel for pixel, since the finished picture needs no further depth tests.
// Paint checks that the kept frame still has the widget's pixel size before it calls this.
void ViewRenderer::Blit(GLuint from, GLuint to, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds `to` for reading as well as drawing, so that later calls in the same paint work on the
    // widget's framebuffer and not on the kept frame.
    glBindFramebuffer(GL_FRAMEBUFFER, to);
}

// Sizes are in device pixels, as for the framebuffer that DrawStep draws into.
void ViewRenderer::Viewport(int width, int height) {
    glViewport(0, 0, width, height);
}

// Waits until the commands given so far are done. DrawStep sizes its next batch from the time a
// step took; without the wait it would time only the issuing of commands and take too large a
// batch.
void ViewRenderer::Finish() {
    glFinish();
}

} // namespace editor
