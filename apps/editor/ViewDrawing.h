#pragma once
// The 3D view's drawing: what the view shows goes up to its renderer when it changes, never per
// frame, and each frame is drawn at once or, while a command runs and the frame is too large to
// draw at once, a few parts per turn of the event loop into a frame of its own that is shown
// when whole (the last whole frame stays on screen meanwhile), so that the window never waits
// long for the view.

#include "apps/editor/ViewContent.h"
#include "apps/editor/ViewRenderer.h"

#include <QObject>
#include <QOpenGLFramebufferObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class QOpenGLWidget;

namespace editor {

class ViewDrawing : public QObject {
    Q_OBJECT

public:
    // What changed in the content, for what goes up again.
    enum Change : unsigned {
        Nothing = 0, // the camera or a setting: only a new frame is due
        Mesh = 1,
        Light = 2, // the mesh's light only
        Markers = 4,
        Overlay = 8,
        SectorState = 16,
    };

    // Draws `content` in `widget`'s OpenGL context, as `state` sees it now.
    ViewDrawing(QOpenGLWidget& widget, const ViewContent& content,
                std::function<DrawState()> state);

    // From the widget's initializeGL; false when the renderer could not start.
    bool Initialize();
    // Before the context goes, with it current.
    void Release();
    bool Ready() const { return renderer_.Ready(); }
    // From the widget's paintGL.
    void Paint();

    // What is shown changed: a new frame is due.
    void Changed(unsigned what);
    // The light just changed is light to report (lightPresented) once a frame shows it.
    void AwaitLight();

    // While drawing in steps, a frame of more parts than `partsAtOnce` is drawn in steps, and
    // changed light goes up `uploadPerStep` surface vertices at a time.
    void SetDrawInSteps(bool on);
    void SetStepSizes(std::uint64_t partsAtOnce, std::size_t uploadPerStep) {
        partsAtOnce_ = partsAtOnce;
        uploadPerStep_ = uploadPerStep;
    }
    std::uint64_t FrameCount() const { return frames_; }
    // How many parts a frame of `state` has.
    std::uint64_t FrameParts(const DrawState& state) const { return renderer_.FrameParts(state); }

signals:
    // A frame showing the light given last (AwaitLight) has been drawn.
    void lightPresented();

private:
    void UploadChanges();
    void DrawStep();
    // A step that only uploads; true when the frame's light is up.
    bool UploadLightStep();
    void Presented(std::uint64_t version);
    QSize PixelSize() const;

    QOpenGLWidget& widget_;
    const ViewContent& content_;
    std::function<DrawState()> state_;
    ViewRenderer renderer_;
    unsigned dirty_ = Mesh | Markers | Overlay | SectorState;

    // The frame being drawn and the last whole one, with the versions of what is shown that
    // they draw.
    static constexpr std::uint64_t kNoFrame = ~std::uint64_t{0};
    bool drawInSteps_ = false;
    QTimer stepTimer_;
    std::unique_ptr<QOpenGLFramebufferObject> drawingFrame_;
    std::unique_ptr<QOpenGLFramebufferObject> shownFrame_;
    std::uint64_t version_ = 0;
    std::uint64_t stepVersion_ = kNoFrame;
    std::uint64_t completeVersion_ = kNoFrame;
    std::uint64_t stepDone_ = 0;
    bool stepCleared_ = false;      // the frame being drawn has taken the changes in and is clear
    std::size_t lightUploaded_ = 0; // surface vertices of changed light uploaded in steps
    std::uint64_t partsAtOnce_;
    std::size_t uploadPerStep_;
    std::uint64_t stepBatch_ = 20000;
    std::uint64_t lightVersion_ = 0;
    bool lightPending_ = false;
    std::uint64_t frames_ = 0;
};

} // namespace editor
