// The editor's commands under a virtual X server: a command's transaction is rolled back when it
// throws, when it is left unfinished and when it is cancelled, with the level byte for byte as
// before and the undo and redo history as it was; Cancel and the progress are offered to any
// command that reports its passes, not only to bakes. The commands here are the tests' own, run
// through the editor's command runner as the plug-in's are: they cut surfaces in undo steps of
// their own, as the cleave does, and fault or report where a test needs it.
#include "applib/demo/DemoProject.h"
#include "apps/editor/AutoBake.h"
#include "apps/editor/CommandRunner.h"
#include "apps/editor/EditorApp.h"
#include "apps/editor/MainWindow.h"
#include "apps/editor/ProgressStrip.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/support/ScratchFolder.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

using editor::CommandRunner;
using editor::EditorDocument;
using editor::MainWindow;

namespace {

// Cuts the first surface of `sector` through its centre, in the undo step open now, as the
// cleave does; true when the surface was cut.
bool CutFirstSurface(IHostEditor& host, int sector) {
    host.AddUndoSector(sector, 0, 2);
    double centre[3];
    double normal[3];
    IHostLevel& level = *host.GetLevel();
    if (host.GetSurfaceCenter(sector, 0, &centre[0], &centre[1], &centre[2]) < 0 ||
        level.GetSurfaceNormal(sector, 0, normal) < 0) {
        return false;
    }
    // A plane across the surface: its normal lies in the surface.
    const double across[3] = {std::abs(normal[0]) < 0.9 ? 1.0 : 0.0,
                              std::abs(normal[0]) < 0.9 ? 0.0 : 1.0, 0.0};
    return host.SplitSurface(sector, 0, across, centre[0], centre[1], centre[2]) >= 0;
}

bool HasMessage(QListWidget& messages, const QString& text) {
    return !messages.findItems(text, Qt::MatchContains).isEmpty();
}

} // namespace

class EditorCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<MainWindow> window_;

    MainWindow& Window() { return *window_; }
    EditorDocument& Document() { return window_->Document(); }
    RefHost& Host() { return window_->Document().Host(); }
    std::string Written() { return WriteLevel(Document().Level()); }

    // A step to undo and one to redo, so that a rollback must keep both as they were.
    void MakeHistory() {
        RefLight light = Document().Level().lights.at(0);
        light.intensity = 2.5;
        QVERIFY(Document().ChangeLight(0, light, "Light 0 Intensity"));
        light.range = 7.5;
        QVERIFY(Document().ChangeLight(0, light, "Light 0 Range"));
        QVERIFY(Document().Undo());
        QCOMPARE(Document().UndoLabel(), QString("Light 0 Intensity"));
        QCOMPARE(Document().RedoLabel(), QString("Light 0 Range"));
    }

    // Runs a command of the tests' own that opens an undo step, as the plug-in's do.
    CommandRunner::Command TestCommand(const QString& label,
                                       std::function<void(IHostBakeMonitor&)> work) {
        CommandRunner::Command command;
        command.label = label;
        command.cancelledNote = QString("\"%1\" was cancelled; the level is as it was.").arg(label);
        command.work = [this, label, work = std::move(work)](IHostBakeMonitor& monitor) {
            Host().StartUndo(label.toStdU16String().c_str());
            work(monitor);
        };
        return command;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // Auto bake's remembered state stays here
    }

    void init() {
        scratch_ = std::make_unique<ScratchFolder>();
        std::string error;
        QVERIFY2(WriteDemoProject(scratch_->Path(), &error), error.c_str());
        window_ =
            std::make_unique<MainWindow>(MainWindow::Mode::Scripted, editor::DefaultPluginPath());
        window_->AutoBaker().SetOn(false);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(window_->OpenLevel(scratch_->Path() / "demo.level.json"));
        MakeHistory();
    }

    void cleanup() {
        window_.reset();
        scratch_.reset();
    }

    // A command that throws after cutting surfaces keeps none of its cuts.
    void aCommandThatThrowsIsRolledBackByteForByte() {
        const std::string before = Written();
        const std::size_t steps = Host().UndoSteps().size();
        std::atomic<int> cuts{0};
        Window().Runner().Run(TestCommand("Half a Cleave", [&](IHostBakeMonitor&) {
            for (int sector = 0; sector < 3; ++sector) {
                cuts += CutFirstSurface(Host(), sector) ? 1 : 0;
            }
            throw std::runtime_error("a fault in the middle of the command");
        }));
        QCOMPARE(cuts.load(), 3); // the level had changed when the fault came
        QVERIFY(Window().Runner().LastCommand().outcome == CommandRunner::Outcome::Failed);
        QCOMPARE(Written(), before);
        QCOMPARE(Host().UndoSteps().size(), steps);
        QCOMPARE(Window().Action("undo")->text(), QString("&Undo Light 0 Intensity"));
        QCOMPARE(Window().Action("redo")->text(), QString("&Redo Light 0 Range"));
        QVERIFY(HasMessage(Window().Messages(), "Half a Cleave stopped with an unexpected fault."));
        QVERIFY(!Window().Runner().IsRunning());
        QVERIFY(Window().Action("undo")->isEnabled()); // the window is no longer busy
    }

    // The document's transaction: what a commit keeps, and what a rollback or a transaction left
    // unfinished by an exception takes back, with the history as it was.
    void aTransactionEndsInCommitOrIsRolledBack() {
        enum class End { Commit, RollBack, Exception };
        const struct {
            const char* name;
            End end;
        } cases[] = {
            // The commit last: its step takes the place of the step to redo.
            {"rollback", End::RollBack},
            {"left unfinished by an exception", End::Exception},
            {"commit", End::Commit},
        };
        for (const auto& c : cases) {
            const std::string before = Written();
            const std::size_t steps = Host().UndoSteps().size();
            try {
                editor::CommandTransaction transaction(Document(), "Cut");
                Host().StartUndo(u"Cut");
                QVERIFY2(CutFirstSurface(Host(), 1), c.name);
                QVERIFY2(Written() != before, c.name);
                if (c.end == End::Commit) {
                    transaction.Commit();
                } else if (c.end == End::RollBack) {
                    QVERIFY2(transaction.RollBack(), c.name);
                } else {
                    throw std::runtime_error("out of the command");
                }
            } catch (const std::runtime_error&) {
                QVERIFY2(c.end == End::Exception, c.name);
            }
            if (c.end == End::Commit) {
                QVERIFY2(Written() != before, c.name);
                QCOMPARE(Host().UndoSteps().size(), steps + 1);
                QCOMPARE(Document().UndoLabel(), QString("Cut"));
                QVERIFY2(!Document().CanRedo(), c.name); // a new step drops what could be redone
                QVERIFY(Document().Undo());
                QVERIFY(Document().Redo());
                QVERIFY(Document().Undo());
                QCOMPARE(Written(), before);
                continue;
            }
            QVERIFY2(Written() == before, c.name);
            QCOMPARE(Host().UndoSteps().size(), steps);
            QCOMPARE(Document().UndoLabel(), QString("Light 0 Intensity"));
            QCOMPARE(Document().RedoLabel(), QString("Light 0 Range"));
        }
    }

    // A command that reports its passes, as "Cleave All Shadows" does, is offered Cancel once it
    // reports, shows its pass in the status bar, stops at the monitor's answer, and leaves the
    // level byte for byte.
    void cancelOfACommandThatReportsLeavesTheLevelByteForByte() {
        const std::string before = Written();
        const std::size_t steps = Host().UndoSteps().size();
        const int sectors = static_cast<int>(Document().Level().sectors.size());
        bool cancelAtStart = true;
        QStringList shown;
        bool clicked = false;
        std::atomic<int> done{0};
        std::atomic<bool> heardCancel{false};
        CommandRunner& runner = Window().Runner();
        const auto onStart = connect(&runner, &CommandRunner::started, this,
                                     [&] { cancelAtStart = Window().CancelButton().isVisible(); });
        // Cancel is pressed once the status bar shows the command's pass.
        const auto onProgress =
            connect(&runner, &CommandRunner::progress, this, [&](const QString& status, int) {
                shown.push_back(status);
                if (status == "Test Cleave: cleave" && !clicked) {
                    QVERIFY(Window().CancelButton().isVisible());
                    QVERIFY(Window().CancelButton().isEnabled());
                    clicked = true;
                    QTest::mouseClick(&Window().CancelButton(), Qt::LeftButton);
                }
            });
        runner.Run(TestCommand("Test Cleave", [&](IHostBakeMonitor& monitor) {
            const auto report = [&](int sector) {
                return monitor.OnPassProgress({"cleave", "cleave", "sectors",
                                               static_cast<std::uint64_t>(sector),
                                               static_cast<std::uint64_t>(sectors)});
            };
            // Each sector cut and reported; the answer stops it. A cancel that never came ends
            // the command after a while, and the test fails on it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            for (int sector = 0; std::chrono::steady_clock::now() < until; ++sector) {
                if (sector < sectors && CutFirstSurface(Host(), sector)) {
                    ++done;
                }
                if (!report(std::min(sector, sectors - 1))) {
                    heardCancel = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }));
        disconnect(onStart);
        disconnect(onProgress);
        QVERIFY(!cancelAtStart); // a command that has not reported is not offered Cancel
        QVERIFY(heardCancel);
        QVERIFY(done > 0); // it had cut something before it stopped
        QVERIFY2(clicked, qPrintable(shown.join(", ")));
        QVERIFY(runner.LastCommand().outcome == CommandRunner::Outcome::Cancelled);
        QCOMPARE(Written(), before);
        QCOMPARE(Host().UndoSteps().size(), steps);
        QCOMPARE(Window().Action("undo")->text(), QString("&Undo Light 0 Intensity"));
        QCOMPARE(Window().Action("redo")->text(), QString("&Redo Light 0 Range"));
        QVERIFY(HasMessage(Window().Messages(),
                           "\"Test Cleave\" was cancelled; the level is as it was."));
        QVERIFY(!Window().CancelButton().isVisible());
        QVERIFY(!Window().ProgressBar().isVisible());
    }
};

int main(int argc, char** argv) {
    editor::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    EditorCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_editor_commands.moc"
