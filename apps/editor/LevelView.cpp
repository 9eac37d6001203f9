/*
 * Turns setter calls and user input into changes of the shown content and the camera, and into
 * signals that ask the owner to act on the level. Setters store their data in content_ and tell
 * drawing_ which part changed; the camera and modes reach it through CurrentState. A mouse gesture
 * starts with a press, which records the markers under the cursor; moves then make it a light drag
 * or a camera move, and the release ends the drag or acts as a click. Edits of lights are only
 * signalled, never made here.
 */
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

// Compared with the sum of the horizontal and vertical distance: 3 + 1 pixels is still a click, 3
// + 2 is a drag.
constexpr int kClickSlopPixels = 4;
constexpr float kMarkerLargest = 22.0f; // pixels

QVector3D ToVector(const float v[3]) {
    return {v[0], v[1], v[2]};
}

} // namespace

LevelView::LevelView(QWidget* parent)
    : QOpenGLWidget(parent), drawing_(*this, content_, [this] { return CurrentState(); }) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 240);
    // About 60 steps a second. The interval sets only how smooth the flight is: FlyStep measures
    // the time that really passed.
    flyTimer_.setInterval(16);
    connect(&flyTimer_, &QTimer::timeout, this, &LevelView::FlyStep);
    connect(&drawing_, &ViewDrawing::lightPresented, this, &LevelView::lightPresented);
}

LevelView::~LevelView() {
    if (!drawing_.Ready()) {
        return;
    }
    // OpenGL objects can be freed only while their context is current, and the base class destroys
    // that context after this body, so the release cannot wait for drawing_'s own destructor.
    makeCurrent();
    drawing_.Release();
    doneCurrent();
}

void LevelView::Changed(unsigned what) {
    drawing_.Changed(what);
}

void LevelView::SetMesh(ViewMesh mesh) {
    content_.mesh = std::move(mesh);
    Changed(ViewDrawing::Mesh);
}

void LevelView::ShowLight(const std::vector<HostVertexLight>& lights) {
    // When this returns false, no frame is asked for and no lightPresented is awaited.
    if (ApplyVertexLight(content_.mesh, lights)) {
        Changed(ViewDrawing::Light);
        drawing_.AwaitLight();
    }
}

void LevelView::SetMarkers(std::vector<MarkerVertex> markers) {
    content_.markers = std::move(markers);
    content_.previewLight = -1;
    Changed(ViewDrawing::Markers);
}

void LevelView::SetMarkersShown(bool shown) {
    content_.markersShown = shown;
    Changed();
}

void LevelView::SetRangeSphere(const QVector3D& center, float radius) {
    content_.rangeLines = RangeSphereLines(center, radius);
    Changed(ViewDrawing::Overlay);
}

void LevelView::PreviewLight(int light, const QVector3D& position) {
    unsigned changed = ViewDrawing::Markers;
    // The range sphere goes with the light.
    for (const MarkerVertex& marker : content_.markers) {
        if (marker.light == light && !content_.rangeLines.empty()) {
            // The sphere already carries the earlier previews of this drag, so it is shifted from
            // the last preview, not from the marker. With the marker at x = 10 and previews at 12
            // and then 15, the shifts are 2 and 3, together the 5 it should have moved.
            const QVector3D from = content_.previewLight == light ? content_.previewPosition
                                                                  : ToVector(marker.position);
            const QVector3D by = position - from;
            std::vector<float>& lines = content_.rangeLines;
            for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
                lines[i] += by.x();
                lines[i + 1] += by.y();
                lines[i + 2] += by.z();
            }
            changed |= ViewDrawing::Overlay;
        }
    }
    // Stored only after the loop, which needs the previous preview as its starting point.
    content_.previewLight = light;
    content_.previewPosition = position;
    Changed(changed);
}

void LevelView::SetSectorState(std::vector<bool> hidden, std::vector<bool> selected) {
    const std::size_t n = std::max(hidden.size(), selected.size());
    // Keeps at least one entry, so the table is never empty even when both lists are. A shorter
    // list counts as false past its end: hidden {true} with selected {false, true} gives Hidden
    // for sector 0 and Selected for sector 1.
    content_.sectorState.assign(std::max<std::size_t>(n, 1), 0);
    content_.anySelected = false;
    for (std::size_t i = 0; i < n; ++i) {
        const bool h = i < hidden.size() && hidden[i];
        const bool s = i < selected.size() && selected[i];
        content_.anySelected = content_.anySelected || s;
        content_.sectorState[i] =
            static_cast<std::uint8_t>((h ? SectorBit::Hidden : 0) | (s ? SectorBit::Selected : 0));
    }
    Changed(ViewDrawing::SectorState);
}

void LevelView::SetHiddenLayers(QSet<int> layers) {
    content_.hiddenLayers = std::move(layers);
    Changed(ViewDrawing::Markers);
}

void LevelView::SetShadeMode(ShadeMode mode) {
    shade_ = mode;
    Changed();
}

void LevelView::SetWireframe(bool on) {
    wireframe_ = on;
    Changed();
}

void LevelView::FrameAll() {
    // A mesh without bounds leaves the camera where it is.
    if (content_.mesh.hasBounds) {
        camera_.Frame({ToVector(content_.mesh.lo), ToVector(content_.mesh.hi)});
    }
    Changed();
}

void LevelView::FrameSectors(const std::vector<int>& sectors) {
    bool any = false;
    QVector3D lo;
    QVector3D hi;
    const ViewMesh& mesh = content_.mesh;
    for (const PickPolygon& polygon : mesh.polygons) {
        if (std::find(sectors.begin(), sectors.end(), polygon.sector) == sectors.end()) {
            continue;
        }
        for (std::uint32_t k = 0; k < polygon.count; ++k) {
            // Corners are packed as three floats each, and `first` counts corners, not floats:
            // first = 4 and k = 1 start at float 15.
            const float* c = &mesh.corners[(std::size_t{polygon.first} + k) * 3];
            const QVector3D p(c[0], c[1], c[2]);
            // The box starts from the first corner found. Starting from the zero vectors would
            // stretch it to the level's origin.
            lo = any ? QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()),
                                 std::min(lo.z(), p.z()))
                     : p;
            hi = any ? QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()),
                                 std::max(hi.z(), p.z()))
                     : p;
            any = true;
        }
    }
    // Nothing is found when the list is empty or none of its sectors has a polygon in the mesh;
    // the whole level is framed then.
    if (any) {
        camera_.Frame({lo, hi});
        Changed();
    } else {
        FrameAll();
    }
}

QPointF LevelView::Project(const QVector3D& point) const {
    const float aspect = static_cast<float>(width()) / static_cast<float>(std::max(height(), 1));
    // The mapping divides by w, giving -1 to 1 across the view, with y upwards while window y runs
    // downwards, hence the flip. In a view 800 wide, x = 0 lands at 400. The result has meaning
    // only for points in front of the eye.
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
    drawing_.Initialize();
}

// Nothing to update: CurrentState reads the window size anew on each call.
void LevelView::resizeGL(int, int) {}

void LevelView::paintGL() {
    drawing_.Paint();
}

DrawState LevelView::CurrentState() const {
    const float aspect = static_cast<float>(width()) / static_cast<float>(std::max(height(), 1));
    DrawState state;
    state.viewProjection = camera_.Projection(aspect) * camera_.View();
    state.eye = camera_.Eye();
    state.shade = shade_;
    state.wireframe = wireframe_;
    state.anySelected = content_.anySelected;
    state.markersShown = content_.markersShown;
    state.markerSize = kMarkerLargest * static_cast<float>(devicePixelRatioF());
    // Dividing by 360 instead of 180 converts degrees to radians and halves the angle at once. If
    // the field were 60 degrees in a view 1080 device pixels high, one unit at distance 1 would
    // cover 1080 / (2 * tan 30°), about 935 pixels.
    const double halfField = OrbitCamera::kFieldOfViewDegrees * std::numbers::pi / 360.0;
    const int pixelHeight = (size() * devicePixelRatioF()).height();
    state.pixelsPerUnit = static_cast<float>(pixelHeight / (2.0 * std::tan(halfField)));
    return state;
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
    const auto wall = PickSurface(content_.mesh, ray,
                                  [this](int sector) { return content_.SectorShown(sector); });
    std::vector<std::pair<float, int>> found; // distance along the ray, light
    for (const MarkerVertex& marker : content_.markers) {
        const bool selected = (marker.flags & MarkerFlag::Selected) != 0;
        if (content_.hiddenLayers.contains(marker.layer) || (!content_.markersShown && !selected)) {
            continue;
        }
        const QVector3D at = content_.MarkerPosition(marker);
        const QVector4D clip = state.viewProjection * QVector4D(at, 1.0f);
        // At or behind the eye: the division by w below would blow up or mirror the point onto the
        // screen.
        if (clip.w() <= 1e-4f) {
            continue;
        }
        const QPointF onScreen((clip.x() / clip.w() + 1.0) * 0.5 * width(),
                               (1.0 - clip.y() / clip.w()) * 0.5 * height());
        // The marker size is in device pixels while the cursor is in window units, so half of it
        // is divided by the ratio, with one unit of leeway added. A size of 44 at ratio 2 gives
        // 0.5 * 44 / 2 + 1 = 12.
        const float radius = 0.5f * MarkerPixelSize(state, clip.w(), selected) / ratio + 1.0f;
        const QPointF off = onScreen - point;
        if (off.x() * off.x() + off.y() * off.y() > double(radius * radius)) {
            continue;
        }
        const float along = QVector3D::dotProduct(at - ray.origin, ray.direction);
        // The small tolerance keeps a light lying on a surface selectable despite rounding: at
        // 1000 along the ray, only a wall nearer than 999 hides it. A selected light is not hidden
        // by walls.
        if (!selected && wall && wall->distance < along * (1.0f - 1e-3f)) {
            continue; // behind a wall: not drawn, so not chosen
        }
        found.emplace_back(along, marker.light);
    }
    // Sorts by distance, and by light number where distances are equal, so that repeated clicks
    // see a stable order.
    std::sort(found.begin(), found.end());
    std::vector<int> lights;
    for (const auto& [along, light] : found) {
        lights.push_back(light);
    }
    return lights;
}

bool LevelView::IsSelected(int light) const {
    return std::any_of(content_.markers.begin(), content_.markers.end(), [&](const auto& m) {
        return m.light == light && (m.flags & MarkerFlag::Selected) != 0;
    });
}

// `under` must not be empty. With {3, 7, 9} and 7 selected, 9 is chosen; with 9 selected the
// choice wraps round to 3; with none selected it is 3, the nearest.
void LevelView::ClickLight(const std::vector<int>& under) {
    // A second click where markers overlap chooses the next of them.
    int chosen = under.front();
    for (std::size_t i = 0; i < under.size(); ++i) {
        const int light = under[i];
        if (IsSelected(light)) {
            chosen = under[(i + 1) % under.size()];
            break;
        }
    }
    emit lightClicked(chosen);
}

// Reports the whole move since the press, not the step since the last event: pressed over x = 2
// and now over x = 5, it is 3 each time until the cursor moves on. When the ray meets nothing
// usable, the move reported is zero.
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
    // Shift and Ctrl presses belong to panning, toggling and adding lights, so they record no
    // markers. Alt is let through because it makes a light's drag vertical.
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
    // Once set, this lasts until the next press: bringing the cursor back to the start does not
    // turn a drag into a click.
    if ((pos - pressPos_).manhattanLength() > kClickSlopPixels) {
        dragged_ = true;
    }
    if (!dragged_ || dragButton_ == Qt::NoButton) {
        return;
    }
    // Runs once per drag, as dragLight_ is set from here on. The light's position and the drag's
    // direction are thereby fixed for the whole drag, whatever markers are set or keys pressed
    // meanwhile.
    if (dragLight_ < 0 && !pressMarkers_.empty() && dragButton_ == Qt::LeftButton) {
        // The drag takes the selected light when it is under the press, else the nearest.
        dragLight_ = pressMarkers_.front();
        bool selected = false;
        for (int light : pressMarkers_) {
            if (IsSelected(light)) {
                dragLight_ = light;
                selected = true;
            }
        }
        if (!selected) {
            emit lightClicked(dragLight_);
        }
        for (const MarkerVertex& m : content_.markers) {
            if (m.light == dragLight_) {
                dragLightAt_ = ToVector(m.position);
            }
        }
        dragVertical_ = ((pressModifiers_ | event->modifiers()) & Qt::AltModifier) != 0;
        // The ray goes through the press, not the current position, so the few pixels spent on
        // telling a drag from a click still count in the move. If it meets nothing, the light's
        // own position is the start.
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
    // Shift is read from the current event, so pressing or letting go of it switches between
    // panning and orbiting in mid-drag.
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
    // Has to be worked out before dragButton_ is reset below.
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
    const auto hit = PickSurface(content_.mesh, ray,
                                 [this](int sector) { return content_.SectorShown(sector); });
    const bool toggle = (event->modifiers() & Qt::ControlModifier) != 0;
    // With the tool on, a Ctrl click ends here even when it adds nothing, so it never toggles a
    // sector too.
    if (toggle && addLightTool_) {
        if (hit && lightEditing_) {
            const PickPolygon* polygon = nullptr;
            for (const PickPolygon& p : content_.mesh.polygons) {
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
    // A usual wheel notch is 120 units, making one zoom step; a finer wheel sending 30 zooms by a
    // quarter step.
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
        // Auto-repeat is ignored because the timer does the moving while a key is held. A second
        // key joins the running flight without restarting the clock, which would lose the time
        // since the last step.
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
    // Without focus the key releases never arrive here, and the camera would fly on with keys
    // counted as held.
    flyKeys_.clear();
    flyTimer_.stop();
    QOpenGLWidget::focusOutEvent(event);
}

void LevelView::FlyStep() {
    const float seconds = static_cast<float>(flyClock_.restart()) / 1000.0f;
    // The time is capped so that a stalled event loop causes no leap: after 2 seconds without a
    // step, the camera moves as far as in 0.25.
    const float step = camera_.FlySpeed() * std::min(seconds, 0.25f);
    // Opposite keys cancel out: W alone gives 1, S alone -1, both together 0.
    const auto axis = [this](int plus, int minus) {
        return (flyKeys_.contains(plus) ? 1.0f : 0.0f) - (flyKeys_.contains(minus) ? 1.0f : 0.0f);
    };
    camera_.Fly(axis(Qt::Key_W, Qt::Key_S) * step, axis(Qt::Key_D, Qt::Key_A) * step,
                axis(Qt::Key_E, Qt::Key_Q) * step);
    Changed();
}

} // namespace editor
