// The document's light operations: selection as the host keeps it, and each edit as one undo
// step of the host's journal, so that undo puts back the light list and the selected light.
// Reads go through the const level: the host's mutable one drops its sector search.
#include "apps/editor/EditorDocument.h"
#include "host/HostRecords.h"

namespace editor {
int EditorDocument::SelectedLight() const {
    const int selected = host_.SelectedItem();
    const bool inList = selected >= 0 && static_cast<std::size_t>(selected) < Level().lights.size();
    return host_.EditMode() == kHostEditMode_Lights && inList ? selected : -1;
}

void EditorDocument::SelectLight(int index) {
    if (index == SelectedLight()) {
        return;
    }
    host_.SetEditMode(kHostEditMode_Lights);
    host_.SelectItem(index);
    emit lightSelectionChanged();
}

bool EditorDocument::ChangeLight(int index, const RefLight& light, const QString& label) {
    const auto& lights = Level().lights;
    if (index < 0 || static_cast<std::size_t>(index) >= lights.size()) {
        return false;
    }
    host_.StartLightsUndo(label.toStdU16String());
    host_.ReplaceLight(index, light);
    CommitLightEdit();
    return true;
}

int EditorDocument::AddLight(const RefLight& light) {
    return AppendLight(light, tr("Add Light %1").arg(host_.GetLightCount()));
}

int EditorDocument::DuplicateLight(int index) {
    const auto& lights = Level().lights;
    if (index < 0 || static_cast<std::size_t>(index) >= lights.size()) {
        return -1;
    }
    return AppendLight(lights[static_cast<std::size_t>(index)],
                       tr("Duplicate Light %1").arg(index));
}

int EditorDocument::AppendLight(RefLight light, const QString& label) {
    const int index = host_.GetLightCount();
    host_.StartLightsUndo(label.toStdU16String());
    host_.InsertLight(index, light);
    host_.SetEditMode(kHostEditMode_Lights);
    host_.SelectItem(index);
    CommitLightEdit();
    return index;
}

bool EditorDocument::DeleteLight(int index) {
    const auto& lights = Level().lights;
    if (index < 0 || static_cast<std::size_t>(index) >= lights.size()) {
        return false;
    }
    host_.StartLightsUndo(tr("Delete Light %1").arg(index).toStdU16String());
    host_.RemoveLight(index);
    CommitLightEdit();
    return true;
}

bool EditorDocument::IsOutsideEverySector(int index) {
    const auto& lights = Level().lights;
    if (index < 0 || static_cast<std::size_t>(index) >= lights.size()) {
        return false;
    }
    const RefLight& light = lights[static_cast<std::size_t>(index)];
    // The sun and the sky stand for directions and colours: where they are placed is no room.
    if ((light.flags & (kHostLight_Sun | kHostLight_Sky)) != 0) {
        return false;
    }
    return host_.FindSectorAtPoint(light.position.x, light.position.y, light.position.z) < 0;
}

void EditorDocument::CommitLightEdit() {
    emit lightsChanged();
    EmitModified();
    emit lightEdited();
}

} // namespace editor
