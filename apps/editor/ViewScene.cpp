/*
 * Routes the document's change signals to refresh steps, which read the document afresh and push
 * the result into the view. A changed level goes through Rebuild, which replaces the mesh and then
 * sends sector flags and markers again; narrower signals run just the steps they affect. The steps
 * share outside_: RefreshLightPlaces fills it and RefreshMarkers reads it, so after a change to
 * the lights the first must run before the second.
 */
#include "apps/editor/ViewScene.h"

#include "applib/render/RenderScene.h"
#include "apps/editor/LevelView.h"
#include "apps/editor/ViewMesh.h"
#include "host/HostRecords.h"

namespace editor {

ViewScene::ViewScene(EditorDocument& document, LevelView& view, QObject* parent)
    : QObject(parent), document_(document), view_(view) {
    // The caches were filled from the level being replaced, so they are emptied before Rebuild
    // gathers through them. FrameAll comes last because the new mesh must be in the view first.
    connect(&document_, &EditorDocument::levelReplaced, this, [this] {
        caches_.Clear();
        Rebuild();
        view_.FrameAll();
    });
    connect(&document_, &EditorDocument::levelChanged, this, &ViewScene::Rebuild);
    connect(&document_, &EditorDocument::storedLightChanged, this, &ViewScene::RefreshStoredLight);
    connect(&document_, &EditorDocument::lightsChanged, this, [this] {
        RefreshLightPlaces();
        RefreshMarkers();
    });
    // A new light selection moves no light, so outside_ is reused as it stands.
    connect(&document_, &EditorDocument::lightSelectionChanged, this, &ViewScene::RefreshMarkers);
    connect(&document_, &EditorDocument::selectionChanged, this, &ViewScene::RefreshSectorState);
    // Markers are refreshed too, because RefreshMarkers is what sends the hidden layers to the
    // view.
    connect(&document_, &EditorDocument::layersChanged, this, [this] {
        RefreshSectorState();
        RefreshMarkers();
    });
}

void ViewScene::Rebuild() {
    std::optional<RenderScene> scene = GatherRenderScene(document_.Host(), caches_);
    // When no scene can be gathered an empty mesh is set, so the former level's mesh is replaced
    // all the same.
    view_.SetMesh(scene ? BuildViewMesh(*scene) : ViewMesh{});
    RefreshSectorState();
    RefreshLightPlaces();
    RefreshMarkers();
}

void ViewScene::RefreshStoredLight() {
    const RefLevel& level = document_.Level();
    std::vector<HostVertexLight> lights;
    for (std::size_t s = 0; s < level.sectors.size(); ++s) {
        const auto& surfaces = level.sectors[s].surfaces;
        for (std::size_t j = 0; j < surfaces.size(); ++j) {
            const RefSurface& surface = surfaces[j];
            // Counts corners, not stored lights: a surface with 4 corners and 3 lights still
            // yields 4 records.
            for (std::size_t k = 0; k < surface.corners.size(); ++k) {
                // A corner without stored light is dark, as the view shows it when built.
                const CornerLight light =
                    k < surface.light.size() ? surface.light[k] : CornerLight{};
                lights.push_back({static_cast<std::int32_t>(s), static_cast<std::int32_t>(j),
                                  static_cast<std::int32_t>(k), light[0], light[1], light[2],
                                  light[3]});
            }
        }
    }
    view_.ShowLight(lights);
}

void ViewScene::RefreshSectorState() {
    const RefLevel& level = document_.Level();
    std::vector<bool> hidden(level.sectors.size(), false);
    std::vector<bool> selected(level.sectors.size(), false);
    for (std::size_t i = 0; i < level.sectors.size(); ++i) {
        hidden[i] = !document_.IsLayerShown(level.sectors[i].layer);
    }
    // Indices that match no sector are skipped: with 3 sectors, -1 and 3 have no effect.
    for (int sector : level.selection) {
        if (sector >= 0 && static_cast<std::size_t>(sector) < selected.size()) {
            selected[static_cast<std::size_t>(sector)] = true;
        }
    }
    view_.SetSectorState(std::move(hidden), std::move(selected));
}

void ViewScene::RefreshLightPlaces() {
    outside_.assign(document_.Level().lights.size(), false);
    for (std::size_t i = 0; i < outside_.size(); ++i) {
        outside_[i] = document_.IsOutsideEverySector(static_cast<int>(i));
    }
}

void ViewScene::RefreshMarkers() {
    const RefLevel& level = document_.Level();
    const int selectedLight = document_.SelectedLight();
    view_.SetMarkers(BuildLightMarkers(level, selectedLight, outside_));
    if (selectedLight >= 0) {
        const RefLight& light = level.lights[static_cast<std::size_t>(selectedLight)];
        const QVector3D at(static_cast<float>(light.position.x),
                           static_cast<float>(light.position.y),
                           static_cast<float>(light.position.z));
        // Only lights that fall off with distance have a reach to show.
        const bool reaches =
            (light.flags & (kHostLight_Sun | kHostLight_Sky | kHostLight_Anchor)) == 0;
        view_.SetRangeSphere(at, reaches ? static_cast<float>(light.range) : 0.0f);
    } else {
        // Sent even with nothing selected, so that radius 0 replaces the range of the light
        // selected before.
        view_.SetRangeSphere({}, 0.0f);
    }
    // Built from nothing each time, so a layer shown again drops out: of layers 0 to 2 with just 1
    // switched off, the set is {1}.
    QSet<int> hidden;
    for (std::size_t i = 0; i < document_.Level().layers.size(); ++i) {
        if (!document_.IsLayerShown(static_cast<int>(i))) {
            hidden.insert(static_cast<int>(i));
        }
    }
    view_.SetHiddenLayers(std::move(hidden));
}

} // namespace editor
