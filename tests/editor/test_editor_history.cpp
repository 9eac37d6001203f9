// The editor's history under a virtual X server: Undo and Redo name the step they will take,
// redo gives back exactly what undo took, undo to the saved state is no change, a dialog's OK
// on the same value is no edit, a failed bake leaves the stored light on screen, and a shortcut
// that cannot run during a bake says so.
#include "applib/demo/DemoProject.h"
#include "applib/render/RenderScene.h"
#include "apps/editor/AutoBake.h"
#include "apps/editor/CommandRunner.h"
#include "apps/editor/EditorApp.h"
#include "apps/editor/LevelView.h"
#include "apps/editor/LightProperties.h"
#include "apps/editor/MainWindow.h"
#include "apps/editor/ViewMesh.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/editor/ModalAnswerer.h"
#include "tests/support/ScratchFolder.h"
#include "ui/VeltraneControls.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

using editor::LightField;
using editor::MainWindow;
using editor::PresentedWindow;

class EditorHistoryTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<MainWindow> window_;

    MainWindow& Window() { return *window_; }
    editor::EditorDocument& Document() { return window_->Document(); }
    const RefLevel& Level() { return window_->Document().Level(); }
    std::string Written() { return WriteLevel(Level()); }
    QString UndoText() { return Window().Action("undo")->text(); }
    QString RedoText() { return Window().Action("redo")->text(); }

    PresentedWindow& OpenTool() {
        Window().Action("veltrane")->trigger();
        PresentedWindow* tool = Window().ToolWindow();
        [&] { QVERIFY(tool != nullptr && QTest::qWaitForWindowExposed(tool)); }();
        return *tool;
    }

    // Fewer rays and one bounce: every kind of light still bakes.
    void QuickSettings(PresentedWindow& tool) {
        for (int id : {IDC_SKY_EMISSIVE_RAYS, IDC_INDIRECT_RAYS}) {
            auto* box = qobject_cast<QComboBox*>(tool.WidgetFor(id));
            QVERIFY(box != nullptr);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Up);
            QTest::keyClick(box, Qt::Key_Up);
        }
        auto* bounces = qobject_cast<QLineEdit*>(tool.WidgetFor(IDC_BOUNCES));
        QVERIFY(bounces != nullptr);
        bounces->selectAll();
        QTest::keyClicks(bounces, "1");
    }

    void Press(PresentedWindow& tool, int id) {
        QTest::mouseClick(qobject_cast<QPushButton*>(tool.WidgetFor(id)), Qt::LeftButton);
    }

    void TypeInto(LightField field, const QString& text) {
        QLineEdit* edit = Window().Properties().Field(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Whether the view's colours are those of a mesh built afresh from the level's stored light.
    bool ViewShowsTheStoredLight() {
        CResourceCaches caches;
        const std::optional<RenderScene> scene = GatherRenderScene(Document().Host(), caches);
        if (!scene) {
            return false;
        }
        const editor::ViewMesh fresh = editor::BuildViewMesh(*scene);
        const editor::ViewMesh& shown = Window().View().Mesh();
        const auto same = [](const std::vector<editor::SurfaceVertex>& a,
                             const std::vector<editor::SurfaceVertex>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](const auto& u, const auto& v) {
                                  return std::memcmp(u.lit, v.lit, sizeof u.lit) == 0;
                              });
        };
        return same(shown.opaque, fresh.opaque) && same(shown.translucent, fresh.translucent);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // Auto bake's remembered state stays here
    }

    void init() {
        scratch_ = std::make_unique<ScratchFolder>();
        std::string error;
        QVERIFY2(WriteDemoProject(scratch_->Path(), &error), error.c_str());
        window_ = std::make_unique<MainWindow>(MainWindow::Mode::Interactive,
                                               editor::DefaultPluginPath());
        window_->AutoBaker().SetOn(false);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(window_->OpenLevel(scratch_->Path() / "demo.level.json"));
    }

    void cleanup() {
        window_.reset();
        scratch_.reset();
    }

    // After each edit the menu names it; undo names the next, redo the one undone.
    void undoAndRedoNameTheStepTheyWillTakeAfterEveryEdit() {
        QCOMPARE(UndoText(), QString("&Undo"));
        QVERIFY(!Window().Action("undo")->isEnabled());
        QVERIFY(!Window().Action("redo")->isEnabled());
        Document().SelectLight(2);
        const struct {
            const char* edit;
            std::function<void()> run;
            const char* label;
        } edits[] = {
            {"intensity", [&] { TypeInto(LightField::Intensity, "2.75"); }, "Light 2 Intensity"},
            {"range", [&] { TypeInto(LightField::Range, "9.25"); }, "Light 2 Range"},
            {"delete",
             [&] {
                 Window().View().setFocus();
                 QTest::keyClick(&Window().View(), Qt::Key_Delete);
             },
             "Delete Light 2"},
            {"duplicate",
             [&] {
                 Document().SelectLight(0);
                 Window().Action("duplicateLight")->trigger();
             },
             "Duplicate Light 0"},
        };
        for (const auto& e : edits) {
            e.run();
            QVERIFY2(UndoText() == QString("&Undo %1").arg(e.label), qPrintable(UndoText()));
            QCOMPARE(RedoText(), QString("&Redo"));
            QVERIFY(!Window().Action("redo")->isEnabled());
        }
        for (int i = 3; i >= 0; --i) {
            Window().Action("undo")->trigger();
            QCOMPARE(RedoText(), QString("&Redo %1").arg(edits[i].label));
            QCOMPARE(UndoText(),
                     i > 0 ? QString("&Undo %1").arg(edits[i - 1].label) : QString("&Undo"));
        }
        // The keys of every editor: Ctrl+Shift+Z and Ctrl+Y.
        QVERIFY(Window().Action("redo")->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));
        QVERIFY(Window().Action("redo")->shortcuts().contains(QKeySequence("Ctrl+Y")));
        Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        QTest::keyClick(&Window(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(UndoText(), QString("&Undo Light 2 Intensity"));
        QTest::keyClick(&Window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(UndoText(), QString("&Undo Light 2 Range"));
    }

    // Redo gives the level back byte for byte as it was before the undo, for each kind of step.
    void redoAfterUndoGivesTheLevelByteForByte() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        const struct {
            const char* command;
            std::function<void()> run;
        } commands[] = {
            {"bake", [&] { Press(tool, IDC_BAKE_ALL); }},
            {"cleave", [&] { Press(tool, IDC_CLEAVE_ALL); }},
            {"light edit",
             [&] {
                 Document().SelectLight(1);
                 TypeInto(LightField::X, "1.25");
             }},
            {"light tool", [&] { Press(tool, IDC_SELECT_ANCHOR); }},
        };
        for (const auto& c : commands) {
            const std::string before = Written();
            const std::size_t steps = Document().Host().UndoSteps().size();
            c.run();
            const std::string after = Written();
            if (after == before) {
                QVERIFY2(std::string(c.command) == "light tool", c.command); // the anchor existed
                continue;
            }
            QCOMPARE(Document().Host().UndoSteps().size(), steps + 1);
            Window().Action("undo")->trigger();
            QVERIFY2(Written() == before, c.command);
            Window().Action("redo")->trigger();
            QVERIFY2(Written() == after, c.command);
            QVERIFY(ViewShowsTheStoredLight());
        }
    }

    // Undo or redo back to the saved state leaves the level unmodified: no star, no question.
    void undoBackToTheSavedStateIsNoChange() {
        Document().SelectLight(0);
        TypeInto(LightField::Intensity, "2");
        QVERIFY(Window().windowTitle().contains('*'));
        Window().Action("save")->trigger();
        QVERIFY(!Window().windowTitle().contains('*'));
        TypeInto(LightField::Intensity, "3");
        QVERIFY(Document().IsModified());
        Window().Action("undo")->trigger();
        QVERIFY(!Document().IsModified());
        QVERIFY(!Window().windowTitle().contains('*'));
        Window().Action("undo")->trigger(); // before the save
        QVERIFY(Document().IsModified());
        QVERIFY(Window().windowTitle().contains('*'));
        Window().Action("redo")->trigger(); // the saved state again
        QVERIFY(!Document().IsModified());
        QVERIFY(!Window().windowTitle().contains('*'));
        // Quitting asks nothing: a question now would never be answered and the test would
        // time out.
        QVERIFY(Window().close());
    }

    // OK on the colour it opened with changes nothing, not even its precision, and makes no
    // undo step; a colour picked anew does.
    void okInTheColourDialogWithoutAChoiceIsNoEdit() {
        RefLight light = Level().lights.at(2);
        light.color = {1.0f, 0.42f, 0.3f};
        QVERIFY(Document().ChangeLight(2, light, "Light 2 Colour"));
        Document().SelectLight(2);
        const std::string before = Written();
        const std::size_t steps = Document().Host().UndoSteps().size();
        auto* swatch = Window().Properties().findChild<QToolButton*>();
        QVERIFY(swatch != nullptr);
        {
            ModalAnswerer<QColorDialog> ok([](QColorDialog& dialog) { dialog.accept(); });
            swatch->click();
            QVERIFY(ok.Answered());
        }
        QCOMPARE(Written(), before);
        QCOMPARE(Level().lights[2].color[1], 0.42f);
        QCOMPARE(Document().Host().UndoSteps().size(), steps);
        {
            ModalAnswerer<QColorDialog> pick([](QColorDialog& dialog) {
                dialog.setCurrentColor(QColor(0, 128, 255));
                dialog.accept();
            });
            swatch->click();
            QVERIFY(pick.Answered());
        }
        QCOMPARE(Document().Host().UndoSteps().size(), steps + 1);
        QCOMPARE(Level().lights[2].color[0], 0.0f);
    }

    // A bake that fails leaves no light that was never written on screen, and no undo step.
    void theViewShowsTheStoredLightAfterAFailedBake() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        Press(tool, IDC_BAKE_ALL); // some stored light to see
        // A light whose own numbers are finite, but whose light adds up beyond single precision:
        // the passes run and show their light, and the write-back refuses it.
        RefLight light = Level().lights.at(0);
        light.intensity = 3.4e38f;
        QVERIFY(Document().ChangeLight(0, light, "Light 0 Intensity"));
        const std::string before = Written();
        const std::size_t steps = Document().Host().UndoSteps().size();
        int passesShown = 0;
        QObject::connect(&Window().Runner(), &editor::CommandRunner::provisionalLightShown,
                         &Window(), [&] { ++passesShown; });
        Window().Runner().SetPacedLight(true); // each pass's light is on screen before the next
        Press(tool, IDC_BAKE_ALL);
        QVERIFY(passesShown > 0);
        QVERIFY(Window().Runner().LastCommand().outcome == editor::CommandRunner::Outcome::Failed);
        QCOMPARE(Written(), before);
        QCOMPARE(Document().Host().UndoSteps().size(), steps);
        QCOMPARE(UndoText(), QString("&Undo Light 0 Intensity"));
        QVERIFY(ViewShowsTheStoredLight());
    }

    // During a bake, Undo, Save and Quit cannot run: their keys say so in the status bar.
    void aShortcutThatCannotRunDuringABakeSaysSo() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        Document().SelectLight(0);
        TypeInto(LightField::Intensity, "2"); // something to undo and save
        QStringList said;
        bool tried = false;
        QObject::connect(
            &Window().Runner(), &editor::CommandRunner::provisionalLightShown, &Window(), [&] {
                if (tried) {
                    return;
                }
                tried = true;
                for (const auto& key :
                     {QKeyCombination(Qt::CTRL, Qt::Key_Z), QKeyCombination(Qt::CTRL, Qt::Key_S),
                      QKeyCombination(Qt::CTRL, Qt::Key_Q)}) {
                    Window().statusBar()->clearMessage();
                    QTest::keyClick(&Window().View(), key.key(), key.keyboardModifiers());
                    said << Window().statusBar()->currentMessage();
                }
            });
        const std::string before = Written();
        Press(tool, IDC_BAKE_ALL);
        QVERIFY(tried);
        QCOMPARE(said.size(), 3);
        QVERIFY2(said[0].startsWith("Undo Light 0 Intensity (Ctrl+Z) cannot run while Bake All "
                                    "runs"),
                 qPrintable(said[0]));
        QVERIFY2(said[1].startsWith("Save (Ctrl+S) cannot run"), qPrintable(said[1]));
        QVERIFY2(said[2].startsWith("Quit (Ctrl+Q) cannot run"), qPrintable(said[2]));
        QVERIFY(Window().isVisible());
        QVERIFY(Written() != before); // the bake ran; nothing was undone
        QCOMPARE(UndoText(), QString("&Undo Veltrane"));
    }
};

int main(int argc, char** argv) {
    editor::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    EditorHistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_editor_history.moc"
