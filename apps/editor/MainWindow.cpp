#include "apps/editor/MainWindow.h"

#include "apps/editor/BusyShortcuts.h"
#include "apps/editor/FileActions.h"
#include "apps/editor/HelpWindows.h"
#include "apps/editor/HistoryLabels.h"
#include "apps/editor/LevelSaving.h"
#include "apps/editor/LevelView.h"
#include "apps/editor/LightProperties.h"
#include "apps/editor/LightTools.h"
#include "apps/editor/LightsPanel.h"
#include "apps/editor/RunningCommand.h"
#include "apps/editor/ViewScene.h"
#include "platform/dialog/HandlerFaults.h"
#include "platform/dialog/WindowRegistry.h"
#include "ui/VeltraneControls.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <utility>

namespace editor {
namespace {

// The commands that hear the monitor's answer, and so can be cancelled.
bool OffersCancel(int id) {
    return id == IDC_BAKE_ALL || id == IDC_BAKE_SELECTED || id == IDC_BAKE_VISIBLE_LAYERS ||
           id == IDC_CLEAVE_ALL;
}

bool IsLightTool(int id) {
    return id == IDC_SELECT_SUN || id == IDC_SELECT_SKY || id == IDC_SELECT_ANCHOR;
}

QString Simplified(const std::string& caption) {
    return QString::fromStdString(caption).simplified();
}

// What may still be used while a bake that follows light edits runs: the view's own settings
// and the light tools, whose changes wait for the bake to stop.
bool StaysWhileLightsEditable(const QString& action) {
    static const QStringList names = {"lit",         "unlit",        "lightOnly", "wireframe",
                                      "frameAll",    "lightMarkers", "addLight",  "duplicateLight",
                                      "deleteLight", "snap",         "autoBake",  "keys",
                                      "about"};
    return names.contains(action);
}

constexpr const char* kAutoBakeSetting = "autoBake";
constexpr int kFoldWindow = 8; // a repeated message folds into one of the last this many

// A message's shape: its words without the numbers, so that "Finished light bake in 1.2
// seconds." folds into "Finished light bake in 0.9 seconds.".
QString Shape(const QString& text) {
    static const QRegularExpression numbers(QStringLiteral("[0-9][0-9.,]*"));
    return QString(text).replace(numbers, QStringLiteral("#"));
}

} // namespace

MainWindow::MainWindow(Mode mode, std::filesystem::path pluginPath)
    : mode_(mode), plugin_(std::move(pluginPath)) {
    document_.SetMainWindow(this);
    autoBake_ = QSettings().value(kAutoBakeSetting, false).toBool();
    CreateGui();
    saving_ =
        new LevelSaving(document_, this, mode == Mode::Interactive,
                        {[this](const QString& text) { AppendMessage(kHostMessage_Error, text); },
                         [this](const QString& text) { statusBar()->showMessage(text, 4000); }});
    CreateActions();
    ConnectObservers();
    new BusyShortcuts({[this] {
                           std::vector<QAction*> actions;
                           for (const auto& entry : actions_) {
                               actions.push_back(entry.second);
                           }
                           return actions;
                       },
                       [this] { return running_ != nullptr ? runningLabel_ : QString(); },
                       [this](const QString& text) { statusBar()->showMessage(text, 6000); }},
                      this);
    presenter_ = new WindowPresenter(
        this,
        [this](const dlg::Control& button, const std::function<void()>& press) {
            RunButton(button, press);
        },
        mode == Mode::Scripted ? WindowPresenter::Answers::Safe
                               : WindowPresenter::Answers::Interactive);
    RefreshTitle();
    RefreshCounts();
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

    layers_ = new QListWidget;
    layers_->setObjectName("layers");
    auto* layersDock = new QDockWidget(tr("Layers"), this);
    layersDock->setObjectName("layersDock");
    layersDock->setWidget(layers_);
    layersDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::LeftDockWidgetArea, layersDock);

    messages_ = new QListWidget;
    messages_->setObjectName("messages");
    messages_->setWordWrap(true);
    auto* messagesDock = new QDockWidget(tr("Messages"), this);
    messagesDock->setObjectName("messagesDock");
    messagesDock->setWidget(messages_);
    messagesDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::BottomDockWidgetArea, messagesDock);
    lightsPanel_ = new LightsPanel(document_);
    auto* lightsDock = new QDockWidget(tr("Lights"), this);
    lightsDock->setObjectName("lightsDock");
    lightsDock->setWidget(lightsPanel_);
    lightsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, lightsDock);

    properties_ = new LightProperties(document_);
    auto* propertiesDock = new QDockWidget(tr("Properties"), this);
    propertiesDock->setObjectName("propertiesDock");
    propertiesDock->setWidget(properties_);
    propertiesDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, propertiesDock);
    splitDockWidget(lightsDock, propertiesDock, Qt::Vertical);

    lightTools_ = new LightTools(
        document_, *view_, [this] { return properties_->Template(); },
        [this](std::function<void()> change) { ApplyLightChange(std::move(change)); }, this);

    resizeDocks({layersDock, lightsDock}, {180, 300}, Qt::Horizontal);
    resizeDocks({messagesDock}, {150}, Qt::Vertical);
    resizeDocks({lightsDock, propertiesDock}, {220, 380}, Qt::Vertical);

    counts_ = new QLabel;
    pass_ = new QLabel;
    progress_ = new ProgressStrip;
    cancel_ = new QPushButton(tr("Cancel"));
    cancel_->setObjectName("cancel");
    statusBar()->addWidget(counts_, 1);
    statusBar()->addPermanentWidget(pass_);
    statusBar()->addPermanentWidget(progress_);
    statusBar()->addPermanentWidget(cancel_);
    pass_->hide();
    progress_->hide();
    cancel_->hide();
    resize(1280, 800);

    files_ = new FileActions(
        document_, *this, mode_ == Mode::Interactive,
        {[this] { return running_ != nullptr; },
         [this](const QString& level) { return !MaybeSave() || OpenLevel(level.toStdString()); }});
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
         [this] { SetAutoBake(actions_.at("autoBake")->isChecked()); }, true},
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
    auto* shading = new QActionGroup(this);
    shading->addAction(actions_.at("lit"));
    shading->addAction(actions_.at("unlit"));
    shading->addAction(actions_.at("lightOnly"));
    menus.at("&File")->insertMenu(actions_.at("save"), files_->RecentMenu());
    menus.at("&File")->insertSeparator(actions_.at("reload"));
    menus.at("&File")->insertSeparator(actions_.at("quit"));
    actions_.at("lit")->setChecked(true);
    actions_.at("wireframe")->setChecked(view_->Wireframe());
    actions_.at("redo")->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    ShowHistory(*actions_.at("undo"), *actions_.at("redo"), document_);
    actions_.at("lightMarkers")->setChecked(view_->MarkersShown());
    actions_.at("autoBake")->setChecked(autoBake_);
    actions_.at("deleteLight")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view_->addAction(actions_.at("deleteLight"));
    lightsPanel_->addAction(actions_.at("deleteLight"));

    // Grid sizes in level units.
    QMenu* grid = menus.at("&Light")->addMenu(tr("&Grid Size"));
    auto* sizes = new QActionGroup(this);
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

void MainWindow::SetAutoBake(bool on) {
    autoBake_ = on;
    QSettings().setValue(kAutoBakeSetting, on);
    if (QAction* action = Action("autoBake"); action && action->isChecked() != on) {
        action->setChecked(on);
    }
}

void MainWindow::ConnectObservers() {
    connect(&document_, &EditorDocument::levelReplaced, this, [this] {
        RefreshLayers();
        RefreshTitle();
        // The plug-in's window shows the settings of the level it was shown for.
        presenter_->ReshowVisible();
    });
    connect(&document_, &EditorDocument::levelChanged, this, &MainWindow::RefreshTitle);
    connect(&document_, &EditorDocument::storedLightChanged, this, &MainWindow::RefreshTitle);
    connect(&document_, &EditorDocument::modifiedChanged, this, &MainWindow::RefreshTitle);
    connect(&document_, &EditorDocument::historyChanged, this, &MainWindow::RefreshHistory);
    connect(&document_, &EditorDocument::messagePosted, this, &MainWindow::AppendMessage);
    connect(files_, &FileActions::message, this, &MainWindow::AppendMessage);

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
                ApplyLightChange(
                    [this, index, light, label] { document_.ChangeLight(index, light, label); });
            });
    connect(&document_, &EditorDocument::lightEdited, this, &MainWindow::QueueAutoBake);
    connect(&document_, &EditorDocument::lightsChanged, this, &MainWindow::RefreshCounts);
    connect(view_, &LevelView::lightPresented, this, [this] {
        if (running_ != nullptr) {
            running_->NoteLightOnScreen();
        }
    });
    connect(layers_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        document_.SetLayerShown(layers_->row(item), item->checkState() == Qt::Checked);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (running_ != nullptr) {
            running_->RequestCancel();
            cancel_->setEnabled(false);
            pass_->setText(tr("Cancelling..."));
        }
    });
}

// --- files ------------------------------------------------------------------------------

bool MainWindow::OpenLevel(const std::filesystem::path& path, QString* error) {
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
    if (!MaybeSave()) {
        return;
    }
    const QString file = QFileDialog::getOpenFileName(this, tr("Open Level"), QString(),
                                                      tr("Levels (*.level.json);;All files (*)"));
    if (!file.isEmpty()) {
        OpenLevel(file.toStdString());
    }
}

bool MainWindow::MaybeSave() {
    if (!document_.IsModified()) {
        return true;
    }
    if (mode_ == Mode::Scripted) {
        return true; // a scripted run saves nothing behind the user's back and asks nobody
    }
    const auto answer = QMessageBox::warning(
        this, tr("Unsaved changes"),
        tr("The level %1 has unsaved changes. Save them?")
            .arg(QString::fromStdString(document_.Path().filename().string())),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        return saving_->Save();
    }
    return answer == QMessageBox::Discard;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_ != nullptr) {
        // The command is working on the level: the window cannot go before it ends.
        statusBar()->showMessage(tr("Wait for the command to end, or cancel it."), 4000);
        event->ignore();
        return;
    }
    if (!MaybeSave()) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        NotifyOwnerState();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::NotifyOwnerState() {
    // The plug-in's windows hear of it through their show handlers, which must not run in the
    // middle of one of its commands: then it is told when the command has ended.
    if (running_ != nullptr || isMinimized() == ownerMinimized_) {
        return;
    }
    ownerMinimized_ = isMinimized();
    if (ownerMinimized_) {
        dlg::NotifyOwnerMinimized(this);
    } else {
        dlg::NotifyOwnerRestored(this);
    }
}

void MainWindow::Tell(const QString& title, const QString& text) {
    AppendMessage(kHostMessage_Error, text);
    if (mode_ == Mode::Interactive) {
        QMessageBox::critical(this, title, text);
    }
}

// --- the plug-in --------------------------------------------------------------------------

void MainWindow::InvokePlugin() {
    QString error;
    QStringList said;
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

void MainWindow::RunButton(const dlg::Control& button, const std::function<void()>& press) {
    if (running_ != nullptr) {
        return;
    }
    const bool automatic = std::exchange(autoBakeStarting_, false);
    const QString label = Simplified(button.text);
    runningLabel_ = label;
    const std::size_t stepsBefore = document_.Host().UndoSteps().size();
    bool completed = false;
    {
        CommandScope transaction(document_, label,
                                 IsLightTool(button.id) ? EditorDocument::CommandKind::LightTool
                                                        : EditorDocument::CommandKind::Plain);
        RunningCommand command(
            label,
            {[this](const QString& pass, int percent) {
                 if (waitingChanges_.empty()) {
                     pass_->setText(pass);
                 }
                 progress_->SetPercent(percent);
             },
             [this](const QString& key, const std::vector<HostVertexLight>& lights) {
                 view_->ShowLight(lights);
                 emit provisionalLightShown(key);
             }},
            pacedLight_);
        running_ = &command;
        autoBakeRunning_ = automatic;
        SetBusy(true, automatic);
        cancel_->setVisible(OffersCancel(button.id));
        cancel_->setEnabled(true);
        plugin_.AttachMonitor(&command);
        // The dialog layer catches what the plug-in's handlers throw and the plug-in says why;
        // the count tells that the command failed.
        const std::size_t faultsBefore = dlg::HandlerFaultCount();
        command.Run(press);
        const bool failed = command.Faulted() || dlg::HandlerFaultCount() != faultsBefore;
        plugin_.AttachMonitor(nullptr);
        running_ = nullptr;
        autoBakeRunning_ = false;
        SetBusy(false);
        lastWaitMs_ = command.LongestWaitMs();
        lastFirstLight_ = command.FirstLightSeconds();
        lastFaulted_ = failed;

        if (failed) {
            if (command.Faulted()) {
                AppendMessage(kHostMessage_Error,
                              tr("%1 stopped with an unexpected fault.").arg(label));
            }
            // What it did before the fault is taken back, and the view shows the stored light
            // again at once, not the light of the passes that ran: nothing of a failed command
            // stays, as nothing of it is saved by the command line.
            transaction.RollBack();
        } else if (command.CancelRequested()) {
            // A bake stopped for a further edit says nothing: the next one follows at once.
            if (transaction.RollBack() && !automatic) {
                AppendMessage(kHostMessage_Info,
                              tr("%1 was cancelled; the level is as it was.").arg(label));
            }
        } else if (automatic) {
            // The edit and the bake it started undo as one step, named after the edit.
            while (stepsBefore > 0 && document_.Host().UndoSteps().size() > stepsBefore) {
                document_.Host().MergeLastUndoSteps();
            }
            completed = true;
        }
    }
    NotifyOwnerState();
    if (automatic) {
        RefreshTitle();
        emit autoBakeEnded(completed);
    }
    // The changes made while the bake ran, in order; each starts the next bake.
    std::vector<std::function<void()>> waiting = std::move(waitingChanges_);
    waitingChanges_.clear();
    for (const auto& change : waiting) {
        change();
    }
}

void MainWindow::ApplyLightChange(std::function<void()> change) {
    if (running_ == nullptr) {
        change();
        return;
    }
    if (!autoBakeRunning_) {
        return; // other commands keep the level to themselves
    }
    waitingChanges_.push_back(std::move(change));
    running_->RequestCancel();
    pass_->setText(tr("Stopping the bake for the new edit..."));
}

void MainWindow::QueueAutoBake() {
    if (!autoBake_ || autoBakeQueued_) {
        return;
    }
    autoBakeQueued_ = true;
    // After the edit's own handlers, from the event loop: never inside the edit's input event.
    QTimer::singleShot(0, this, &MainWindow::StartAutoBake);
}

void MainWindow::StartAutoBake() {
    autoBakeQueued_ = false;
    if (!autoBake_ || running_ != nullptr || !document_.HasLevel()) {
        return;
    }
    // The tool window's settings are the bake's: it is opened when it is not up.
    PresentedWindow* tool = ToolWindow();
    if (tool == nullptr || !tool->isVisible()) {
        InvokePlugin();
        tool = ToolWindow();
    }
    auto* bake =
        tool != nullptr ? qobject_cast<QAbstractButton*>(tool->WidgetFor(IDC_BAKE_ALL)) : nullptr;
    if (bake == nullptr || !bake->isEnabled()) {
        // Said once, not at every edit.
        SetAutoBake(false);
        AppendMessage(kHostMessage_Warning,
                      tr("Auto Bake is off: the plug-in's \"Bake All\" could not be pressed."));
        return;
    }
    autoBakeStarting_ = true;
    bake->click();
    autoBakeStarting_ = false;
}

void MainWindow::SetBusy(bool busy, bool lightsEditable) {
    menuBar()->setEnabled(!busy || lightsEditable);
    for (auto& [name, action] : actions_) {
        action->setEnabled(!busy || (lightsEditable && StaysWhileLightsEditable(name)));
    }
    if (!busy) {
        ShowHistory(*actions_.at("undo"), *actions_.at("redo"), document_);
    }
    layers_->setEnabled(!busy);
    lightsPanel_->setEnabled(!busy || lightsEditable);
    properties_->setEnabled(!busy || lightsEditable);
    view_->SetPickingEnabled(!busy);
    view_->SetLightEditingEnabled(!busy || lightsEditable);
    // Paced light wants each pass's picture whole, at once.
    view_->SetDrawInSteps(busy && !pacedLight_);
    presenter_->SetBusy(busy);
    pass_->setVisible(busy);
    progress_->setVisible(busy);
    if (!busy) {
        cancel_->hide();
    }
}

void MainWindow::UndoLast() {
    if (running_ == nullptr) {
        document_.Undo();
    }
}

void MainWindow::RedoLast() {
    if (running_ == nullptr) {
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

void MainWindow::RefreshLayers() {
    const QSignalBlocker block(layers_);
    layers_->clear();
    const auto& layers = document_.Level().layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(layers[i].name), layers_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(layers[i].shown ? Qt::Checked : Qt::Unchecked);
    }
}

void MainWindow::RefreshCounts() {
    const RefLevel& level = document_.Level();
    std::size_t surfaces = 0;
    std::size_t vertices = 0;
    for (const RefSector& sector : level.sectors) {
        surfaces += sector.surfaces.size();
        for (const RefSurface& surface : sector.surfaces) {
            vertices += surface.corners.size();
        }
    }
    counts_->setText(tr("Sectors: %1   Surfaces: %2   Vertices: %3   Lights: %4")
                         .arg(level.sectors.size())
                         .arg(surfaces)
                         .arg(vertices)
                         .arg(level.lights.size()));
}

void MainWindow::RefreshTitle() {
    RefreshHistory();
    RefreshCounts();
}

void MainWindow::RefreshHistory() {
    const QString name = document_.HasLevel()
                             ? QString::fromStdString(document_.Path().filename().string())
                             : tr("no level");
    setWindowTitle(QString("%1%2 - Veltrane Editor")
                       .arg(name, document_.IsModified() ? QStringLiteral(" *") : QString()));
    if (running_ == nullptr) {
        ShowHistory(*actions_.at("undo"), *actions_.at("redo"), document_);
    }
}

void MainWindow::AppendMessage(int level, const QString& text) {
    // A message like one of the last few (a bake after each edit says the same three things)
    // folds into it, with a count, instead of adding a line.
    const QString shape = Shape(text);
    for (int row = messages_->count() - 1; row >= std::max(0, messages_->count() - kFoldWindow);
         --row) {
        QListWidgetItem* item = messages_->item(row);
        if (item->data(Qt::UserRole).toInt() == level &&
            item->data(Qt::UserRole + 1).toString() == shape) {
            const int count = item->data(Qt::UserRole + 2).toInt() + 1;
            item->setData(Qt::UserRole + 2, count);
            item->setText(QStringLiteral("%1  (×%2)").arg(text).arg(count));
            messages_->scrollToBottom();
            return;
        }
    }
    auto* item = new QListWidgetItem(text, messages_);
    item->setData(Qt::UserRole, level);
    item->setData(Qt::UserRole + 1, shape);
    item->setData(Qt::UserRole + 2, 1);
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    if (level == kHostMessage_Warning) {
        icon = QStyle::SP_MessageBoxWarning;
        item->setForeground(QColor(0xa0, 0x60, 0x00));
    } else if (level == kHostMessage_Error) {
        icon = QStyle::SP_MessageBoxCritical;
        item->setForeground(QColor(0xc0, 0x20, 0x20));
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    item->setIcon(style()->standardIcon(icon));
    messages_->scrollToBottom();
}

QAction* MainWindow::Action(const QString& name) const {
    const auto found = actions_.find(name);
    return found != actions_.end() ? found->second : nullptr;
}

QImage MainWindow::Screenshot(bool toolWindows) {
    // Windows are placed by position on the screen, the main window first, the tool windows it
    // owns on top. Without a window manager a window has no title bar: the picture gets a plain
    // one, so that the window's caption shows.
    std::vector<QWidget*> windows = {this};
    if (PresentedWindow* tool = ToolWindow(); toolWindows && tool && tool->isVisible()) {
        windows.push_back(tool);
    }
    for (KeysWindow* keys : findChildren<KeysWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (keys->isVisible()) {
            windows.push_back(keys);
        }
    }
    const int barHeight = fontMetrics().height() + 8;
    const auto placed = [&](QWidget* window) {
        QRect rect(window->mapToGlobal(QPoint(0, 0)), window->size());
        const bool bare = window != this && window->frameGeometry() == window->geometry();
        return bare ? rect.adjusted(0, -barHeight, 0, 0) : rect;
    };
    QRect bounds;
    for (QWidget* window : windows) {
        bounds = bounds.united(placed(window));
    }
    QImage picture(bounds.size(), QImage::Format_RGB32);
    picture.fill(QColor(60, 60, 60));
    QPainter painter(&picture);
    for (QWidget* window : windows) {
        const QRect outer = placed(window).translated(-bounds.topLeft());
        const QPoint at = window->mapToGlobal(QPoint(0, 0)) - bounds.topLeft();
        if (outer.top() < at.y()) {
            const QRect bar(outer.topLeft(), QSize(outer.width(), at.y() - outer.top()));
            painter.fillRect(bar, QColor(52, 74, 110));
            painter.setPen(Qt::white);
            painter.drawText(bar.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             window->windowTitle());
            painter.drawText(bar.adjusted(8, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight,
                             QStringLiteral("\u2715"));
        }
        painter.drawPixmap(at, window->grab());
        if (window != this) {
            painter.setPen(QColor(20, 20, 20));
            painter.drawRect(outer.adjusted(0, 0, -1, -1));
        }
    }
    return picture;
}

} // namespace editor
