#pragma once
// The 3D view of the level: the camera, mouse and keys, picking and dragging lights, and what is
// shown (the mesh, the markers, which sectors are hidden or selected: ViewContent.h). Drawing is
// its drawing's (ViewDrawing.h): buffers are filled when what is shown changes, never per frame,
// and the view repaints only when the window system asks or what it shows has changed.

#include "apps/editor/OrbitCamera.h"
#include "apps/editor/ViewContent.h"
#include "apps/editor/ViewDrawing.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPoint>
#include <QSet>
#include <QTimer>
#include <cstdint>
#include <vector>

namespace editor {

class LevelView : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit LevelView(QWidget* parent = nullptr);
    ~LevelView() override;

    void SetMesh(ViewMesh mesh);
    // Shows light that the level does not hold yet (a bake's light so far) on its vertices.
    void ShowLight(const std::vector<HostVertexLight>& lights);
    void SetMarkers(std::vector<MarkerVertex> markers);
    // Per sector: hidden (its layer is not shown) and selected.
    void SetSectorState(std::vector<bool> hidden, std::vector<bool> selected);
    void SetHiddenLayers(QSet<int> layers);
    // Markers can be hidden altogether; the selected light's is drawn all the same.
    void SetMarkersShown(bool shown);
    bool MarkersShown() const { return content_.markersShown; }
    // The selected light's reach, drawn as a wire sphere about it; none when `radius` <= 0.
    void SetRangeSphere(const QVector3D& center, float radius);
    // Shows a light's marker (and range) at another place while it is dragged; the level is
    // not touched. SetMarkers ends it.
    void PreviewLight(int light, const QVector3D& position);

    void SetShadeMode(ShadeMode mode);
    void SetWireframe(bool on);
    bool Wireframe() const { return wireframe_; }
    // While a command runs, a frame too large to draw at once is drawn a few parts per turn of
    // the event loop into a frame of its own and shown when whole, so that the window never
    // waits long for the view; the last whole frame stays on screen meanwhile.
    void SetDrawInSteps(bool on) { drawing_.SetDrawInSteps(on); }
    // How large a frame is drawn at once while drawing in steps (in parts) and how many surface
    // vertices of changed light go up per step; for tests of small levels.
    void SetStepSizes(std::uint64_t partsAtOnce, std::size_t uploadPerStep) {
        drawing_.SetStepSizes(partsAtOnce, uploadPerStep);
    }
    // Clicks select sectors only while this is true (not during a command).
    void SetPickingEnabled(bool on) { pickingEnabled_ = on; }
    // Clicks on markers, drags and nudges of lights, and adding lights: also during a bake
    // that follows light edits.
    void SetLightEditingEnabled(bool on) { lightEditing_ = on; }
    // With the Add Light tool, Ctrl + click on a surface asks for a light there.
    void SetAddLightTool(bool on) { addLightTool_ = on; }

    // The lights whose markers lie under a window point, nearest first: what a click there
    // chooses from. Markers hidden by a wall do not count, nor hidden markers but the selected.
    std::vector<int> MarkersAt(const QPointF& point) const;

    // Frames the whole level, or the given sectors when some are given and drawn.
    void FrameAll();
    void FrameSectors(const std::vector<int>& sectors);

    // The OpenGL version and renderer the view draws with; empty before it first draws.
    const QString& OpenGlDriver() const { return driver_; }
    OrbitCamera& Camera() { return camera_; }
    const ViewMesh& Mesh() const { return content_.mesh; }
    // Frames drawn so far, for tests and benchmarks.
    std::uint64_t FrameCount() const { return drawing_.FrameCount(); }
    // The window position of a point of the level, for tests: where a click lands on it.
    QPointF Project(const QVector3D& point) const;

signals:
    // A click (not a drag) on a surface: its sector, and whether Ctrl was held.
    void sectorClicked(int sector, bool toggle);
    // A click on empty space without Ctrl.
    void emptyClicked();
    // A frame showing the light last given to ShowLight has been drawn.
    void lightPresented();
    // F was pressed: frame the selection, or the level when nothing is selected.
    void frameRequested();
    // A click on a light's marker.
    void lightClicked(int light);
    // A drag of a light's marker: how far the point under the cursor moved since the press, in
    // the horizontal plane through the light or (`vertical`) straight up; `done` on release.
    void lightDragged(int light, const QVector3D& moved, bool vertical, bool done);
    // An arrow key (along the level axis nearest to the view's) or Page Up / Page Down (z).
    void nudgeRequested(const QVector3D& axis);
    // The Delete key in the view (the menu's shortcut may not reach it before the window is
    // active).
    void deleteRequested();
    // Ctrl + click on a surface with the Add Light tool: the point hit and the surface's normal,
    // which points into the sector.
    void addLightRequested(int sector, const QVector3D& point, const QVector3D& normal);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void FlyStep();
    // What is shown changed (ViewDrawing::Change): a new frame is due.
    void Changed(unsigned what = ViewDrawing::Nothing);
    DrawState CurrentState() const;
    Ray3 RayAt(const QPointF& point) const;
    void DragLight(const QPointF& point, bool done);
    void ClickLight(const std::vector<int>& under);
    // Whether the light's marker shows it selected.
    bool IsSelected(int light) const;

    ViewContent content_;
    ShadeMode shade_ = ShadeMode::Lit;
    bool wireframe_ = true;
    bool pickingEnabled_ = true;
    bool lightEditing_ = true;
    bool addLightTool_ = false;

    // A light's drag: the light, the point under the cursor at the press, and which way.
    std::vector<int> pressMarkers_;
    Qt::KeyboardModifiers pressModifiers_;
    int dragLight_ = -1;
    bool dragVertical_ = false;
    QVector3D dragFrom_;
    QVector3D dragLightAt_;
    OrbitCamera camera_;

    // Mouse and keys.
    QPoint pressPos_;
    QPoint lastPos_;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    bool dragged_ = false;
    QSet<int> flyKeys_;
    QTimer flyTimer_;
    QElapsedTimer flyClock_;

    QString driver_;
    ViewDrawing drawing_; // after the content it draws
};

} // namespace editor
