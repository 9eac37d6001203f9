#pragma once
// The editor's own tools for lights, between the view and the document: a marker's drag (shown
// while it moves, one undo step when it is let go), nudges by one grid step, the optional grid
// snap, adding a light in front of a surface, duplicating and deleting. Every change it makes
// goes through the command runner's gate (`Apply`), which runs it now or once a running bake has
// stopped.

#include "apps/editor/EditorDocument.h"

#include <QObject>
#include <QVector3D>
#include <functional>

namespace editor {

class LevelView;

class LightTools : public QObject {
    Q_OBJECT

public:
    using Apply = std::function<void(std::function<void()> change)>;
    // `lightTemplate` gives the colour, intensity and range of an added light.
    LightTools(EditorDocument& document, LevelView& view, std::function<RefLight()> lightTemplate,
               Apply apply, QObject* parent = nullptr);

    void SetSnap(bool on) { snap_ = on; }
    bool Snap() const { return snap_; }
    void SetGridSize(double size) { grid_ = size; }
    double GridSize() const { return grid_; }

    void DuplicateSelected();
    void DeleteSelected();
    // A point light a short way in front of the surface hit at `point`, inside `sector`.
    void AddLightAt(int sector, const QVector3D& point, const QVector3D& normal);

private:
    void Drag(int light, const QVector3D& moved, bool vertical, bool done);
    void Nudge(const QVector3D& axis);
    Vec3d Snapped(Vec3d position, const QVector3D& axes) const;

    EditorDocument& document_;
    LevelView& view_;
    std::function<RefLight()> template_;
    Apply apply_;
    bool snap_ = false;
    double grid_ = 0.5;
};

} // namespace editor
