// The embedding editor's own light edits and the undo step merge they use.
#include "refhost/host/RefHost.h"

#include <algorithm>

// Edits the light list by index and folds the last two undo steps into one. The light edits call
// NoteEdit only after changing the list, so a refused index leaves the counters alone.
bool RefHost::ReplaceLight(int index, const RefLight& light) {
    RefLight* target = FindLight(index);
    if (target == nullptr) {
        return false;
    }
    *target = light;
    NoteEdit();
    return true;
}

int RefHost::InsertLight(int index, const RefLight& light) {
    const int count = static_cast<int>(level_.lights.size());
    const int at = std::clamp(index, 0, count);
    level_.lights.insert(level_.lights.begin() + at, light);
    // Inserting at the selected index pushes that light up too: with light 2 selected, an insert
    // at 2 makes the selection 3.
    if (editMode_ == kHostEditMode_Lights && selectedItem_ >= at) {
        ++selectedItem_;
    }
    NoteEdit();
    return at;
}

bool RefHost::RemoveLight(int index) {
    if (FindLight(index) == nullptr) {
        return false;
    }
    level_.lights.erase(level_.lights.begin() + index);
    if (editMode_ == kHostEditMode_Lights) {
        if (selectedItem_ == index) {
            selectedItem_ = -1;
        } else if (selectedItem_ > index) {
            --selectedItem_;
        }
    }
    NoteEdit();
    return true;
}

bool RefHost::MergeLastUndoSteps() {
    if (undoSteps_.size() < 2) {
        return false;
    }
    UndoStep last = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    // The earlier step stays in place, so its stateBefore remains the state that undoing the
    // merged step returns to.
    UndoStep& into = undoSteps_.back();
    into.calls.insert(into.calls.end(), last.calls.begin(), last.calls.end());
    for (auto& entry : last.snapshots) {
        const int sector = entry.first;
        const bool taken = std::any_of(into.snapshots.begin(), into.snapshots.end(),
                                       [&](const auto& kept) { return kept.first == sector; });
        // The earlier step's snapshot is the older one and wins; the later one is kept only for
        // sectors the earlier step had not touched.
        if (!taken) {
            into.snapshots.emplace_back(sector, std::move(entry.second));
        }
    }
    if (!into.lights) {
        into.lights = std::move(last.lights);
    }
    return true;
}
