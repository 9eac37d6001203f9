#pragma once
// The editor's main window: hosts the 3D view, the layers, messages and light panels, the status
// bar with the progress of long commands, and the menus, and wires them to the document, the
// command runner that runs every command on it, and Auto Bake.

#include "apps/editor/EditorDocument.h"
#include "apps/editor/PluginModule.h"
#include "apps/editor/WindowPresenter.h"

#include <QMainWindow>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace editor {

class AutoBake;
class CommandProgress;
class CommandRunner;
class ProgressStrip;
class FileActions;
class LevelSaving;
class LayersPanel;
class LevelView;
class LightProperties;
class LightTools;
class LightsPanel;
class MessageList;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    enum class Mode {
        Interactive,
        Scripted, // no question is put to anyone: message boxes take their safe answers
    };

    MainWindow(Mode mode, std::filesystem::path pluginPath);
    ~MainWindow() override;

    // Opens a level; on failure tells the user (interactive) and returns false with `error`.
    bool OpenLevel(const std::filesystem::path& path, QString* error = nullptr);

    EditorDocument& Document() { return document_; }
    // Runs the plug-in's commands on the document: their progress, Cancel, results.
    CommandRunner& Runner() { return *runner_; }
    // Plug-ins -> Auto Bake.
    AutoBake& AutoBaker() { return *autoBake_; }
    LevelView& View() { return *view_; }
    // The plug-in's tool window, once the plug-in has made it.
    PresentedWindow* ToolWindow() const;
    QAction* Action(const QString& name) const;
    QListWidget& Messages();
    QListWidget& Layers();
    LightsPanel& Lights() { return *lightsPanel_; }
    LightProperties& Properties() { return *properties_; }
    LightTools& Tools() { return *lightTools_; }
    FileActions& Files() { return *files_; }
    QPushButton& CancelButton();
    // File -> Save and Save As, with their questions.
    LevelSaving& Saving() { return *saving_; }
    ProgressStrip& ProgressBar();

    // This window and (with `toolWindows`) the windows it owns, as they are on the screen, in one
    // picture.
    QImage Screenshot(bool toolWindows = true);

    // Plug-ins -> Veltrane.
    void InvokePlugin();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateGui();
    void CreateStatusBar();
    void CreateActions();
    void ConnectObservers();
    void ConnectRunner();

    void OpenFromDialog();
    void UndoLast();
    void RedoLast();
    void FrameSelectionOrAll();
    // Presses "Bake All" in the tool window, showing the window first; false when it cannot.
    bool PressBakeAll();

    // While busy nothing can be edited; with `lightsEditable` (a bake that follows light edits)
    // the lights still can, their changes waiting until the bake has stopped.
    void SetBusy(bool busy, bool lightsEditable = false);

    // Tells the layer that this window was minimised or restored, once no command runs.
    void NotifyOwnerState();

    void RefreshCounts();
    void RefreshTitle();
    // The title and the Undo and Redo entries, after any change of the history.
    void RefreshHistory();
    void Tell(const QString& title, const QString& text);

    Mode mode_;
    EditorDocument document_;
    PluginModule plugin_;
    CommandRunner* runner_ = nullptr;
    AutoBake* autoBake_ = nullptr;
    LevelView* view_ = nullptr;
    LayersPanel* layers_ = nullptr;
    MessageList* messages_ = nullptr;
    LightsPanel* lightsPanel_ = nullptr;
    LightProperties* properties_ = nullptr;
    LightTools* lightTools_ = nullptr;
    FileActions* files_ = nullptr;
    QLabel* counts_ = nullptr;
    CommandProgress* progress_ = nullptr;
    std::map<QString, QAction*> actions_;
    WindowPresenter* presenter_ = nullptr;
    LevelSaving* saving_ = nullptr;
    bool ownerMinimized_ = false; // as last told to the layer
};

} // namespace editor
