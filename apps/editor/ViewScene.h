#pragma once
// Keeps the 3D view showing the document: an observer of the document that rebuilds the view's
// mesh when the level changes, recolours it when only the stored light changed, and refreshes
// its markers when the lights change and its per-sector state when the selection or the shown
// layers change. The main window only places the view.

#include "apps/editor/EditorDocument.h"
#include "scene/ResourceCaches.h"

#include <QObject>
#include <vector>

namespace editor {

class LevelView;

class ViewScene : public QObject {
    Q_OBJECT

public:
    ViewScene(EditorDocument& document, LevelView& view, QObject* parent = nullptr);

    // Reads the whole level again: geometry, light, markers and sector state.
    void Rebuild();

private:
    // Shows the level's stored light on the mesh already built: after a bake that changed
    // nothing else, far cheaper than gathering and triangulating the whole level again.
    void RefreshStoredLight();
    void RefreshSectorState();
    // Which lights lie in no sector, asked of the host only when the lights or the level
    // changed: a selection may change while a bake works on the level.
    void RefreshLightPlaces();
    void RefreshMarkers();

    EditorDocument& document_;
    LevelView& view_;
    CResourceCaches caches_;    // the level's colormaps and materials, for the surfaces' colours
    std::vector<bool> outside_; // per light: whether it lies in no sector
};

} // namespace editor
