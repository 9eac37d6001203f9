#include "apps/editor/LevelView.h"

#include "apps/editor/LightDrag.h"
#include "apps/editor/Picking.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace editor {
namespace {

constexpr int kClickSlopPixels = 4;
// Frames of more parts than this are drawn in steps while a command runs (a few milliseconds of
// software rendering on an idle core).
constexpr std::uint64_t kPartsAtOnce = 20000;
// What one step aims to take. Two steps may run before the event loop's next turn, and the
// composition of the whole window after a finished frame takes 40 to 55 ms of software
// rendering: at 20 ms a step the event loop waited up to about 100 ms during a bake of a
// 3,600-room level.
constexpr double kStepMs = 12.0;
constexpr float kMarkerLargest = 22.0f; // pixels
constexpr int kSphereSegments = 48;     // per circle of the range sphere
// Surface vertices of changed light uploaded per step (about 4 MB): a large level's whole mesh
// at once would hold the event loop too long.
constexpr std::size_t kUploadPerStep = 100000;

namespace SectorBit {
constexpr std::uint8_t Hidden = 1;
constexpr std::uint8_t Selected = 2;
} // namespace SectorBit

QVector3D ToVector(const float v[3]) {
    return {v[0], v[1], v[2]};
}

} // namespace

LevelView::LevelView(QWidget* parent)
    : QOpenGLWidget(parent), partsAtOnce_(kPartsAtOnce), uploadPerStep_(kUploadPerStep) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
    flyTimer_.setInterval(16);
    connect(&flyTimer_, &QTimer::timeout, this, &LevelView::FlyStep);
    stepTimer_.setInterval(0);
    connect(&stepTimer_, &QTimer::timeout, this, &LevelView::DrawStep);
}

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

void LevelView::SetDrawInSteps(bool on) {
    drawInSteps_ = on;
    if (!on) {
        stepTimer_.stop();
        completeVersion_ = kNoFrame;
        Changed();
    }
}

void LevelView::Presented(std::uint64_t version) {
    if (lightPending_ && version >= lightVersion_) {
        lightPending_ = false;
        emit lightPresented();
    }
}

void LevelView::SetMarkers(std::vector<MarkerVertex> markers) {
    markers_ = std::move(markers);
    previewLight_ = -1;
    markersDirty_ = true;
    Changed();
}

void LevelView::SetMarkersShown(bool shown) {
    markersShown_ = shown;
    Changed();
}

void LevelView::SetRangeSphere(const QVector3D& center, float radius) {
    rangeLines_.clear();
    if (radius > 0.0f && std::isfinite(radius)) {
        // Three great circles, about the level's axes.
        rangeLines_.reserve(3 * kSphereSegments * 6);
        const auto point = [&](int circle, int k) {
            const double a = 2.0 * std::numbers::pi * k / kSphereSegments;
            const auto c = static_cast<float>(std::cos(a) * radius);
            const auto s = static_cast<float>(std::sin(a) * radius);
            const QVector3D offset = circle == 0   ? QVector3D(c, s, 0)
                                     : circle == 1 ? QVector3D(c, 0, s)
                                                   : QVector3D(0, c, s);
            return center + offset;
        };
        for (int circle = 0; circle < 3; ++circle) {
            for (int k = 0; k < kSphereSegments; ++k) {
                for (const QVector3D& p : {point(circle, k), point(circle, k + 1)}) {
                    rangeLines_.insert(rangeLines_.end(), {p.x(), p.y(), p.z()});
                }
            }
        }
    }
    overlayDirty_ = true;
    Changed();
}

void LevelView::PreviewLight(int light, const QVector3D& position) {
    // The range sphere goes with the light.
    for (const MarkerVertex& marker : markers_) {
        if (marker.light == light && !rangeLines_.empty()) {
            const QVector3D from =
                previewLight_ == light ? previewPosition_ : ToVector(marker.position);
            const QVector3D by = position - from;
            for (std::size_t i = 0; i + 2 < rangeLines_.size(); i += 3) {
                rangeLines_[i] += by.x();
                rangeLines_[i + 1] += by.y();
                rangeLines_[i + 2] += by.z();
            }
            overlayDirty_ = true;
        }
    }
    previewLight_ = light;
    previewPosition_ = position;
    markersDirty_ = true;
    Changed();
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
    Changed();
}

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
        Changed();
    } else {
        FrameAll();
    }
}

QPointF LevelView::Project(const QVector3D& point) const {
    const float aspect = static_cast<float>(width()) / static_cast<float>(std::max(height(), 1));
    const QVector3D ndc = (camera_.Projection(aspect) * camera_.View()).map(point);
    return {(ndc.x() + 1.0) * 0.5 * width(), (1.0 - ndc.y()) * 0.5 * height()};
}

// --- drawing ----------------------------------------------------------------------------

void LevelView::initializeGL() {
    QOpenGLFunctions* gl = context()->functions();
    const auto text = [gl](GLenum name) {
        return QString::fromLatin1(reinterpret_cast<const char*>(gl->glGetString(name)));
    };
    driver_ = text(GL_VERSION) + ", " + text(GL_RENDERER);
    if (renderer_.Initialize()) {
        meshDirty_ = markersDirty_ = stateDirty_ = overlayDirty_ = true;
    }
}

void LevelView::resizeGL(int, int) {}

void LevelView::UploadChanges() {
    if (meshDirty_) {
        renderer_.UploadMesh(mesh_);
    } else if (lightDirty_) {
        renderer_.UploadSurfaces(mesh_);
    }
    meshDirty_ = lightDirty_ = false;
    lightUploaded_ = 0;
    if (markersDirty_) {
        UploadMarkers();
    }
    if (overlayDirty_) {
        renderer_.UploadOverlay(rangeLines_);
        overlayDirty_ = false;
    }
    if (stateDirty_) {
        if (sectorState_.empty()) {
            sectorState_.assign(1, 0);
        }
        renderer_.UploadSectorState(sectorState_);
        stateDirty_ = false;
    }
}

void LevelView::UploadMarkers() {
    std::vector<MarkerVertex> shown;
    shown.reserve(markers_.size());
    for (const MarkerVertex& marker : markers_) {
        if (!hiddenLayers_.contains(marker.layer)) {
            shown.push_back(marker);
            if (marker.light == previewLight_) {
                shown.back().position[0] = previewPosition_.x();
                shown.back().position[1] = previewPosition_.y();
                shown.back().position[2] = previewPosition_.z();
            }
        }
    }
    renderer_.UploadMarkers(shown);
    markersDirty_ = false;
}

DrawState LevelView::CurrentState() const {
    const float aspect = static_cast<float>(width()) / static_cast<float>(std::max(height(), 1));
    DrawState state;
    state.viewProjection = camera_.Projection(aspect) * camera_.View();
    state.eye = camera_.Eye();
    state.shade = shade_;
    state.wireframe = wireframe_;
    state.anySelected = anySelected_;
    state.markersShown = markersShown_;
    state.markerSize = kMarkerLargest * static_cast<float>(devicePixelRatioF());
    const double halfField = OrbitCamera::kFieldOfViewDegrees * std::numbers::pi / 360.0;
    state.pixelsPerUnit = static_cast<float>(PixelSize().height() / (2.0 * std::tan(halfField)));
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
    if (!drawInSteps_ || renderer_.FrameParts(state) <= partsAtOnce_) {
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
        lightUploaded_ = 0;
    }
    drawingFrame_->bind();
    renderer_.Viewport(pixels.width(), pixels.height());
    if (stepDone_ == 0 && !stepCleared_ && lightDirty_ && !meshDirty_) {
        // Changed light goes up a slice per step (a level's vertices may be tens of
        // megabytes); a new frame starts again from the first slice.
        const std::size_t total = mesh_.opaque.size() + mesh_.translucent.size();
        if (renderer_.UploadSurfaceSlice(mesh_, lightUploaded_, uploadPerStep_)) {
            lightUploaded_ += uploadPerStep_;
            renderer_.Finish();
            if (lightUploaded_ < total) {
                drawingFrame_->release();
                doneCurrent();
                return;
            }
            lightDirty_ = false;
        }
        lightUploaded_ = 0;
    }
    if (stepDone_ == 0 && !stepCleared_) {
        // The first step only takes the other changes in and clears; drawing starts with the
        // next one.
        UploadChanges();
        renderer_.Clear();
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
    renderer_.Finish();
    // About a few tens of milliseconds a step, whatever the machine.
    const double ms = std::max<double>(1.0, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    stepBatch_ = std::clamp<std::uint64_t>(
        static_cast<std::uint64_t>(static_cast<double>(end - stepDone_) * kStepMs / ms), 1000,
        1000000);
    stepDone_ = end;
    drawingFrame_->release();
    doneCurrent();
    if (stepDone_ >= total) {
        std::swap(drawingFrame_, shownFrame_);
        completeVersion_ = stepVersion_;
        stepTimer_.stop();
        update();
        Presented(completeVersion_);
    }
}

// --- input ------------------------------------------------------------------------------

Ray3 LevelView::RayAt(const QPointF& point) const {
    return camera_.RayThrough(static_cast<float>(point.x()), static_cast<float>(point.y()), width(),
                              height());
}

std::vector<int> LevelView::MarkersAt(const QPointF& point) const {
    const DrawState state = CurrentState();
    const float ratio = static_cast<float>(devicePixelRatioF());
    const Ray3 ray = RayAt(point);
    const auto wall = PickSurface(mesh_, ray, [this](int sector) { return SectorShown(sector); });
    std::vector<std::pair<float, int>> found; // distance along the ray, light
    for (const MarkerVertex& marker : markers_) {
        const bool selected = (marker.flags & MarkerFlag::Selected) != 0;
        if (hiddenLayers_.contains(marker.layer) || (!markersShown_ && !selected)) {
            continue;
        }
        const QVector3D at =
            marker.light == previewLight_ ? previewPosition_ : ToVector(marker.position);
        const QVector4D clip = state.viewProjection * QVector4D(at, 1.0f);
        if (clip.w() <= 1e-4f) {
            continue;
        }
        const QPointF onScreen((clip.x() / clip.w() + 1.0) * 0.5 * width(),
                               (1.0 - clip.y() / clip.w()) * 0.5 * height());
        const float radius = 0.5f * MarkerPixelSize(state, clip.w(), selected) / ratio + 1.0f;
        const QPointF off = onScreen - point;
        if (off.x() * off.x() + off.y() * off.y() > double(radius * radius)) {
            continue;
        }
        const float along = QVector3D::dotProduct(at - ray.origin, ray.direction);
        if (!selected && wall && wall->distance < along * (1.0f - 1e-3f)) {
            continue; // behind a wall: not drawn, so not chosen
        }
        found.emplace_back(along, marker.light);
    }
    std::sort(found.begin(), found.end());
    std::vector<int> lights;
    for (const auto& [along, light] : found) {
        lights.push_back(light);
    }
    return lights;
}

void LevelView::ClickLight(const std::vector<int>& under) {
    // A second click where markers overlap chooses the next of them.
    int chosen = under.front();
    for (std::size_t i = 0; i < under.size(); ++i) {
        const int light = under[i];
        const bool selected = std::any_of(markers_.begin(), markers_.end(), [&](const auto& m) {
            return m.light == light && (m.flags & MarkerFlag::Selected) != 0;
        });
        if (selected) {
            chosen = under[(i + 1) % under.size()];
            break;
        }
    }
    emit lightClicked(chosen);
}

void LevelView::DragLight(const QPointF& point, bool done) {
    const Ray3 ray = RayAt(point);
    QVector3D moved;
    if (dragVertical_) {
        if (const auto height = HeightUnderCursor(ray, dragLightAt_)) {
            moved = QVector3D(0, 0, *height - dragFrom_.z());
        }
    } else if (const auto hit = HitHorizontalPlane(ray, dragLightAt_.z())) {
        moved = QVector3D(hit->x() - dragFrom_.x(), hit->y() - dragFrom_.y(), 0);
    }
    emit lightDragged(dragLight_, moved, dragVertical_, done);
}

void LevelView::mousePressEvent(QMouseEvent* event) {
    pressPos_ = lastPos_ = event->position().toPoint();
    dragged_ = false;
    dragButton_ = event->button();
    dragLight_ = -1;
    pressMarkers_.clear();
    pressModifiers_ = event->modifiers();
    const bool plain = (pressModifiers_ & (Qt::ShiftModifier | Qt::ControlModifier)) == 0;
    if (lightEditing_ && event->button() == Qt::LeftButton && plain) {
        pressMarkers_ = MarkersAt(event->position());
    }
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
    if (dragLight_ < 0 && !pressMarkers_.empty() && dragButton_ == Qt::LeftButton) {
        // The drag takes the selected light when it is under the press, else the nearest.
        dragLight_ = pressMarkers_.front();
        bool selected = false;
        for (int light : pressMarkers_) {
            for (const MarkerVertex& m : markers_) {
                if (m.light == light && (m.flags & MarkerFlag::Selected) != 0) {
                    dragLight_ = light;
                    selected = true;
                }
            }
        }
        if (!selected) {
            emit lightClicked(dragLight_);
        }
        for (const MarkerVertex& m : markers_) {
            if (m.light == dragLight_) {
                dragLightAt_ = ToVector(m.position);
            }
        }
        dragVertical_ = ((pressModifiers_ | event->modifiers()) & Qt::AltModifier) != 0;
        const Ray3 ray = RayAt(pressPos_);
        const auto height = HeightUnderCursor(ray, dragLightAt_);
        const auto hit = HitHorizontalPlane(ray, dragLightAt_.z());
        dragFrom_ = dragVertical_ ? QVector3D(0, 0, height.value_or(dragLightAt_.z()))
                                  : hit.value_or(dragLightAt_);
    }
    if (dragLight_ >= 0) {
        DragLight(event->position(), false);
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

void LevelView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        !dragged_ && event->button() == Qt::LeftButton && dragButton_ == Qt::LeftButton;
    dragButton_ = Qt::NoButton;
    if (dragLight_ >= 0) {
        DragLight(event->position(), true);
        dragLight_ = -1;
        return;
    }
    if (!click) {
        return;
    }
    if (lightEditing_ && !pressMarkers_.empty()) {
        ClickLight(pressMarkers_);
        return;
    }
    const QPointF pos = event->position();
    const Ray3 ray = RayAt(pos);
    const auto hit = PickSurface(mesh_, ray, [this](int sector) { return SectorShown(sector); });
    const bool toggle = (event->modifiers() & Qt::ControlModifier) != 0;
    if (toggle && addLightTool_) {
        if (hit && lightEditing_) {
            const PickPolygon* polygon = nullptr;
            for (const PickPolygon& p : mesh_.polygons) {
                if (p.sector == hit->sector && p.surface == hit->surface) {
                    polygon = &p;
                    break;
                }
            }
            if (polygon != nullptr) {
                emit addLightRequested(
                    hit->sector, ray.origin + ray.direction * hit->distance,
                    QVector3D(polygon->normal[0], polygon->normal[1], polygon->normal[2]));
            }
        }
        return;
    }
    if (!pickingEnabled_) {
        return;
    }
    if (hit) {
        emit sectorClicked(hit->sector, toggle);
    } else if (!toggle) {
        emit emptyClicked();
    }
}

void LevelView::wheelEvent(QWheelEvent* event) {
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
    case Qt::Key_Delete:
        if (lightEditing_) {
            emit deleteRequested();
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (!lightEditing_) {
            return;
        }
        // Away from the eye, and to the right, along the level axes nearest to the view's.
        const QVector3D ahead = NearestHorizontalAxis(camera_.Forward());
        const QVector3D right = NearestHorizontalAxis(camera_.Right());
        const QVector3D up(0, 0, 1);
        const int key = event->key();
        emit nudgeRequested(key == Qt::Key_Up       ? ahead
                            : key == Qt::Key_Down   ? -ahead
                            : key == Qt::Key_Right  ? right
                            : key == Qt::Key_Left   ? -right
                            : key == Qt::Key_PageUp ? up
                                                    : -up);
        return;
    }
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
    Changed();
}

} // namespace editor
