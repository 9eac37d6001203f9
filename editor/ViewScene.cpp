/*
 * Keeps a LevelView in step with an EditorDocument. Each document signal triggers the smallest
 * refresh that covers it: level changes rebuild mesh, sector state and markers, while selection,
 * light and layer changes resend only the parts they affect. Data flows one way, from document to
 * view.
 */
#include "editor/ViewScene.h"

#include "applib/render/RenderScene.h"
#include "editor/LevelView.h"
#include "editor/ViewMesh.h"

namespace editor {

ViewScene::ViewScene(EditorDocument& document, LevelView& view, QObject* parent)
    : QObject(parent), document_(document), view_(view) {
    // The order matters: the caches are emptied before the scene is gathered from them, and
    // framing needs the bounds of the new mesh. An ordinary level change keeps both caches and
    // camera.
    connect(&document_, &EditorDocument::levelReplaced, this, [this] {
        caches_.Clear();
        Rebuild();
        view_.FrameAll();
    });
    connect(&document_, &EditorDocument::levelChanged, this, &ViewScene::Rebuild);
    connect(&document_, &EditorDocument::lightsChanged, this, &ViewScene::RefreshMarkers);
    connect(&document_, &EditorDocument::selectionChanged, this, &ViewScene::RefreshSectorState);
    connect(&document_, &EditorDocument::layersChanged, this, [this] {
        RefreshSectorState();
        RefreshMarkers();
    });
}

void ViewScene::Rebuild() {
    std::optional<RenderScene> scene = GatherRenderScene(document_.Host(), caches_);
    // Without a scene the view gets an empty mesh, so the old level does not stay visible.
    view_.SetMesh(scene ? BuildViewMesh(*scene) : ViewMesh{});
    RefreshSectorState();
    RefreshMarkers();
}

void ViewScene::RefreshSectorState() {
    const RefLevel& level = document_.Level();
    std::vector<bool> hidden(level.sectors.size(), false);
    std::vector<bool> selected(level.sectors.size(), false);
    for (std::size_t i = 0; i < level.sectors.size(); ++i) {
        hidden[i] = !document_.IsLayerShown(level.sectors[i].layer);
    }
    for (int sector : level.selection) {
        // Selection entries outside the sector list are ignored rather than written out of bounds.
        if (sector >= 0 && static_cast<std::size_t>(sector) < selected.size()) {
            selected[static_cast<std::size_t>(sector)] = true;
        }
    }
    view_.SetSectorState(std::move(hidden), std::move(selected));
}

void ViewScene::RefreshMarkers() {
    RefHost& host = document_.Host();
    // The selected item is a light only in light mode; otherwise -1 marks none.
    const int selectedLight = host.EditMode() == kHostEditMode_Lights ? host.SelectedItem() : -1;
    view_.SetMarkers(BuildLightMarkers(document_.Level(), selectedLight));
    QSet<int> hidden;
    for (std::size_t i = 0; i < document_.Level().layers.size(); ++i) {
        if (!document_.IsLayerShown(static_cast<int>(i))) {
            hidden.insert(static_cast<int>(i));
        }
    }
    view_.SetHiddenLayers(std::move(hidden));
}

} // namespace editor
