/*
 * Turns the view's signals and the light commands into changes of the document. Each change is
 * handed to apply_ as a closure that may run later, so closures capture indices and values, never
 * references into the level. Drag and Nudge check the index again when the closure runs, because
 * the list may have become shorter by then. While a drag is under way only the view's marker
 * moves; the document changes after the final call.
 */
#include "apps/editor/LightTools.h"

#include "apps/editor/LevelView.h"
#include "apps/editor/LightDrag.h"

#include <cmath>

namespace editor {
namespace {

constexpr double kAddDistance = 0.5; // how far in front of the surface a new light goes

QVector3D ToView(const Vec3d& p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

} // namespace

LightTools::LightTools(EditorDocument& document, LevelView& view,
                       std::function<RefLight()> lightTemplate, Apply apply, QObject* parent)
    : QObject(parent), document_(document), view_(view), template_(std::move(lightTemplate)),
      apply_(std::move(apply)) {
    connect(&view_, &LevelView::lightDragged, this, &LightTools::Drag);
    connect(&view_, &LevelView::nudgeRequested, this, &LightTools::Nudge);
    connect(&view_, &LevelView::addLightRequested, this, &LightTools::AddLightAt);
}

// axes is used only as a mask of non-zero components. With a grid of 0.5 and axes (1, 0, 0), the
// position (1.3, 2.1, 0.7) becomes (1.5, 2.1, 0.7). The test of grid_ also keeps SnapToGrid from
// dividing by zero.
Vec3d LightTools::Snapped(Vec3d position, const QVector3D& axes) const {
    if (!snap_ || grid_ <= 0.0) {
        return position;
    }
    // Only the axes that moved: a light off the grid keeps its other coordinates.
    if (axes.x() != 0.0f) {
        position.x = SnapToGrid(position.x, grid_);
    }
    if (axes.y() != 0.0f) {
        position.y = SnapToGrid(position.y, grid_);
    }
    if (axes.z() != 0.0f) {
        position.z = SnapToGrid(position.z, grid_);
    }
    return position;
}

// moved must be the whole displacement since the drag began, not the step since the last call: it
// is added to the document's position, which previews leave alone.
void LightTools::Drag(int light, const QVector3D& moved, bool vertical, bool done) {
    const auto& lights = document_.Level().lights;
    if (light < 0 || static_cast<std::size_t>(light) >= lights.size()) {
        return;
    }
    RefLight changed = lights[static_cast<std::size_t>(light)];
    const Vec3d from = changed.position;
    changed.position = Snapped({from.x + moved.x(), from.y + moved.y(), from.z + moved.z()},
                               vertical ? QVector3D(0, 0, 1) : QVector3D(1, 1, 0));
    if (!done) {
        view_.PreviewLight(light, ToView(changed.position));
        return;
    }
    if (changed.position.x == from.x && changed.position.y == from.y &&
        changed.position.z == from.z) {
        // Earlier previews may have left the marker elsewhere, and no document change will follow
        // to put it back.
        view_.PreviewLight(light, ToView(from));
        return;
    }
    // Carries only the new position. The rest of the light is read again when the closure runs, so
    // an edit to another field made in between survives.
    apply_([this, light, to = changed.position] {
        if (light >= static_cast<int>(document_.Level().lights.size())) {
            return;
        }
        RefLight placed = document_.Level().lights[static_cast<std::size_t>(light)];
        placed.position = to;
        document_.ChangeLight(light, placed, tr("Move Light %1").arg(light));
    });
}

void LightTools::Nudge(const QVector3D& axis) {
    const int light = document_.SelectedLight();
    if (light < 0) {
        return;
    }
    apply_([this, light, axis] {
        // Read when it runs: an earlier change may have been waiting for a bake to stop.
        if (light >= static_cast<int>(document_.Level().lights.size())) {
            return;
        }
        RefLight changed = document_.Level().lights[static_cast<std::size_t>(light)];
        const Vec3d p = changed.position;
        // The step is added before snapping: with a grid of 0.5, x = 1.3 nudged along +x becomes
        // 1.8 and snaps to 2.0. With snapping off it stays at 1.8.
        changed.position =
            Snapped({p.x + axis.x() * grid_, p.y + axis.y() * grid_, p.z + axis.z() * grid_}, axis);
        document_.ChangeLight(light, changed, tr("Move Light %1").arg(light));
    });
}

void LightTools::AddLightAt(int sector, const QVector3D& point, const QVector3D& normal) {
    RefLight light = template_();
    // Whatever the template carries, the new light starts as a plain point light, on layer 0
    // unless the sector is known.
    light.flags = 0;
    light.layer = 0;
    if (const auto& sectors = document_.Level().sectors;
        sector >= 0 && static_cast<std::size_t>(sector) < sectors.size()) {
        light.layer = sectors[static_cast<std::size_t>(sector)].layer;
    }
    // In front of the surface and inside its sector: closer in a small room.
    double distance = kAddDistance;
    Vec3d at{point.x(), point.y(), point.z()};
    // Tries 0.5, 0.25, 0.125 and so on, down to about 0.00024 at the twelfth try. If no candidate
    // falls in the sector, the light goes on the surface point itself.
    for (int tries = 0; tries < 12; ++tries, distance *= 0.5) {
        const Vec3d candidate{point.x() + normal.x() * distance, point.y() + normal.y() * distance,
                              point.z() + normal.z() * distance};
        if (document_.Host().FindSectorAtPoint(candidate.x, candidate.y, candidate.z) == sector) {
            at = candidate;
            break;
        }
    }
    light.position = at;
    apply_([this, light] { document_.AddLight(light); });
}

void LightTools::DuplicateSelected() {
    // The index is taken now, so the copy is made of the light selected at the time of the command
    // even if the selection moves before the closure runs.
    const int light = document_.SelectedLight();
    if (light >= 0) {
        apply_([this, light] { document_.DuplicateLight(light); });
    }
}

void LightTools::DeleteSelected() {
    const int light = document_.SelectedLight();
    if (light >= 0) {
        apply_([this, light] { document_.DeleteLight(light); });
    }
}

} // namespace editor
