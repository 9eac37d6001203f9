#include "apps/editor/ViewDrawing.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <algorithm>
#include <utility>

namespace editor {
namespace {

// Frames of more parts than this are drawn in steps while a command runs (a few milliseconds of
// software rendering on an idle core).
constexpr std::uint64_t kPartsAtOnce = 20000;
// What one step aims to take. Two steps may run before the event loop's next turn, and the
// composition of the whole window after a finished frame takes 40 to 55 ms of software
// rendering: at 20 ms a step the event loop waited up to about 100 ms during a bake of a
// 3,600-room level.
constexpr double kStepMs = 12.0;
// Surface vertices of changed light uploaded per step (about 4 MB): a large level's whole mesh
// at once would hold the event loop too long.
constexpr std::size_t kUploadPerStep = 100000;

} // namespace

ViewDrawing::ViewDrawing(QOpenGLWidget& widget, const ViewContent& content,
                         std::function<DrawState()> state)
    : widget_(widget), content_(content), state_(std::move(state)), partsAtOnce_(kPartsAtOnce),
      uploadPerStep_(kUploadPerStep) {
    stepTimer_.setInterval(0);
    connect(&stepTimer_, &QTimer::timeout, this, &ViewDrawing::DrawStep);
}

bool ViewDrawing::Initialize() {
    if (!renderer_.Initialize()) {
        return false;
    }
    dirty_ |= Mesh | Markers | Overlay | SectorState;
    return true;
}

void ViewDrawing::Release() {
    drawingFrame_.reset();
    shownFrame_.reset();
    renderer_.Release();
}

void ViewDrawing::Changed(unsigned what) {
    dirty_ |= what;
    ++version_;
    widget_.update();
}

void ViewDrawing::AwaitLight() {
    lightVersion_ = version_;
    lightPending_ = true;
}

void ViewDrawing::SetDrawInSteps(bool on) {
    drawInSteps_ = on;
    if (!on) {
        stepTimer_.stop();
        completeVersion_ = kNoFrame;
        Changed(Nothing);
    }
}

void ViewDrawing::Presented(std::uint64_t version) {
    if (lightPending_ && version >= lightVersion_) {
        lightPending_ = false;
        emit lightPresented();
    }
}

QSize ViewDrawing::PixelSize() const {
    return widget_.size() * widget_.devicePixelRatioF();
}

void ViewDrawing::UploadChanges() {
    if ((dirty_ & Mesh) != 0) {
        renderer_.UploadMesh(content_.mesh);
    } else if ((dirty_ & Light) != 0) {
        renderer_.UploadSurfaces(content_.mesh);
    }
    lightUploaded_ = 0;
    if ((dirty_ & Markers) != 0) {
        renderer_.UploadMarkers(content_.ShownMarkers());
    }
    if ((dirty_ & Overlay) != 0) {
        renderer_.UploadOverlay(content_.rangeLines);
    }
    if ((dirty_ & SectorState) != 0) {
        renderer_.UploadSectorState(content_.sectorState);
    }
    dirty_ = Nothing;
}

void ViewDrawing::Paint() {
    ++frames_;
    if (!renderer_.Ready()) {
        renderer_.Clear();
        return;
    }
    const DrawState state = state_();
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
        renderer_.Blit(shownFrame_->handle(), widget_.defaultFramebufferObject(),
                       PixelSize().width(), PixelSize().height());
    } else {
        renderer_.Clear();
    }
    if (completeVersion_ != version_ && !stepTimer_.isActive()) {
        stepDone_ = 0;
        stepCleared_ = false;
        stepTimer_.start();
    }
}

bool ViewDrawing::UploadLightStep() {
    // Changed light goes up a slice per step (a level's vertices may be tens of megabytes); a
    // new frame starts again from the first slice.
    const std::size_t total = content_.mesh.opaque.size() + content_.mesh.translucent.size();
    if (renderer_.UploadSurfaceSlice(content_.mesh, lightUploaded_, uploadPerStep_)) {
        lightUploaded_ += uploadPerStep_;
        renderer_.Finish();
        if (lightUploaded_ < total) {
            return false;
        }
        dirty_ &= ~static_cast<unsigned>(Light);
    }
    lightUploaded_ = 0;
    return true;
}

void ViewDrawing::DrawStep() {
    if (!drawInSteps_ || !renderer_.Ready()) {
        stepTimer_.stop();
        return;
    }
    widget_.makeCurrent();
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
    const bool start = stepDone_ == 0 && !stepCleared_;
    if (start && (dirty_ & Light) != 0 && (dirty_ & Mesh) == 0 && !UploadLightStep()) {
        drawingFrame_->release();
        widget_.doneCurrent();
        return;
    }
    if (start) {
        // The first step only takes the other changes in and clears; drawing starts with the
        // next one.
        UploadChanges();
        renderer_.Clear();
        renderer_.Finish();
        stepCleared_ = true;
        drawingFrame_->release();
        widget_.doneCurrent();
        return;
    }
    const DrawState state = state_();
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
    widget_.doneCurrent();
    if (stepDone_ >= total) {
        std::swap(drawingFrame_, shownFrame_);
        completeVersion_ = stepVersion_;
        stepTimer_.stop();
        widget_.update();
        Presented(completeVersion_);
    }
}

} // namespace editor
