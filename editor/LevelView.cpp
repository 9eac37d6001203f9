/*
 * Shows a level's mesh and light markers in an OpenGL widget and turns mouse and keyboard input
 * into camera moves and picking signals. Setters touch no GL: they store data, raise a dirty flag
 * where an upload is needed, and call Changed(), which raises version_ and asks for a paint.
 * UploadChanges() later sends the flagged data while the context is current. paintGL() draws small
 * frames whole; for large ones, when stepping is on, DrawStep() fills an offscreen frame over
 * several timer ticks and swaps it in when finished. Comparing version numbers tells whether a
 * finished or half-drawn frame is still current.
 */
#include "editor/LevelView.h"

#include "editor/Picking.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

namespace editor {
namespace {

// Measured as horizontal plus vertical distance: 3 across and 1 down is still a click, 3 across
// and 2 down is a drag.
constexpr int kClickSlopPixels = 4;
// Frames of more parts than this are drawn in steps while a command runs (a few milliseconds of
// software rendering on an idle core).
constexpr std::uint64_t kPartsAtOnce = 20000;
constexpr double kStepMs = 20.0; // what one step aims to take

namespace SectorBit {
// These bit positions are what the shaders read from the sector state buffer, so both sides must
// change together. A sector that is hidden and selected has the value 3.
constexpr std::uint8_t Hidden = 1;
constexpr std::uint8_t Selected = 2;
} // namespace SectorBit

QVector3D ToVector(const float v[3]) {
    return {v[0], v[1], v[2]};
}

} // namespace

// Strong focus lets a click or Tab give the view the keyboard, which flying needs. The zero
// interval makes stepTimer_ fire once per turn of the event loop, so input is still handled
// between drawing steps.
LevelView::LevelView(QWidget* parent) : QOpenGLWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
    flyTimer_.setInterval(16);
    connect(&flyTimer_, &QTimer::timeout, this, &LevelView::FlyStep);
    stepTimer_.setInterval(0);
    connect(&stepTimer_, &QTimer::timeout, this, &LevelView::DrawStep);
}

// GL objects can only be deleted with their context current. The frames are made only after the
// renderer is ready, so the early return leaves none of them behind.
LevelView::~LevelView() {
    if (!renderer_.Ready()) {
        return;
    }
    makeCurrent();
    drawingFrame_.reset();
    shownFrame_.reset();
    renderer_.Release();
    doneCurrent();
}

void LevelView::SetMesh(ViewMesh mesh) {
    mesh_ = std::move(mesh);
    meshDirty_ = true;
    Changed();
}

// lightVersion_ is taken after Changed(), so it names the first version that contains the new
// light. Calls that arrive before that light is presented move the mark forward and end in a
// single lightPresented().
void LevelView::ShowLight(const std::vector<HostVertexLight>& lights) {
    if (ApplyVertexLight(mesh_, lights)) {
        lightDirty_ = true;
        Changed();
        lightVersion_ = version_;
        lightPending_ = true;
    }
}

void LevelView::Changed() {
    ++version_;
    update();
}

// Direct painting does not refresh shownFrame_, so turning steps off also marks that frame as
// unusable; otherwise turning them on again could show an outdated picture.
void LevelView::SetDrawInSteps(bool on) {
    drawInSteps_ = on;
    if (!on) {
        stepTimer_.stop();
        completeVersion_ = kNoFrame;
        Changed();
    }
}

// Any version from lightVersion_ on contains the light: with light set at version 7, a finished
// frame 6 emits nothing and frame 8 does. Clearing the flag first keeps later frames from emitting
// again.
void LevelView::Presented(std::uint64_t version) {
    if (lightPending_ && version >= lightVersion_) {
        lightPending_ = false;
        emit lightPresented();
    }
}

void LevelView::SetMarkers(std::vector<MarkerVertex> markers) {
    markers_ = std::move(markers);
    markersDirty_ = true;
    Changed();
}

// The two lists may differ in length; missing entries count as false. At least one byte is kept,
// so the upload is never empty.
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
    Changed();
}

// Layers hide markers here by filtering them at upload, hence the marker flag. Sectors of a hidden
// layer are hidden through SetSectorState().
void LevelView::SetHiddenLayers(QSet<int> layers) {
    hiddenLayers_ = std::move(layers);
    markersDirty_ = true;
    Changed();
}

void LevelView::SetShadeMode(ShadeMode mode) {
    shade_ = mode;
    Changed();
}

void LevelView::SetWireframe(bool on) {
    wireframe_ = on;
    Changed();
}

// Negative or unknown sector numbers count as shown, so surfaces without a recorded state can
// still be picked.
bool LevelView::SectorShown(int sector) const {
    return sector < 0 || static_cast<std::size_t>(sector) >= sectorState_.size() ||
           (sectorState_[static_cast<std::size_t>(sector)] & SectorBit::Hidden) == 0;
}

void LevelView::FrameAll() {
    if (mesh_.hasBounds) {
        camera_.Frame({ToVector(mesh_.lo), ToVector(mesh_.hi)});
    }
    Changed();
}

// Grows a box around every corner of the listed sectors' polygons. If none has a corner, the whole
// level is framed instead.
void LevelView::FrameSectors(const std::vector<int>& sectors) {
    bool any = false;
    QVector3D lo;
    QVector3D hi;
    for (const PickPolygon& polygon : mesh_.polygons) {
        if (std::find(sectors.begin(), sectors.end(), polygon.sector) == sectors.end()) {
            continue;
        }
        for (std::uint32_t k = 0; k < polygon.count; ++k) {
            // Corners are packed as three floats: with first 10 and k 2, the point starts at index
            // 36. Widening first to size_t keeps the product out of 32-bit arithmetic.
            const float* c = &mesh_.corners[(std::size_t{polygon.first} + k) * 3];
            const QVector3D p(c[0], c[1], c[2]);
            // The first point seeds both ends of the box; starting from the zero vectors would
            // wrongly pull the origin in.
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
        Changed();
    } else {
        FrameAll();
    }
}

// Gives widget coordinates, not device pixels. Normalized y points up and widget y down, hence the
// flip: in an 800 by 600 view, (0, 1) maps to (400, 0).
QPointF LevelView::Project(const QVector3D& point) const {
    const float aspect = static_cast<float>(width()) / static_cast<float>(std::max(height(), 1));
    const QVector3D ndc = (camera_.Projection(aspect) * camera_.View()).map(point);
    return {(ndc.x() + 1.0) * 0.5 * width(), (1.0 - ndc.y()) * 0.5 * height()};
}

// --- drawing ----------------------------------------------------------------------------

void LevelView::initializeGL() {
    // Fresh buffers hold nothing, so everything set before the context existed is marked for
    // upload.
    if (renderer_.Initialize()) {
        meshDirty_ = markersDirty_ = stateDirty_ = true;
    }
}

// Nothing to do: paintGL() and DrawStep() read the current size each time.
void LevelView::resizeGL(int, int) {}

// Needs the context current. A full mesh upload already carries the light colours, so it clears
// both flags.
void LevelView::UploadChanges() {
    if (meshDirty_) {
        renderer_.UploadMesh(mesh_);
    } else if (lightDirty_) {
        renderer_.UploadSurfaces(mesh_);
    }
    meshDirty_ = lightDirty_ = false;
    if (markersDirty_) {
        std::vector<MarkerVertex> shown;
        shown.reserve(markers_.size());
        for (const MarkerVertex& marker : markers_) {
            if (!hiddenLayers_.contains(marker.layer)) {
                shown.push_back(marker);
            }
        }
        renderer_.UploadMarkers(shown);
        markersDirty_ = false;
    }
    if (stateDirty_) {
        if (sectorState_.empty()) {
            sectorState_.assign(1, 0);
        }
        renderer_.UploadSectorState(sectorState_);
        stateDirty_ = false;
    }
}

DrawState LevelView::CurrentState() const {
    const float aspect = static_cast<float>(width()) / static_cast<float>(std::max(height(), 1));
    DrawState state;
    state.viewProjection = camera_.Projection(aspect) * camera_.View();
    state.eye = camera_.Eye();
    state.lit = shade_ == ShadeMode::Lit;
    state.wireframe = wireframe_;
    state.anySelected = anySelected_;
    // The size is scaled to device pixels so markers look equally large on dense screens: 14
    // becomes 28 at a ratio of 2.
    state.markerSize = 14.0f * static_cast<float>(devicePixelRatioF());
    return state;
}

QSize LevelView::PixelSize() const {
    return size() * devicePixelRatioF();
}

void LevelView::paintGL() {
    ++frames_;
    if (!renderer_.Ready()) {
        renderer_.Clear();
        return;
    }
    const DrawState state = CurrentState();
    if (!drawInSteps_ || renderer_.FrameParts(state) <= kPartsAtOnce) {
        UploadChanges();
        renderer_.Clear();
        renderer_.Draw(state);
        Presented(version_);
        return;
    }
    // Too large to draw at once while a command runs: the last whole frame is shown, and the
    // current one is drawn a few parts per turn of the event loop.
    if (shownFrame_ && completeVersion_ != kNoFrame && shownFrame_->size() == PixelSize()) {
        renderer_.Blit(shownFrame_->handle(), defaultFramebufferObject(), PixelSize().width(),
                       PixelSize().height());
    } else {
        renderer_.Clear();
    }
    // A run already under way is left alone, since DrawStep() itself notices a new version and
    // starts over.
    if (completeVersion_ != version_ && !stepTimer_.isActive()) {
        stepDone_ = 0;
        stepCleared_ = false;
        stepTimer_.start();
    }
}

void LevelView::DrawStep() {
    if (!drawInSteps_ || !renderer_.Ready()) {
        stepTimer_.stop();
        return;
    }
    makeCurrent();
    const QSize pixels = PixelSize();
    // A new or resized target has no usable content, so progress goes back to the clearing step.
    if (!drawingFrame_ || drawingFrame_->size() != pixels) {
        drawingFrame_ = std::make_unique<QOpenGLFramebufferObject>(
            pixels, QOpenGLFramebufferObject::CombinedDepthStencil);
        stepDone_ = 0;
        stepCleared_ = false;
    }
    if (stepVersion_ != version_) {
        stepVersion_ = version_; // what is shown changed: the frame starts again
        stepDone_ = 0;
        stepCleared_ = false;
    }
    drawingFrame_->bind();
    renderer_.Viewport(pixels.width(), pixels.height());
    if (stepDone_ == 0 && !stepCleared_) {
        // The first step only takes the changes in (a level's vertices may be tens of
        // megabytes) and clears; drawing starts with the next one.
        UploadChanges();
        renderer_.Clear();
        // Waiting here keeps the upload's cost out of the next step's timing, which sets the batch
        // size.
        renderer_.Finish();
        stepCleared_ = true;
        drawingFrame_->release();
        doneCurrent();
        return;
    }
    const DrawState state = CurrentState();
    const std::uint64_t total = renderer_.FrameParts(state);
    const std::uint64_t end = std::min(total, stepDone_ + stepBatch_);
    QElapsedTimer clock;
    clock.start();
    renderer_.DrawParts(state, stepDone_, end);
    // GL may only queue the drawing; without this wait the clock would measure the queuing, not
    // the work.
    renderer_.Finish();
    // About a few tens of milliseconds a step, whatever the machine.
    const double ms = std::max<double>(1.0, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    // Scales the batch by the time it took: 10000 parts in 40 ms give 5000 next time. The 1 ms
    // floor and the limits stop one odd measurement from producing a tiny or huge step.
    stepBatch_ = std::clamp<std::uint64_t>(
        static_cast<std::uint64_t>(static_cast<double>(end - stepDone_) * kStepMs / ms), 1000,
        1000000);
    stepDone_ = end;
    drawingFrame_->release();
    doneCurrent();
    if (stepDone_ >= total) {
        // The previous frame becomes the next drawing target, so its memory is reused if the size
        // still fits. The paint requested below then finds completeVersion_ current and only
        // copies the picture.
        std::swap(drawingFrame_, shownFrame_);
        completeVersion_ = stepVersion_;
        stepTimer_.stop();
        update();
        Presented(completeVersion_);
    }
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
    // Updated even before the slop is exceeded, so the camera does not jump by that distance when
    // the drag begins.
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
    Changed();
}

// Only a left press and release without a drag picks. Hidden sectors are passed over by the
// filter, and a miss with Ctrl held emits nothing.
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
    // Qt reports 120 units for a usual wheel notch, so 240 zooms by 2 and a finer device's 60 by
    // 0.5.
    camera_.Zoom(static_cast<float>(event->angleDelta().y()) / 120.0f);
    Changed();
}

void LevelView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_W:
    case Qt::Key_A:
    case Qt::Key_S:
    case Qt::Key_D:
    case Qt::Key_Q:
    case Qt::Key_E:
        // Repeats are swallowed because the timer does the moving. The clock starts only with the
        // first key; a second one must not cut short the interval being measured.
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
    // A held key may send repeated releases; acting on them would interrupt the flight.
    if (event->isAutoRepeat()) {
        return;
    }
    flyKeys_.remove(event->key());
    if (flyKeys_.isEmpty()) {
        FlyStep(); // the last bit of the way
        flyTimer_.stop();
    }
}

// Once focus is gone the key releases go elsewhere, and the camera would fly on without end.
void LevelView::focusOutEvent(QFocusEvent* event) {
    flyKeys_.clear();
    flyTimer_.stop();
    QOpenGLWidget::focusOutEvent(event);
}

void LevelView::FlyStep() {
    const float seconds = static_cast<float>(flyClock_.restart()) / 1000.0f;
    // Distance follows elapsed time, not tick count: at speed 8, 16 ms moves 0.128. The cap limits
    // a 2 s stall to 2 units instead of 16.
    const float step = camera_.FlySpeed() * std::min(seconds, 0.25f);
    // Opposite keys held together cancel to zero.
    const auto axis = [this](int plus, int minus) {
        return (flyKeys_.contains(plus) ? 1.0f : 0.0f) - (flyKeys_.contains(minus) ? 1.0f : 0.0f);
    };
    camera_.Fly(axis(Qt::Key_W, Qt::Key_S) * step, axis(Qt::Key_D, Qt::Key_A) * step,
                axis(Qt::Key_E, Qt::Key_Q) * step);
    Changed();
}

} // namespace editor
