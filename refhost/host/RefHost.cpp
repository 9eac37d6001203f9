/*
 * Keeps a level in memory and answers the host interface on it, with undo and redo made of
 * whole-sector and light snapshots. A step must be opened first, and AddUndoSector called before a
 * sector is edited, because it copies the sector as it stands. Undo and Redo exchange a step for
 * its inverse, and state_ names the level state that each step returns to. Commits, messages and
 * geometry notices are recorded.
 */
#include "refhost/host/RefHost.h"

#include <algorithm>

RefHost::RefHost() = default;

RefHost::RefHost(RefLevel level, std::filesystem::path projectFolder) : level_(std::move(level)) {
    SetProjectFolder(projectFolder);
}

RefHost::~RefHost() = default;

void RefHost::SetLevel(RefLevel level) {
    level_ = std::move(level);
    // The locator was built from the old level's boxes.
    locator_.reset();
    // Snapshots of the old level's sectors mean nothing in the new one.
    undoSteps_.clear();
    redoSteps_.clear();
    state_ = nextState_++;
}

void RefHost::SetProjectFolder(const std::filesystem::path& folder) {
    projectFolder_ = folder;
    // Kept as a member because GetPath hands out a pointer into it, which lasts until the folder
    // is set again.
    projectFolderText_ = folder.string();
}

void RefHost::BeginStep(UndoStep step) {
    step.stateBefore = state_;
    // A new step ends the redo list, but the step carries that list along so that RevertLastStep
    // and DiscardUndoStep can put it back.
    step.displacedRedo = std::move(redoSteps_);
    redoSteps_.clear();
    undoSteps_.push_back(std::move(step));
}

// Must run before Restore, which overwrites the very sectors copied here and moves the step's
// snapshots away.
UndoStep RefHost::Inverse(const UndoStep& step) const {
    UndoStep inverse;
    inverse.label = step.label;
    inverse.calls = step.calls;
    inverse.stateBefore = state_;
    for (const auto& entry : step.snapshots) {
        if (const RefSector* now = FindSector(level_, entry.first)) {
            inverse.snapshots.emplace_back(entry.first, *now);
        }
    }
    if (step.lights) {
        inverse.lights = LightsSnapshot{level_.lights, editMode_, selectedItem_};
    }
    return inverse;
}

void RefHost::Restore(UndoStep& step) {
    locator_.reset();
    for (auto& [sector, snapshot] : step.snapshots) {
        if (RefSector* target = FindSector(level_, sector)) {
            *target = std::move(snapshot);
        }
    }
    if (step.lights) {
        level_.lights = std::move(step.lights->lights);
        editMode_ = step.lights->editMode;
        selectedItem_ = step.lights->selectedItem;
    }
    // The old number returns with the old content: if a step began at state 5 and its edit led to
    // 6, Undo goes back to 5 and Redo to 6. edits_ still counts up both times.
    state_ = step.stateBefore;
    ++edits_;
}

bool RefHost::Undo() {
    if (undoSteps_.empty()) {
        return false;
    }
    UndoStep step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    UndoStep redo = Inverse(step);
    Restore(step);
    redoSteps_.push_back(std::move(redo));
    return true;
}

bool RefHost::Redo() {
    if (redoSteps_.empty()) {
        return false;
    }
    UndoStep step = std::move(redoSteps_.back());
    redoSteps_.pop_back();
    UndoStep undo = Inverse(step);
    Restore(step);
    // Pushed directly, since BeginStep would clear the redo steps that remain.
    undoSteps_.push_back(std::move(undo));
    return true;
}

bool RefHost::RevertLastStep() {
    if (undoSteps_.empty()) {
        return false;
    }
    UndoStep step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    // No inverse is taken, so the reverted step cannot be redone; the redo list from before it
    // comes back instead.
    Restore(step);
    redoSteps_ = std::move(step.displacedRedo);
    return true;
}

void RefHost::StartLightsUndo(std::u16string label) {
    UndoStep step;
    step.label = std::move(label);
    step.lights = LightsSnapshot{level_.lights, editMode_, selectedItem_};
    BeginStep(std::move(step));
}

bool RefHost::DiscardUndoStep() {
    if (undoSteps_.empty()) {
        return false;
    }
    UndoStep step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    // Nothing is restored here. The older redo steps return only if the level is still in the
    // state the step began with, as their snapshots would otherwise overwrite later changes.
    if (step.stateBefore == state_) {
        redoSteps_ = std::move(step.displacedRedo);
    }
    return true;
}

void RefHost::ClearCommits() {
    sectorCommits_.clear();
    surfaceCommits_.clear();
}

IHostLevel* RefHost::GetLevel() {
    return this;
}

void RefHost::SetEditMode(int mode) {
    editMode_ = mode;
}

void RefHost::SelectItem(int index) {
    selectedItem_ = index;
}

int RefHost::StartUndo(const char16_t* label) {
    if (failures_.refuseUndo) {
        return -1;
    }
    UndoStep step;
    if (label != nullptr) {
        step.label = label;
    }
    BeginStep(std::move(step));
    return static_cast<int>(undoSteps_.size()) - 1;
}

void RefHost::AddUndoSector(int sector, int a, int b) {
    if (undoSteps_.empty()) {
        return;
    }
    UndoStep& step = undoSteps_.back();
    // The call is logged even when the sector does not exist or was already copied.
    step.calls.push_back({sector, a, b});
    const RefSector* source = FindSector(level_, sector);
    if (source == nullptr) {
        return;
    }
    // The first copy wins: a second call after an edit would otherwise save the edited sector, and
    // Undo would not get back to the start of the step.
    const bool taken = std::any_of(step.snapshots.begin(), step.snapshots.end(),
                                   [&](const auto& entry) { return entry.first == sector; });
    if (!taken) {
        step.snapshots.emplace_back(sector, *source);
    }
}

int RefHost::GetSelectionCount(int kind) {
    return kind == kHostSelection_Sectors ? static_cast<int>(level_.selection.size()) : 0;
}

int RefHost::GetSelectedSector(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= level_.selection.size()) {
        return -1;
    }
    return level_.selection[static_cast<std::size_t>(i)];
}

void RefHost::NotifyGeometryChanged() {
    ++geometryChanges_;
}

void RefHost::PrintMessage(int level, const char16_t* text) {
    HostMessageEntry entry;
    entry.level = level;
    if (text != nullptr) {
        entry.text = text;
    }
    messages_.push_back(entry);
    if (messageCallback_) {
        // Passes the local entry, because a callback that prints again could make messages_ move
        // its storage.
        messageCallback_(entry.level, entry.text);
    }
}

bool RefHost::IsLayerShown(int layer) {
    if (layer < 0 || static_cast<std::size_t>(layer) >= level_.layers.size()) {
        return false;
    }
    return level_.layers[static_cast<std::size_t>(layer)].shown;
}

const char* RefHost::GetPath(int kind) {
    return kind == kHostPath_Project ? projectFolderText_.c_str() : "";
}

HostWindowHandle RefHost::GetWindowHandle(int which) {
    return which == 0 ? windowHandle_ : nullptr;
}

void RefHost::CommitSector(int sector) {
    sectorCommits_.push_back(sector);
}

void RefHost::CommitSurface(int sector, int surface, int flags) {
    surfaceCommits_.push_back({sector, surface, flags});
}

int RefHost::GetLayerCount() {
    return static_cast<int>(level_.layers.size());
}
