#pragma once
// The editor's main window: hosts the 3D view, the layers and messages panels, the status bar
// with the progress of long commands, and the menus. It turns user input into document
// operations and plug-in calls; the level and everything done to it belong to the document.

#include "apps/editor/EditorDocument.h"
#include "apps/editor/PluginModule.h"
#include "apps/editor/ProgressStrip.h"
#include "apps/editor/WindowPresenter.h"

#include <QMainWindow>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace editor {

class FileActions;
class RunningCommand;
class LevelSaving;
class LevelView;
class LightProperties;
class LightTools;
class LightsPanel;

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
    LevelView& View() { return *view_; }
    // The plug-in's tool window, once the plug-in has made it.
    PresentedWindow* ToolWindow() const;
    QAction* Action(const QString& name) const;
    QListWidget& Messages() { return *messages_; }
    QListWidget& Layers() { return *layers_; }
    LightsPanel& Lights() { return *lightsPanel_; }
    LightProperties& Properties() { return *properties_; }
    LightTools& Tools() { return *lightTools_; }
    FileActions& Files() { return *files_; }
    QPushButton& CancelButton() { return *cancel_; }
    // File -> Save and Save As, with their questions.
    LevelSaving& Saving() { return *saving_; }
    ProgressStrip& ProgressBar() { return *progress_; }
    // The command running now, or null.
    editor::RunningCommand* Running() const { return running_; }
    // The last command's longest wait of the event loop, and the seconds to its first light
    // on screen (-1 when it showed none).
    std::int64_t LastCommandLongestWaitMs() const { return lastWaitMs_; }
    double LastCommandFirstLightSeconds() const { return lastFirstLight_; }
    // Whether the last command stopped on a fault (its changes were taken back).
    bool LastCommandFaulted() const { return lastFaulted_; }

    // With paced light, a bake waits after each pass until the view shows its light (pictures
    // and tests of one exact pass); otherwise it never waits for the screen.
    void SetPacedLight(bool paced) { pacedLight_ = paced; }

    // This window and (with `toolWindows`) the windows it owns, as they are on the screen, in one
    // picture.
    QImage Screenshot(bool toolWindows = true);

    // Plug-ins -> Veltrane.
    void InvokePlugin();

    // Auto bake: each committed light edit starts "Bake All" with the tool window's settings, in
    // the background; a further edit stops it and starts again. Remembered between runs.
    void SetAutoBake(bool on);
    bool AutoBake() const { return autoBake_; }
    bool AutoBakeRunning() const { return autoBakeRunning_; }

signals:
    // The view shows the light of a bake so far, after the pass `key` ("sun", "bounce1", ...).
    void provisionalLightShown(const QString& key);
    // A bake started by Auto bake has ended: `completed` when its light is in the level (the
    // view shows it from the next frame on), otherwise it was stopped.
    void autoBakeEnded(bool completed);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateGui();
    void CreateActions();
    void ConnectObservers();

    void OpenFromDialog();
    bool MaybeSave();
    void UndoLast();
    void RedoLast();
    void FrameSelectionOrAll();

    void RunButton(const dlg::Control& button, const std::function<void()>& press);
    // While busy nothing can be edited; with `lightsEditable` (a bake that follows light edits)
    // the lights still can, their changes waiting until the bake has stopped.
    void SetBusy(bool busy, bool lightsEditable = false);
    // Runs a light change now, or stops the running bake and runs it after.
    void ApplyLightChange(std::function<void()> change);
    void QueueAutoBake();
    void StartAutoBake();

    // Tells the layer that this window was minimised or restored, once no command runs.
    void NotifyOwnerState();

    void RefreshLayers();
    void RefreshCounts();
    void RefreshTitle();
    // The title and the Undo and Redo entries, after any change of the history.
    void RefreshHistory();
    void AppendMessage(int level, const QString& text);
    void Tell(const QString& title, const QString& text);

    Mode mode_;
    EditorDocument document_;
    PluginModule plugin_;
    LevelView* view_ = nullptr;
    QListWidget* layers_ = nullptr;
    QListWidget* messages_ = nullptr;
    LightsPanel* lightsPanel_ = nullptr;
    LightProperties* properties_ = nullptr;
    LightTools* lightTools_ = nullptr;
    FileActions* files_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* pass_ = nullptr;
    ProgressStrip* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::map<QString, QAction*> actions_;
    WindowPresenter* presenter_ = nullptr;
    LevelSaving* saving_ = nullptr;
    editor::RunningCommand* running_ = nullptr;
    QString runningLabel_; // the running command's name, for the notes of refused shortcuts
    std::int64_t lastWaitMs_ = 0;
    double lastFirstLight_ = -1.0;
    bool lastFaulted_ = false;
    bool pacedLight_ = false;
    bool ownerMinimized_ = false; // as last told to the layer
    bool autoBake_ = false;
    bool autoBakeQueued_ = false;
    bool autoBakeRunning_ = false;
    bool autoBakeStarting_ = false;                     // the next command is the auto bake's
    std::vector<std::function<void()>> waitingChanges_; // light changes made during a bake
};

} // namespace editor
