/*
 * Builds the editor's window and routes what the user does to the document, the command runner and
 * the view. The constructor makes the parts in dependency order and then joins them with signals.
 * Light edits go through the runner's Edit() and button presses in the plug-in's window through
 * its Run(); the runner's started and ended signals drive SetBusy(), which decides what stays
 * usable meanwhile. Changes of the document come back as signals that refresh the title, the
 * counts and the Undo and Redo entries. Undo, closing and owner notices first ask IsRunning(),
 * because a running command is working on the level.
 */
#include "apps/editor/MainWindow.h"

#include "apps/editor/AutoBake.h"
#include "apps/editor/BusyShortcuts.h"
#include "apps/editor/CommandProgress.h"
#include "apps/editor/CommandRunner.h"
#include "apps/editor/FileActions.h"
#include "apps/editor/HelpWindows.h"
#include "apps/editor/HistoryLabels.h"
#include "apps/editor/LayersPanel.h"
#include "apps/editor/LevelSaving.h"
#include "apps/editor/LevelView.h"
#include "apps/editor/LightProperties.h"
#include "apps/editor/LightTools.h"
#include "apps/editor/LightsPanel.h"
#include "apps/editor/MessageList.h"
#include "apps/editor/ToolCommands.h"
#include "apps/editor/ViewScene.h"
#include "apps/editor/WindowPicture.h"
#include "platform/dialog/WindowRegistry.h"
#include "ui/VeltraneControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <utility>

namespace editor {
namespace {

// What may still be used while a bake that follows light edits runs: the view's own settings
// and the light tools, whose changes wait for the bake to stop.
bool StaysWhileLightsEditable(const QString& action) {
    // The strings must match the keys that CreateActions() stores in actions_. A name missing
    // here, such as "undo" or "save", is switched off by SetBusy() during such a bake too.
    static const QStringList names = {"lit",         "unlit",        "lightOnly", "wireframe",
                                      "frameAll",    "lightMarkers", "addLight",  "duplicateLight",
                                      "deleteLight", "snap",         "autoBake",  "keys",
                                      "about"};
    return names.contains(action);
}

} // namespace

// The order of the steps matters: CreateGui() hands runner_ to the progress display,
// CreateActions() reads autoBake_, files_ and view_, and the connections need the finished panels.
// Lambdas may name members made later, such as saving_ or presenter_, because they capture this
// and read the member when they are called.
MainWindow::MainWindow(Mode mode, std::filesystem::path pluginPath)
    : mode_(mode), plugin_(std::move(pluginPath)) {
    document_.SetMainWindow(this);
    runner_ = new CommandRunner(document_, plugin_, this);
    // PressBakeAll() reads presenter_, which is still null here, so the callback must not be
    // called before the constructor is done.
    autoBake_ = new AutoBake(
        document_, *runner_, [this] { return PressBakeAll(); }, this);
    CreateGui();
    saving_ = new LevelSaving(
        document_, this, mode == Mode::Interactive,
        {[this](const QString& text) { messages_->Append(kHostMessage_Error, text); },
         [this](const QString& text) { statusBar()->showMessage(text, 4000); }});
    CreateActions();
    ConnectObservers();
    ConnectRunner();
    // The actions are gathered anew at each call, so the list follows actions_ without a second
    // copy to keep in step.
    new BusyShortcuts({[this] {
                           std::vector<QAction*> actions;
                           for (const auto& entry : actions_) {
                               actions.push_back(entry.second);
                           }
                           return actions;
                       },
                       [this] { return runner_->RunningLabel(); },
                       [this](const QString& text) { statusBar()->showMessage(text, 6000); }},
                      this);
    presenter_ = new WindowPresenter(
        this,
        [this](const dlg::Control& button, const std::function<void()>& press) {
            // Starting() is read at each press, not once when the presenter is made, since its
            // answer can differ from one press to the next.
            runner_->Run(ToolButtonCommand(button, press, autoBake_->Starting()));
        },
        mode == Mode::Scripted ? WindowPresenter::Answers::Safe
                               : WindowPresenter::Answers::Interactive);
    // Needs counts_ and the undo and redo actions, so it cannot move above CreateGui() or
    // CreateActions(). Until a level is opened the title begins with "no level".
    RefreshTitle();
}

MainWindow::~MainWindow() {
    // The plug-in goes first: it destroys its window while the presenter still watches.
    plugin_.Unload();
    delete presenter_;
}

void MainWindow::CreateGui() {
    view_ = new LevelView(this);
    setCentralWidget(view_);
    // Connected before the window's own observers: the view is up to date when they run.
    new ViewScene(document_, *view_, this);

    const auto dock = [this](QWidget* panel, const QString& title, const char* name,
                             Qt::DockWidgetArea area) {
        auto* widget = new QDockWidget(title, this);
        widget->setObjectName(name);
        widget->setWidget(panel);
        // DockWidgetClosable is left out on purpose of use: a panel can be moved or floated but
        // not closed, and CreateActions() makes no entry that would bring a closed one back.
        widget->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        addDockWidget(area, widget);
        return widget;
    };
    layers_ = new LayersPanel(document_);
    QDockWidget* layersDock = dock(layers_, tr("Layers"), "layersDock", Qt::LeftDockWidgetArea);
    messages_ = new MessageList;
    QDockWidget* messagesDock =
        dock(messages_, tr("Messages"), "messagesDock", Qt::BottomDockWidgetArea);
    lightsPanel_ = new LightsPanel(document_);
    QDockWidget* lightsDock =
        dock(lightsPanel_, tr("Lights"), "lightsDock", Qt::RightDockWidgetArea);
    properties_ = new LightProperties(document_);
    QDockWidget* propertiesDock =
        dock(properties_, tr("Properties"), "propertiesDock", Qt::RightDockWidgetArea);
    // Both docks were added to the right area; this puts Properties below Lights, which the
    // vertical sizes set further down rely on.
    splitDockWidget(lightsDock, propertiesDock, Qt::Vertical);

    // The template is asked of properties_ when a tool needs it, so it reflects the panel at that
    // moment. Changes are handed to Edit() instead of being applied directly, because a running
    // bake may have to stop first.
    lightTools_ = new LightTools(
        document_, *view_, [this] { return properties_->Template(); },
        [this](std::function<void()> change) { runner_->Edit(std::move(change)); }, this);

    resizeDocks({layersDock, lightsDock}, {180, 300}, Qt::Horizontal);
    resizeDocks({messagesDock}, {150}, Qt::Vertical);
    resizeDocks({lightsDock, propertiesDock}, {220, 380}, Qt::Vertical);
    CreateStatusBar();
    resize(1280, 800);

    files_ =
        new FileActions(document_, *this, mode_ == Mode::Interactive,
                        {[this] { return runner_->IsRunning(); },
                         [this](const QString& level) {
                             // False means that the open itself failed. When SaveChangesFirst()
                             // returns false, the || yields true without calling OpenLevel(), so a
                             // declined question does not count as a failure and the present level
                             // stays.
                             return !saving_->SaveChangesFirst() || OpenLevel(level.toStdString());
                         }});
}

void MainWindow::CreateStatusBar() {
    counts_ = new QLabel;
    // A temporary showMessage() text hides this label until it times out, while progress_, added
    // as a permanent widget, stays in sight. The stretch of 1 gives the label the spare width.
    statusBar()->addWidget(counts_, 1);
    progress_ = new CommandProgress(*runner_);
    statusBar()->addPermanentWidget(progress_);
}

void MainWindow::CreateActions() {
    struct Entry {
        const char* name;
        const char* menu;
        QString text;
        QKeySequence shortcut;
        std::function<void()> run;
        bool checkable = false;
    };
    // The handlers look their action up in actions_ when they run, as the actions do not exist yet
    // while this table is built. Qt flips a checkable action before it emits triggered, so
    // isChecked() already gives the new state.
    const Entry entries[] = {
        {"open", "&File", tr("&Open..."), QKeySequence::Open, [this] { OpenFromDialog(); }},
        {"save", "&File", tr("&Save"), QKeySequence::Save, [this] { saving_->Save(); }},
        {"saveAs", "&File", tr("Save &As..."), QKeySequence::SaveAs, [this] { saving_->SaveAs(); }},
        {"reload", "&File", tr("&Reload"), QKeySequence(Qt::CTRL | Qt::Key_R),
         [this] { files_->Reload(); }},
        {"exportGltf", "&File", tr("&Export glTF..."), QKeySequence(Qt::CTRL | Qt::Key_E),
         [this] { files_->Export(); }},
        {"quit", "&File", tr("&Quit"), QKeySequence::Quit, [this] { close(); }},
        {"undo", "&Edit", tr("&Undo"), QKeySequence::Undo, [this] { UndoLast(); }},
        {"redo", "&Edit", tr("&Redo"), QKeySequence(), [this] { RedoLast(); }},
        {"lit", "&View", tr("&Lit"), QKeySequence(Qt::Key_F5),
         [this] { view_->SetShadeMode(ShadeMode::Lit); }, true},
        {"unlit", "&View", tr("&Unlit"), QKeySequence(Qt::Key_F6),
         [this] { view_->SetShadeMode(ShadeMode::Unlit); }, true},
        {"lightOnly", "&View", tr("Light &Only"), QKeySequence(Qt::Key_F9),
         [this] { view_->SetShadeMode(ShadeMode::LightOnly); }, true},
        {"wireframe", "&View", tr("&Wireframe"), QKeySequence(Qt::Key_F7),
         [this] { view_->SetWireframe(actions_.at("wireframe")->isChecked()); }, true},
        {"frameAll", "&View", tr("&Frame All"), QKeySequence(Qt::Key_Home),
         [this] { view_->FrameAll(); }},
        {"lightMarkers", "&View", tr("Light &Markers"), QKeySequence(Qt::Key_F8),
         [this] { view_->SetMarkersShown(actions_.at("lightMarkers")->isChecked()); }, true},
        {"addLight", "&Light", tr("&Add Light Tool (Ctrl + Click a Surface)"), QKeySequence(),
         [this] { view_->SetAddLightTool(actions_.at("addLight")->isChecked()); }, true},
        {"duplicateLight", "&Light", tr("&Duplicate Light"), QKeySequence(Qt::CTRL | Qt::Key_D),
         [this] { lightTools_->DuplicateSelected(); }},
        {"deleteLight", "&Light", tr("D&elete Light"), QKeySequence::Delete,
         [this] { lightTools_->DeleteSelected(); }},
        {"snap", "&Light", tr("&Snap to Grid"), QKeySequence(Qt::Key_G),
         [this] { lightTools_->SetSnap(actions_.at("snap")->isChecked()); }, true},
        {"veltrane", "&Plug-ins", "Veltrane", QKeySequence(), [this] { InvokePlugin(); }},
        {"autoBake", "&Plug-ins", tr("&Auto Bake"), QKeySequence(),
         [this] { autoBake_->SetOn(actions_.at("autoBake")->isChecked()); }, true},
        {"keys", "&Help", tr("&Keys and Mouse"), QKeySequence::HelpContents,
         [this] { ShowKeysWindow(*this, *menuBar()); }},
        {"about", "&Help", tr("&About Veltrane Editor"), QKeySequence(),
         [this] {
             ShowAbout(*this, QString::fromStdString(plugin_.Path().string()),
                       view_->OpenGlDriver());
         }},
    };
    std::map<QString, QMenu*> menus;
    for (const Entry& entry : entries) {
        // The reference is to the map's own slot, so the first entry of a menu creates it and
        // later ones find it. The order of the table thereby sets the order in the menu bar. The
        // keys are the untranslated titles, which keeps the menus.at() calls below working in any
        // language.
        QMenu*& menu = menus[entry.menu];
        if (menu == nullptr) {
            menu = menuBar()->addMenu(tr(entry.menu));
        }
        auto* action = new QAction(entry.text, this);
        action->setObjectName(entry.name);
        action->setShortcut(entry.shortcut);
        action->setCheckable(entry.checkable);
        connect(action, &QAction::triggered, this, entry.run);
        menu->addAction(action);
        actions_[entry.name] = action;
    }
    // An action group is exclusive by default: checking one of the three shading modes unchecks
    // the other two.
    auto* shading = new QActionGroup(this);
    shading->addAction(actions_.at("lit"));
    shading->addAction(actions_.at("unlit"));
    shading->addAction(actions_.at("lightOnly"));
    // Each insertion goes before the named action, so the menu reads Open, the recent levels,
    // Save, Save As, separator, Reload, Export, separator, Quit.
    menus.at("&File")->insertMenu(actions_.at("save"), files_->RecentMenu());
    menus.at("&File")->insertSeparator(actions_.at("reload"));
    menus.at("&File")->insertSeparator(actions_.at("quit"));
    // setChecked() does not emit triggered, so this and the calls below set the check marks
    // without running the handlers; the marks have to agree with the state the view and the tools
    // already have.
    actions_.at("lit")->setChecked(true);
    actions_.at("wireframe")->setChecked(view_->Wireframe());
    // The table holds one shortcut per entry and Redo has two, so its entry there is empty and
    // both are set here.
    actions_.at("redo")->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    ShowHistory(*actions_.at("undo"), *actions_.at("redo"), document_);
    actions_.at("lightMarkers")->setChecked(view_->MarkersShown());
    actions_.at("autoBake")->setChecked(autoBake_->On());
    // With this context the Delete key acts while the focus is in the view or the Lights panel,
    // the widgets the action is added to below. A window-wide shortcut would also remove the light
    // when Delete is pressed elsewhere, as in a field of the Properties panel.
    actions_.at("deleteLight")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view_->addAction(actions_.at("deleteLight"));
    lightsPanel_->addAction(actions_.at("deleteLight"));

    // Grid sizes in level units.
    QMenu* grid = menus.at("&Light")->addMenu(tr("&Grid Size"));
    auto* sizes = new QActionGroup(this);
    // These sizes are powers of two, which floating point holds exactly, so the == below can find
    // the current one; if none equals it, no entry is checked. The object names come out as
    // "grid0.125" or "grid1". The actions are not put in actions_, so Action() does not find them
    // and SetBusy() reaches them through the menu bar alone.
    for (const double size : {0.125, 0.25, 0.5, 1.0, 2.0}) {
        QAction* action = grid->addAction(QString::number(size));
        action->setObjectName(QStringLiteral("grid%1").arg(size));
        action->setCheckable(true);
        action->setChecked(size == lightTools_->GridSize());
        sizes->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, size] { lightTools_->SetGridSize(size); });
    }
}

void MainWindow::ConnectObservers() {
    connect(&document_, &EditorDocument::levelReplaced, this, [this] {
        RefreshTitle();
        // The plug-in's window shows the settings of the level it was shown for.
        presenter_->ReshowVisible();
    });
    connect(&document_, &EditorDocument::levelChanged, this, &MainWindow::RefreshTitle);
    connect(&document_, &EditorDocument::storedLightChanged, this, &MainWindow::RefreshTitle);
    connect(&document_, &EditorDocument::modifiedChanged, this, &MainWindow::RefreshTitle);
    // A change of the history leaves the counts alone, so this takes the narrower RefreshHistory()
    // and avoids counting the level's surfaces and vertices again.
    connect(&document_, &EditorDocument::historyChanged, this, &MainWindow::RefreshHistory);
    connect(&document_, &EditorDocument::messagePosted, messages_, &MessageList::Append);
    connect(files_, &FileActions::message, messages_, &MessageList::Append);

    connect(view_, &LevelView::sectorClicked, this, [this](int sector, bool toggle) {
        toggle ? document_.ToggleSelected(sector) : document_.SelectOnly(sector);
    });
    connect(view_, &LevelView::emptyClicked, this, [this] { document_.ClearSelection(); });
    connect(view_, &LevelView::frameRequested, this, &MainWindow::FrameSelectionOrAll);
    connect(view_, &LevelView::lightClicked, &document_, &EditorDocument::SelectLight);
    connect(view_, &LevelView::deleteRequested, lightTools_, &LightTools::DeleteSelected);
    connect(lightsPanel_, &LightsPanel::lightChosen, &document_, &EditorDocument::SelectLight);
    connect(properties_, &LightProperties::changeRequested, this,
            [this](int index, const RefLight& light, const QString& label) {
                // The light and its label are copied into the closure, because Edit() may run it
                // after this slot has returned, once a bake has stopped.
                runner_->Edit(
                    [this, index, light, label] { document_.ChangeLight(index, light, label); });
            });
    connect(&document_, &EditorDocument::lightsChanged, this, &MainWindow::RefreshCounts);
}

void MainWindow::ConnectRunner() {
    connect(runner_, &CommandRunner::started, this,
            [this](const QString&, bool lightsEditable) { SetBusy(true, lightsEditable); });
    connect(runner_, &CommandRunner::provisionalLight, view_,
            [this](const QString&, const std::vector<HostVertexLight>& lights) {
                view_->ShowLight(lights);
            });
    // Closes the loop of provisionalLight above: the runner hands light to the view, and the view
    // reports back when it has been presented.
    connect(view_, &LevelView::lightPresented, runner_, &CommandRunner::NoteLightOnScreen);
    connect(runner_, &CommandRunner::message, messages_, &MessageList::Append);
    // NotifyOwnerState() and the Undo and Redo part of RefreshTitle() do nothing while IsRunning()
    // is true, so both are made up for here. This depends on the runner no longer counting as
    // running when it emits ended.
    connect(runner_, &CommandRunner::ended, this, [this] {
        SetBusy(false);
        NotifyOwnerState();
        RefreshTitle();
    });
    connect(autoBake_, &AutoBake::switched, this, [this](bool on) {
        // Brings the menu entry in line when Auto Bake is switched from elsewhere. As setChecked()
        // does not emit triggered, SetOn() is not called back.
        if (QAction* action = Action("autoBake"); action && action->isChecked() != on) {
            action->setChecked(on);
        }
    });
    connect(autoBake_, &AutoBake::message, messages_, &MessageList::Append);
}

// --- files ------------------------------------------------------------------------------

bool MainWindow::OpenLevel(const std::filesystem::path& path, QString* error) {
    // The fault is collected here even when the caller passes no error, since the message box
    // needs it. On success *error is left as it was.
    QString fault;
    if (!document_.Open(path, &fault)) {
        if (mode_ == Mode::Interactive) {
            QMessageBox::critical(this, tr("Cannot open the level"), fault);
        }
        if (error != nullptr) {
            *error = fault;
        }
        return false;
    }
    return true;
}

void MainWindow::OpenFromDialog() {
    // The question about unsaved changes comes before the file dialog. Cancelling the dialog
    // afterwards gives an empty name, and the present level stays open.
    if (!saving_->SaveChangesFirst()) {
        return;
    }
    const QString file = QFileDialog::getOpenFileName(this, tr("Open Level"), QString(),
                                                      tr("Levels (*.level.json);;All files (*)"));
    if (!file.isEmpty()) {
        OpenLevel(file.toStdString());
    }
}

// File -> Quit calls close() and so passes through here as well. The running command is checked
// first, so that no question about saving is put while the level is being worked on.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (runner_->IsRunning()) {
        // The command is working on the level: the window cannot go before it ends.
        statusBar()->showMessage(tr("Wait for the command to end, or cancel it."), 4000);
        event->ignore();
        return;
    }
    if (!saving_->SaveChangesFirst()) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // Maximising sends this event too; NotifyOwnerState() drops it, because the minimised
        // state is the same as last told.
        NotifyOwnerState();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::NotifyOwnerState() {
    // The plug-in's windows hear of it through their show handlers, which must not run in the
    // middle of one of its commands: then it is told when the command has ended.
    if (runner_->IsRunning() || isMinimized() == ownerMinimized_) {
        return;
    }
    // Stored before the call, so that a state change arriving during the notice is compared with
    // what is being told now. If the window is minimised during a bake, the notice goes out at its
    // end; if it is minimised and restored during the same bake, none is sent.
    ownerMinimized_ = isMinimized();
    if (ownerMinimized_) {
        dlg::NotifyOwnerMinimized(this);
    } else {
        dlg::NotifyOwnerRestored(this);
    }
}

// The text goes to the Messages panel in both modes; the modal box is kept for Interactive, as in
// Scripted mode nobody is there to close it.
void MainWindow::Tell(const QString& title, const QString& text) {
    messages_->Append(kHostMessage_Error, text);
    if (mode_ == Mode::Interactive) {
        QMessageBox::critical(this, title, text);
    }
}

// --- the plug-in --------------------------------------------------------------------------

void MainWindow::InvokePlugin() {
    QString error;
    QStringList said;
    // NotLoaded comes with its reason in error, Refused with the plug-in's own lines in said. Any
    // other result passes without a word.
    const PluginModule::Result result = document_.InvokePlugin(plugin_, &error, &said);
    if (result == PluginModule::Result::NotLoaded) {
        Tell(tr("Veltrane"), error);
    } else if (result == PluginModule::Result::Refused) {
        // The plug-in said why through the host; show it where the user looks.
        if (mode_ == Mode::Interactive) {
            QMessageBox::critical(this, tr("Veltrane"), said.join('\n'));
        }
    }
}

PresentedWindow* MainWindow::ToolWindow() const {
    return presenter_->FindByTemplate(IDD_VELTRANE);
}

bool MainWindow::PressBakeAll() {
    // The tool window's settings are the bake's: it is opened when it is not up.
    PresentedWindow* tool = ToolWindow();
    // A hidden tool window still exists, so both the pointer and the visibility are tested. The
    // pointer is fetched again after InvokePlugin(), which may have made the window just now or
    // failed to.
    if (tool == nullptr || !tool->isVisible()) {
        InvokePlugin();
        tool = ToolWindow();
    }
    auto* bake =
        tool != nullptr ? qobject_cast<QAbstractButton*>(tool->WidgetFor(IDC_BAKE_ALL)) : nullptr;
    // The button is null when there is no tool window or when the control is no button, since
    // qobject_cast turns a null or a wrong type into null.
    if (bake == nullptr || !bake->isEnabled()) {
        return false;
    }
    // The click takes the same path as one by the user, through the presenter's callback to the
    // runner. True tells that the button was pressed, not that the bake succeeded.
    bake->click();
    return true;
}

// Serves three states: idle, busy, and busy with the lights still editable. The layers and the
// picking of sectors are off in both busy states; the light panels and light editing are off in
// the plain busy state alone.
void MainWindow::SetBusy(bool busy, bool lightsEditable) {
    // The menu bar must stay on while lights are editable, or the entries that remain enabled
    // could not be reached in it.
    menuBar()->setEnabled(!busy || lightsEditable);
    for (auto& [name, action] : actions_) {
        // For example, "lit" stays on during a bake that follows light edits but goes off during
        // any other command, while "undo" goes off in both.
        action->setEnabled(!busy || (lightsEditable && StaysWhileLightsEditable(name)));
    }
    if (!busy) {
        // Must follow the loop, which has just enabled Undo and Redo whether or not there is
        // anything to undo or redo.
        ShowHistory(*actions_.at("undo"), *actions_.at("redo"), document_);
    }
    layers_->setEnabled(!busy);
    lightsPanel_->setEnabled(!busy || lightsEditable);
    properties_->setEnabled(!busy || lightsEditable);
    view_->SetPickingEnabled(!busy);
    view_->SetLightEditingEnabled(!busy || lightsEditable);
    // Paced light wants each pass's picture whole, at once.
    view_->SetDrawInSteps(busy && !runner_->PacedLight());
    presenter_->SetBusy(busy);
}

void MainWindow::UndoLast() {
    // Undoing would change the level under a running command, so the request is dropped, not
    // queued.
    if (!runner_->IsRunning()) {
        document_.Undo();
    }
}

void MainWindow::RedoLast() {
    if (!runner_->IsRunning()) {
        document_.Redo();
    }
}

void MainWindow::FrameSelectionOrAll() {
    if (document_.Selection().empty()) {
        view_->FrameAll();
    } else {
        view_->FrameSectors(document_.Selection());
    }
}

// --- views of the document ----------------------------------------------------------------

void MainWindow::RefreshCounts() {
    // The constructor gets here before any level is open, so Level() must be callable then too.
    const RefLevel& level = document_.Level();
    const LevelCounts counts = CountSurfacesAndVertices(level);
    counts_->setText(tr("Sectors: %1   Surfaces: %2   Vertices: %3   Lights: %4")
                         .arg(level.sectors.size())
                         .arg(counts.surfaces)
                         .arg(counts.vertices)
                         .arg(level.lights.size()));
}

// RefreshHistory() writes the window title itself; this adds the counts, for changes that may
// touch the level's content.
void MainWindow::RefreshTitle() {
    RefreshHistory();
    RefreshCounts();
}

void MainWindow::RefreshHistory() {
    const QString name = document_.HasLevel()
                             ? QString::fromStdString(document_.Path().filename().string())
                             : tr("no level");
    // The two-argument arg() fills both places in one pass, so a "%2" within a file name is not
    // taken for a place to fill. A modified cave.level.json gives "cave.level.json * - Veltrane
    // Editor".
    setWindowTitle(QString("%1%2 - Veltrane Editor")
                       .arg(name, document_.IsModified() ? QStringLiteral(" *") : QString()));
    // During a command SetBusy() has both entries off, and ShowHistory() could turn them on again.
    // They are brought up to date when the command ends.
    if (!runner_->IsRunning()) {
        ShowHistory(*actions_.at("undo"), *actions_.at("redo"), document_);
    }
}

QListWidget& MainWindow::Messages() {
    return *messages_;
}

QListWidget& MainWindow::Layers() {
    return *layers_;
}

QPushButton& MainWindow::CancelButton() {
    return progress_->CancelButton();
}

ProgressStrip& MainWindow::ProgressBar() {
    return progress_->Strip();
}

QAction* MainWindow::Action(const QString& name) const {
    // find() is used because at() would throw for an unknown name; callers get null and have to
    // check for it.
    const auto found = actions_.find(name);
    return found != actions_.end() ? found->second : nullptr;
}

QImage MainWindow::Screenshot(bool toolWindows) {
    // The tool window and the keys window over the main window, each where it is on the screen.
    std::vector<QWidget*> owned;
    if (PresentedWindow* tool = ToolWindow(); toolWindows && tool && tool->isVisible()) {
        owned.push_back(tool);
    }
    // The search is limited to direct children, so a keys window belonging to another widget is
    // not picked up.
    for (KeysWindow* keys : findChildren<KeysWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (keys->isVisible()) {
            owned.push_back(keys);
        }
    }
    return PictureOfWindows(*this, owned);
}

} // namespace editor
