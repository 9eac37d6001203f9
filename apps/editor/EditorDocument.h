#pragma once
// The editor's document: the one reference host, which the plug-in is handed for the editor's
// whole life, with the level file it came from, whether it has unsaved changes, and the
// operations the editor offers on it (open, save, undo, selection, layers, and commands as
// transactions). Views observe it
// through its signals; it knows no widget.

#include "apps/editor/PluginModule.h"
#include "refhost/host/RefHost.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace editor {

class EditorDocument : public QObject {
    Q_OBJECT

public:
    explicit EditorDocument(QObject* parent = nullptr);
    ~EditorDocument() override;

    // Loads a level; on failure the open level stays and `error` says why, naming the file
    // and the place of the fault.
    bool Open(const std::filesystem::path& path, QString* error);
    // Saves over the level's file (through a link, where it leads). Like every output, a save
    // may not replace a file the level is read from, a file that is not a regular one, or one
    // this user may not write; `error` then says why and nothing is written.
    bool Save(QString* error);
    // Saves to `path` and makes it the level's file; `path` naming the level's own file under
    // any name is a Save.
    bool SaveAs(const std::filesystem::path& path, QString* error);
    // The files the level is read from: the level file and its project's resources.
    std::vector<std::filesystem::path> Inputs() const;
    // Whether `path` is the level's own file (the same file by device and inode).
    bool IsOwnFile(const std::filesystem::path& path) const;

    RefHost& Host() { return host_; }
    // The window that owns the plug-in's windows (the host's main window handle).
    void SetMainWindow(void* window) { host_.SetWindowHandle(window); }
    // Calls the plug-in's entry with this document's host, as one command; `said` gets what the
    // plug-in told the host meanwhile.
    PluginModule::Result InvokePlugin(PluginModule& plugin, QString* error, QStringList* said);
    const RefLevel& Level() const { return host_.Level(); }
    const std::filesystem::path& Path() const { return path_; }
    bool HasLevel() const { return !path_.empty(); }
    bool IsModified() const;

    // Selection of sectors: the host's, in selection order.
    const std::vector<int>& Selection() const { return host_.Level().selection; }
    void SelectOnly(int sector);
    void ToggleSelected(int sector);
    void ClearSelection();

    bool IsLayerShown(int layer) const;
    void SetLayerShown(int layer, bool shown);

    // Lights. The selected light is the host's selected item in its lights edit mode (-1 for
    // none), as the plug-in's light tools set it.
    int SelectedLight() const;
    void SelectLight(int index);
    // Each committed change of the lights is one undo step named by `label`; it tells the views
    // (lightsChanged) and whoever follows edits (lightEdited). False when nothing changed.
    bool ChangeLight(int index, const RefLight& light, const QString& label);
    // Adds a light at the end of the list and selects it; returns its index.
    int AddLight(const RefLight& light);
    // A copy of the light, added after the last light and selected; returns its index, or -1.
    int DuplicateLight(int index);
    bool DeleteLight(int index);
    // Whether the light lies in no sector (the host's own search); never for the sun and the
    // sky, whose positions are no place in the level.
    bool IsOutsideEverySector(int index);

    bool CanUndo() const { return !host_.UndoSteps().empty(); }
    QString UndoLabel() const;
    bool Undo();
    bool CanRedo() const { return !host_.RedoSteps().empty(); }
    QString RedoLabel() const;
    bool Redo();

    // A command of the plug-in runs as one transaction of the document (CommandTransaction
    // below). A light tool opens no undo step of its own: its transaction gives it one.
    enum class CommandKind { Plain, LightTool };

signals:
    void levelReplaced();
    void levelChanged();
    // A command changed the level's stored light and nothing else (a bake that cleaved nothing).
    void storedLightChanged();
    // The lights or the host's selected light may differ (after any command).
    void lightsChanged();
    // The host's selected light changed, and nothing else.
    void lightSelectionChanged();
    // A light edit of the editor's own was committed (not a plug-in command, not an undo).
    void lightEdited();
    void selectionChanged();
    void layersChanged();
    void modifiedChanged(bool modified);
    // The undo history, whether the level is modified, or its file may differ.
    void historyChanged();
    // The level was written to its file (Path()), by Save or Save As.
    void saved();
    void messagePosted(int level, const QString& text);

private:
    friend class CommandTransaction;

    // Adds a light at the end as one undo step and selects it (a copy: `light` may be one of
    // the level's own).
    int AppendLight(RefLight light, const QString& label);
    void CommitLightEdit();
    void SetSavedNow();
    void EmitModified();

    // A command's transaction (CommandTransaction below): Begin notes where the level stands
    // and, for a light tool, opens the undo step the tool does not open itself; End commits,
    // telling the views what changed, or rolls back to where the level stood.
    enum class CommandEnd { Commit, CommitIntoStepBefore, RollBack };
    void BeginCommand(const QString& label, CommandKind kind);
    bool EndCommand(CommandEnd end);

    RefHost host_;
    std::filesystem::path path_;
    std::filesystem::path project_;
    // The level as last loaded or saved: its state and count of edits undo does not reach.
    // Undo and redo back to that state leave it unmodified.
    std::uint64_t savedState_ = 0;
    std::uint64_t savedUntracked_ = 0;
    bool ownEdits_ = false;               // layer visibility changed since then
    std::uint64_t commandEdits_ = 0;      // host edit count when the running command began
    std::uint64_t commandLightEdits_ = 0; // and its count of stored-light edits
    std::size_t commandSteps_ = 0;        // undo steps then
    int commandLights_ = 0;               // lights then
    CommandKind commandKind_ = CommandKind::Plain;
    bool wasModified_ = false;
};

// The transaction of one command of the plug-in on the document. It ends in Commit or RollBack;
// a transaction left unfinished (an exception went through it) is rolled back: half a command
// never stays in the level.
class CommandTransaction {
public:
    CommandTransaction(EditorDocument& document, const QString& label,
                       EditorDocument::CommandKind kind = EditorDocument::CommandKind::Plain)
        : document_(document) {
        document_.BeginCommand(label, kind);
    }
    ~CommandTransaction() {
        if (open_) {
            document_.EndCommand(EditorDocument::CommandEnd::RollBack);
        }
    }
    CommandTransaction(const CommandTransaction&) = delete;
    CommandTransaction& operator=(const CommandTransaction&) = delete;

    // Keeps the command's changes, as undo steps of their own or (`intoStepBefore`) folded into
    // the step before the command, which keeps its name: an edit and the bake it started undo
    // as one.
    void Commit(bool intoStepBefore = false) {
        open_ = false;
        document_.EndCommand(intoStepBefore ? EditorDocument::CommandEnd::CommitIntoStepBefore
                                            : EditorDocument::CommandEnd::Commit);
    }
    // Takes the command's changes back; true when there were any.
    bool RollBack() {
        open_ = false;
        return document_.EndCommand(EditorDocument::CommandEnd::RollBack);
    }

private:
    EditorDocument& document_;
    bool open_ = true;
};

} // namespace editor
