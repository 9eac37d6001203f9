/*
 * Keeps one host in step with a level file on disk and turns what happens to it into signals.
 * Opening and saving record the host's counters as the saved state, and the modified flag comes
 * from comparing the live counters with that record. Plug-in calls run between BeginCommand, which
 * notes the counters and history depth, and EndCommand, which uses the differences to fold or
 * revert steps and choose the signals. Changes that can affect the modified flag or the history
 * finish in EmitModified, after the state they report is in place.
 */
#include "apps/editor/EditorDocument.h"

#include "host/Utf16.h"
#include "refhost/host/LevelInputs.h"
#include "refhost/levelfile/LevelFile.h"

#include <algorithm>
#include <sys/stat.h>

namespace editor {
namespace {

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

EditorDocument::EditorDocument(QObject* parent) : QObject(parent) {
    host_.SetMessageCallback([this](int level, std::u16string_view text) {
        emit messagePosted(level, QString::fromStdString(Utf16ToUtf8(text)));
    });
}

EditorDocument::~EditorDocument() {
    // The callback captures this, and host_ outlives this body as a member, so it is cleared
    // before a late message could emit from a half-destroyed object.
    host_.SetMessageCallback({});
}

bool EditorDocument::Open(const std::filesystem::path& path, QString* error) {
    LevelLoadResult loaded = LoadLevelFile(path);
    if (!loaded.ok) {
        *error = PathText(path) + ": " + QString::fromStdString(loaded.error);
        return false;
    }
    // A bare file name has an empty parent path, so "." stands in for it: "a/b.lvl" gives "a",
    // "b.lvl" gives ".".
    std::filesystem::path project = path.parent_path();
    project_ = project.empty() ? std::filesystem::path(".") : project;
    host_.SetLevel(std::move(loaded.level));
    host_.SetProjectFolder(project_);
    host_.ClearMessages();
    host_.SetEditMode(0);
    host_.SelectItem(-1);
    path_ = path;
    // Taken after the host calls above, so whatever they do to the counters belongs to the saved
    // state and a fresh level starts unmodified.
    SetSavedNow();
    for (const std::string& warning : loaded.warnings) {
        emit messagePosted(kHostMessage_Warning,
                           PathText(path) + ": " + QString::fromStdString(warning));
    }
    emit levelReplaced();
    EmitModified();
    return true;
}

bool EditorDocument::Save(QString* error) {
    return SaveAs(path_, error);
}

std::vector<std::filesystem::path> EditorDocument::Inputs() const {
    return LevelInputs(host_.Level(), path_, project_);
}

bool EditorDocument::IsOwnFile(const std::filesystem::path& path) const {
    struct stat file {};
    struct stat own {};
    // stat follows links, so a link to the level matches. Both files must exist: a new path is
    // never the level's own.
    return !path_.empty() && ::stat(path.c_str(), &file) == 0 && ::stat(path_.c_str(), &own) == 0 &&
           file.st_dev == own.st_dev && file.st_ino == own.st_ino;
}

bool EditorDocument::SaveAs(const std::filesystem::path& path, QString* error) {
    // Over its own file, under whatever name, the level is saved where it was loaded from.
    const bool own = path == path_ || IsOwnFile(path);
    const std::filesystem::path target = own ? path_ : path;
    std::vector<std::filesystem::path> inputs = Inputs();
    if (own) {
        // Relies on LevelInputs listing the level file first. It is dropped so that the save may
        // replace it, while the other inputs stay protected.
        inputs.erase(inputs.begin());
    }
    std::string fault;
    if (!SaveLevelFile(host_.Level(), target, &fault, inputs)) {
        *error = QString::fromStdString(fault);
        return false;
    }
    path_ = target;
    SetSavedNow();
    EmitModified();
    emit saved();
    return true;
}

// Layer visibility has its own flag, which stays set until the next load or save, even if the
// layer is switched back.
bool EditorDocument::IsModified() const {
    return ownEdits_ || host_.StateSerial() != savedState_ ||
           host_.UntrackedEditCount() != savedUntracked_;
}

void EditorDocument::SetSavedNow() {
    savedState_ = host_.StateSerial();
    savedUntracked_ = host_.UntrackedEditCount();
    ownEdits_ = false;
}

void EditorDocument::EmitModified() {
    const bool modified = IsModified();
    // modifiedChanged goes out only when the answer flips, while historyChanged goes out on every
    // call.
    if (modified != wasModified_) {
        wasModified_ = modified;
        emit modifiedChanged(modified);
    }
    emit historyChanged();
}

void EditorDocument::SelectOnly(int sector) {
    host_.Level().selection.assign(1, sector);
    emit selectionChanged();
}

void EditorDocument::ToggleSelected(int sector) {
    std::vector<int>& selection = host_.Level().selection;
    const auto found = std::find(selection.begin(), selection.end(), sector);
    if (found != selection.end()) {
        selection.erase(found);
    } else {
        // A sector added again goes to the end: toggling 7 twice in {4, 7, 2} gives {4, 2}, then
        // {4, 2, 7}.
        selection.push_back(sector);
    }
    emit selectionChanged();
}

void EditorDocument::ClearSelection() {
    if (!host_.Level().selection.empty()) {
        host_.Level().selection.clear();
        emit selectionChanged();
    }
}

bool EditorDocument::IsLayerShown(int layer) const {
    const auto& layers = host_.Level().layers;
    return layer >= 0 && static_cast<std::size_t>(layer) < layers.size() &&
           layers[static_cast<std::size_t>(layer)].shown;
}

void EditorDocument::SetLayerShown(int layer, bool shown) {
    auto& layers = host_.Level().layers;
    // An unknown layer or an unchanged value returns here, so it neither marks the level modified
    // nor emits anything.
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size() ||
        layers[static_cast<std::size_t>(layer)].shown == shown) {
        return;
    }
    layers[static_cast<std::size_t>(layer)].shown = shown;
    ownEdits_ = true; // the level file keeps which layers are shown
    emit layersChanged();
    EmitModified();
}

QString EditorDocument::UndoLabel() const {
    return CanUndo() ? QString::fromStdU16String(host_.UndoSteps().back().label) : QString();
}

bool EditorDocument::Undo() {
    if (!host_.Undo()) {
        return false;
    }
    emit levelChanged();
    emit lightsChanged();
    EmitModified();
    return true;
}

QString EditorDocument::RedoLabel() const {
    return CanRedo() ? QString::fromStdU16String(host_.RedoSteps().back().label) : QString();
}

bool EditorDocument::Redo() {
    if (!host_.Redo()) {
        return false;
    }
    emit levelChanged();
    emit lightsChanged();
    EmitModified();
    return true;
}

PluginModule::Result EditorDocument::InvokePlugin(PluginModule& plugin, QString* error,
                                                  QStringList* said) {
    const std::size_t before = host_.Messages().size();
    CommandTransaction transaction(*this, {});
    const PluginModule::Result result = plugin.Invoke(host_, error);
    // Commits whatever result Invoke returned; only an exception leaves the transaction to roll
    // back in its destructor.
    transaction.Commit();
    const auto& messages = host_.Messages();
    // With 3 messages before the call and 5 after, entries 3 and 4 are handed over.
    for (std::size_t i = before; i < messages.size(); ++i) {
        said->push_back(QString::fromStdU16String(messages[i].text));
    }
    return result;
}

void EditorDocument::BeginCommand(const QString& label, CommandKind kind) {
    commandKind_ = kind;
    // Counted before a light tool's step is opened, so that step belongs to the command and can be
    // reverted or merged with it.
    commandSteps_ = host_.UndoSteps().size();
    commandLights_ = host_.GetLightCount();
    // The light tools open no undo step of their own; the document gives them one, so that a
    // light they create can be taken back.
    if (kind == CommandKind::LightTool) {
        host_.StartLightsUndo(label.toStdU16String());
    }
    // The edit counts are read after that step is opened, so opening it is not taken for an edit
    // of the command.
    commandEdits_ = host_.EditCount();
    commandLightEdits_ = host_.StoredLightEditCount();
}

bool EditorDocument::EndCommand(CommandEnd end) {
    if (commandKind_ == CommandKind::LightTool && host_.GetLightCount() == commandLights_) {
        host_.DiscardUndoStep(); // it only selected a light that was there
    }
    const bool rollBack = end == CommandEnd::RollBack;
    // Measured before any revert below, so the difference covers the command's edits alone. With 5
    // edits of which 5 are stored light, lightOnly is true; with 6 and 5 it is false.
    const std::uint64_t edits = host_.EditCount() - commandEdits_;
    // Then taking the command back changes only stored light too.
    const bool lightOnly = edits == host_.StoredLightEditCount() - commandLightEdits_;
    bool rolledBack = false;
    if (rollBack) {
        // Each step the command opened is taken back, the last first, as if never made: a
        // cancelled bake may have cleaved first, and the level returns to the state it was in,
        // with what could be redone before.
        while (host_.UndoSteps().size() > commandSteps_ && host_.RevertLastStep()) {
            rolledBack = true;
        }
    } else if (end == CommandEnd::CommitIntoStepBefore) {
        // With 2 steps before the command and 4 now, two merges leave 2. With none before, there
        // is nothing to fold into and the command's steps stay separate. A refused merge ends the
        // loop.
        while (commandSteps_ > 0 && host_.UndoSteps().size() > commandSteps_ &&
               host_.MergeLastUndoSteps()) {
        }
    }
    commandKind_ = CommandKind::Plain;
    // No edits at all also counts as lightOnly, so a plain commit that changed nothing emits
    // neither of these two signals.
    if (!lightOnly) {
        emit levelChanged();
    } else if (edits != 0 || rollBack) {
        // A bake's light, or the light so far of a cancelled one going away.
        emit storedLightChanged();
    }
    emit lightsChanged();
    EmitModified();
    return rolledBack;
}

} // namespace editor
