// Lighting a level in the editor as a person does it, under a virtual X server with software
// OpenGL: choosing a light by its marker, dragging it, editing its fields, adding, duplicating
// and deleting lights, and the bake that follows each edit.
#include "applib/demo/DemoProject.h"
#include "apps/editor/AutoBake.h"
#include "apps/editor/CommandRunner.h"
#include "apps/editor/EditorApp.h"
#include "apps/editor/LevelView.h"
#include "apps/editor/LightProperties.h"
#include "apps/editor/LightTools.h"
#include "apps/editor/LightsPanel.h"
#include "apps/editor/MainWindow.h"
#include "platform/compute/Compute.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/support/ScratchFolder.h"
#include "ui/VeltraneControls.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

using editor::LightField;
using editor::MainWindow;
using editor::PresentedWindow;

namespace {

// The view works in single precision while the level keeps doubles, so a projected point can
// differ slightly from the stored position.
QVector3D ToView(const Vec3d& p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// Delivers the event straight to the widget with sendEvent, which returns after the handlers have
// run, so a test can check the result on its next line. `buttons` is the state after the event:
// Left on a press, none on a release.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt reports no causing button for a move; the held button travels in `buttons` alone.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

// A left-button drag from one window point to another, in a few steps.
void Drag(QWidget* widget, const QPoint& from, const QPoint& to,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing keeps the steps even and makes the last one land exactly on
        // `to`. For a 10 pixel drag the offsets are 3, 5, 8 and 10, as QPoint rounds 2.5 and 7.5
        // up.
        SendMouse(widget, QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton,
                  modifiers);
    }
    SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
}

// Compares with plain equality and no tolerance, because a duplicated light must carry the same
// values and not merely close ones.
bool SameLight(const RefLight& a, const RefLight& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y &&
           a.position.z == b.position.z && a.intensity == b.intensity && a.range == b.range &&
           a.color == b.color && a.colorScale == b.colorScale && a.flags == b.flags &&
           a.layer == b.layer && a.extra == b.extra;
}

void Click(QWidget* widget, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
    SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
}

// Types into a field and presses Enter, as a person commits it.
void TypeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    // With the old text selected, the first key replaces it; without this the new digits would
    // join the old number.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

// Drives a real MainWindow through QtTest, which runs each private slot as a test between init()
// and cleanup(). A test therefore starts from a freshly written demo project and a new window, and
// may change the level freely. Most tests send mouse or key events, then compare the document's
// level, selection and undo label, and compare Written() to show that undo restores the file's
// text. Points on screen come from the camera's current position, so ShowLight() has to run before
// a test aims at a light.
class LightEditingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<MainWindow> window_;

    MainWindow& Window() { return *window_; }
    editor::EditorDocument& Document() { return window_->Document(); }
    // This is a reference to the document's level as it now stands, so a test that needs an
    // earlier state takes a copy or keeps the text from Written().
    const RefLevel& Level() { return window_->Document().Level(); }
    editor::LevelView& View() { return window_->View(); }
    // Comparing the written text covers the whole level at once, including parts a test does not
    // look at by name.
    std::string Written() { return WriteLevel(Level()); }

    // Looks at light `index` from close by, so that a pixel is a small distance.
    QPoint ShowLight(int index) {
        const QVector3D at = ToView(Level().lights[static_cast<std::size_t>(index)].position);
        // The box is 6 units wide with the light at its centre, so the camera's target becomes the
        // light itself. The returned pixel holds until the camera next moves.
        View().Camera().Frame({at - QVector3D(3, 3, 3), at + QVector3D(3, 3, 3)});
        View().update();
        // Runs the event loop briefly so that the requested repaint can happen before the test
        // sends its mouse events.
        QTest::qWait(20);
        return View().Project(at).toPoint();
    }

    QPoint OnScreen(const Vec3d& point) { return View().Project(ToView(point)).toPoint(); }

    // The size of one pixel, in level units, at the distance of `point` (the larger of x and y,
    // as the view foreshortens them).
    double PixelSize(const Vec3d& point) {
        // Projects a step of 0.01 units along x and along y and takes the shorter one on screen.
        // If they cover 2 pixels and 1 pixel, perUnit is 1 / 0.01 = 100 and a pixel is 0.01 units.
        const QVector3D p = ToView(point);
        const QPointF a = View().Project(p);
        const QPointF b = View().Project(p + QVector3D(0.01f, 0, 0));
        const QPointF c = View().Project(p + QVector3D(0, 0.01f, 0));
        const double perUnit = std::min(std::hypot(b.x() - a.x(), b.y() - a.y()),
                                        std::hypot(c.x() - a.x(), c.y() - a.y())) /
                               0.01;
        // An axis seen end-on projects to almost no length; the lower bound keeps the division
        // finite.
        return 1.0 / std::max(perUnit, 1e-6);
    }

    PresentedWindow& OpenTool() {
        Window().Action("veltrane")->trigger();
        PresentedWindow* tool = Window().ToolWindow();
        // QVERIFY leaves its function with a plain return, which a function returning a reference
        // cannot contain, so the check has a lambda of its own.
        [&] { QVERIFY(tool != nullptr && QTest::qWaitForWindowExposed(tool)); }();
        return *tool;
    }

    // Fewer rays and one bounce: every kind of light still bakes.
    void QuickSettings(PresentedWindow& tool) {
        for (int id : {IDC_SKY_EMISSIVE_RAYS, IDC_INDIRECT_RAYS}) {
            auto* box = qobject_cast<QComboBox*>(tool.WidgetFor(id));
            QVERIFY(box != nullptr);
            box->setFocus();
            // Each Up key moves the choice one entry towards the start of the list and stops at
            // the first entry.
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

private slots:
    // Runs once before the first init(), so that no window is made while the standard paths still
    // point at the user's own folders.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // Auto bake's remembered state stays here
    }

    void init() {
        scratch_ = std::make_unique<ScratchFolder>();
        std::string error;
        QVERIFY2(WriteDemoProject(scratch_->Path(), &error), error.c_str());
        window_ =
            std::make_unique<MainWindow>(MainWindow::Mode::Scripted, editor::DefaultPluginPath());
        // Auto bake remembers its state, and one test turns it on, so it is set off here before
        // the level opens. Otherwise an edit in a later test could start a bake and change the
        // level and its undo steps.
        window_->AutoBaker().SetOn(false);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(window_->OpenLevel(scratch_->Path() / "demo.level.json"));
    }

    // The window goes first, because its open level came from the scratch folder. QtTest calls
    // this after a failed test too.
    void cleanup() {
        window_.reset();
        scratch_.reset();
    }

    void aClickOnAMarkerSelectsThatLightInTheViewThePanelAndTheHost() {
        const QPoint marker = ShowLight(0);
        Click(&View(), marker);
        QCOMPARE(Document().Host().EditMode(), kHostEditMode_Lights);
        QCOMPARE(Document().Host().SelectedItem(), 0);
        QCOMPARE(Window().Lights().selectedItems().size(), 1);
        QCOMPARE(Window().Lights().indexOfTopLevelItem(Window().Lights().selectedItems()[0]), 0);
        QCOMPARE(Window().Properties().findChild<QLabel*>("lightTitle")->text(),
                 QString("Light 0 (point)"));

        // A row of the panel selects in the host and the view.
        Window().Lights().setCurrentItem(Window().Lights().topLevelItem(1));
        QCOMPARE(Document().SelectedLight(), 1);

        // Overlapping markers: each further click takes the next one under the cursor.
        Document().SelectLight(0);
        Window().Tools().DuplicateSelected();
        // A duplicate is appended, so its index is the new size less one: with 5 lights before,
        // the copy is light 5.
        const int copy = static_cast<int>(Level().lights.size()) - 1;
        QCOMPARE(Document().SelectedLight(), copy);
        Click(&View(), marker);
        const int first = Document().SelectedLight();
        Click(&View(), marker);
        const int second = Document().SelectedLight();
        QVERIFY(first != second);
        // Which of the two comes first is left open; what matters is that two clicks on the same
        // pixel reach both lights.
        QVERIFY((first == 0 && second == copy) || (first == copy && second == 0));

        // Hidden markers are not chosen, but the selected light's stays.
        Window().Action("lightMarkers")->trigger();
        QVERIFY(!View().MarkersShown());
        Document().SelectLight(1);
        // Light 0 and its copy both sit at this pixel and neither is selected now, so the empty
        // list shows that both are hidden. Light 1 is found at its own point because it is
        // selected.
        QVERIFY(View().MarkersAt(marker).empty());
        QCOMPARE(View().MarkersAt(OnScreen(Level().lights[1].position)), std::vector<int>{1});
    }

    void aDragMovesTheLightByTheDistanceUnderTheCursorAndUndoPutsItBack() {
        const std::string before = Written();
        const QPoint marker = ShowLight(0);
        const Vec3d start = Level().lights[0].position;
        // Both ends of a drag are rounded to whole pixels, so the checks below allow two pixels of
        // error instead of comparing exactly. The camera stays put, so this one size serves the
        // Alt drag as well.
        const double pixel = PixelSize(start);

        // In the horizontal plane through the light.
        const Vec3d target{start.x + 0.8, start.y - 0.5, start.z};
        Drag(&View(), marker, OnScreen(target));
        const Vec3d moved = Level().lights[0].position;
        QVERIFY2(std::abs(moved.x - target.x) < 2 * pixel &&
                     std::abs(moved.y - target.y) < 2 * pixel,
                 qPrintable(QString("at %1 %2").arg(moved.x).arg(moved.y)));
        QCOMPARE(moved.z, start.z);
        QCOMPARE(Document().SelectedLight(), 0);
        QCOMPARE(Document().UndoLabel(), QString("Move Light 0"));

        // Alt: straight up.
        const Vec3d up{moved.x, moved.y, moved.z + 0.6};
        Drag(&View(), OnScreen(moved), OnScreen(up), Qt::AltModifier);
        const Vec3d raised = Level().lights[0].position;
        QCOMPARE(raised.x, moved.x);
        QCOMPARE(raised.y, moved.y);
        QVERIFY2(std::abs(raised.z - up.z) < 2 * pixel, qPrintable(QString::number(raised.z)));

        // With the grid, the moved coordinates land on it.
        Window().Tools().SetSnap(true);
        // A quarter is a power of two, so its multiples are exact in a double and fmod leaves
        // exactly 0 for a point on the grid. With a step such as 0.1 the remainder could be a tiny
        // nonzero number.
        Window().Tools().SetGridSize(0.25);
        Drag(&View(), OnScreen(raised), OnScreen({raised.x + 0.6, raised.y + 0.3, raised.z}));
        const Vec3d snapped = Level().lights[0].position;
        QCOMPARE(std::fmod(std::abs(snapped.x), 0.25), 0.0);
        QCOMPARE(std::fmod(std::abs(snapped.y), 0.25), 0.0);
        QCOMPARE(snapped.z, raised.z);

        // A nudge moves one grid step along a level axis.
        Window().Tools().SetSnap(false);
        View().setFocus();
        QTest::keyClick(&View(), Qt::Key_PageUp);
        QCOMPARE(Level().lights[0].position.z, raised.z + 0.25);

        // Each drag and nudge is one step; undoing them all gives the level back byte for byte.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(Document().UndoLabel(), QString("Move Light 0"));
            QVERIFY(Document().Undo());
        }
        QCOMPARE(Written(), before);
    }

    void aValueTheLoaderWouldRefuseIsRefusedInTheFieldWithItsReason() {
        Document().SelectLight(2);
        const std::string before = Written();
        // A refused text must leave both the level and the number of undo steps as they were, so
        // both are recorded before the first try.
        const std::size_t steps = Document().Host().UndoSteps().size();
        // 1e39 and 1e40 fit in a double but exceed the largest float, about 3.4e38, so they are
        // refused for range although they are finite.
        const struct {
            LightField field;
            const char* text;
            const char* reason;
        } refused[] = {
            {LightField::Intensity, "1e39", "the number is out of single-precision range"},
            {LightField::X, "nan", "the number is not finite"},
            {LightField::Range, "-inf", "the number is not finite"},
            {LightField::Green, "1e40", "the number is out of single-precision range"},
            {LightField::ColorScale, "bright", "expected a number"},
        };
        editor::LightProperties& panel = Window().Properties();
        for (const auto& c : refused) {
            TypeInto(panel.Field(c.field), c.text);
            QVERIFY2(panel.Reason(c.field)->isVisible(), c.text);
            QVERIFY2(panel.Reason(c.field)->text().contains(c.reason),
                     qPrintable(panel.Reason(c.field)->text()));
            QCOMPARE(Written(), before);
            QCOMPARE(Document().Host().UndoSteps().size(), steps);
        }

        // A good value is one step named after the field, and clears the reason.
        TypeInto(panel.Field(LightField::Intensity), "7.5");
        QCOMPARE(Level().lights[2].intensity, 7.5);
        QCOMPARE(Document().UndoLabel(), QString("Light 2 Intensity"));
        // The first row of the table left a reason showing on this field, so this proves that
        // accepting a value hides it again.
        QVERIFY(!panel.Reason(LightField::Intensity)->isVisible());
        QVERIFY(Document().IsModified());
    }

    void addDuplicateAndDeleteAreEachUndoneExactly() {
        const std::string original = Written();
        // New lights go to the end, so the old count is also the index of the light about to be
        // added.
        const std::size_t count = Level().lights.size();

        // Add: Ctrl + click on a floor with the Add Light tool.
        const QPoint near = ShowLight(0);
        Window().Action("addLight")->trigger();
        const Vec3d light0 = Level().lights[0].position;
        const int room = Document().Host().FindSectorAtPoint(light0.x, light0.y, light0.z);
        // The point is moved 0.3 units sideways and down to z = 0, so that the click lands on the
        // floor beside light 0 and not on its marker. The next check confirms that the two pixels
        // differ.
        const QPoint floor = OnScreen({light0.x + 0.3, light0.y + 0.3, 0.0});
        QVERIFY(floor != near);
        Click(&View(), floor, Qt::ControlModifier);
        QCOMPARE(Level().lights.size(), count + 1);
        // Refers into the level's own list, so it is valid only until the Undo below takes the
        // light away.
        const RefLight& added = Level().lights.back();
        QCOMPARE(Document().SelectedLight(), static_cast<int>(count));
        // The new light must belong to the same sector as light 0 and, by the next check, stand
        // above the floor that was clicked.
        QCOMPARE(Document().Host().FindSectorAtPoint(added.position.x, added.position.y,
                                                     added.position.z),
                 room);
        QVERIFY(added.position.z > 0.0);
        QCOMPARE(added.flags, 0u);
        QCOMPARE(added.intensity, Window().Properties().Template().intensity);
        QCOMPARE(Document().UndoLabel(), QString("Add Light %1").arg(count));
        QVERIFY(Document().Undo());
        QCOMPARE(Written(), original);
        Window().Action("addLight")->trigger();

        // Duplicate: the same light once more, at the end of the list.
        Document().SelectLight(2);
        Window().Action("duplicateLight")->trigger();
        QCOMPARE(Level().lights.size(), count + 1);
        QVERIFY(SameLight(Level().lights.back(), Level().lights[2]));
        QVERIFY(Document().Undo());
        QCOMPARE(Written(), original);

        // Delete: the lights after it move down one.
        const RefLight fourth = Level().lights[4];
        Document().SelectLight(3);
        View().setFocus();
        QTest::keyClick(&View(), Qt::Key_Delete);
        QCOMPARE(Level().lights.size(), count - 1);
        QCOMPARE(Level().lights[3].flags, fourth.flags);
        QCOMPARE(Document().SelectedLight(), -1);
        QVERIFY(Document().Undo());
        QCOMPARE(Written(), original);
        // Undo brings back the selection along with the light; after the delete it was -1, meaning
        // no light.
        QCOMPARE(Document().SelectedLight(), 3);
    }

    void afterDeletingTheSunAndUndoingTheSunToolSelectsTheRestoredSun() {
        int sun = -1;
        // Stops at the first light with flag 0x2. With flags 0x0, 0x0, 0x2 `sun` stays -1 for two
        // rounds and ends as 2; with no such light it stays -1 and the check below fails.
        for (std::size_t i = 0; i < Level().lights.size() && sun < 0; ++i) {
            sun = (Level().lights[i].flags & 0x2u) != 0 ? static_cast<int>(i) : -1;
        }
        QVERIFY(sun >= 0);
        const std::size_t count = Level().lights.size();
        Document().SelectLight(sun);
        Window().Tools().DeleteSelected();
        QCOMPARE(Level().lights.size(), count - 1);
        QVERIFY(Document().Undo());

        PresentedWindow& tool = OpenTool();
        Press(tool, IDC_SELECT_SUN);
        // An unchanged count shows that the tool found the restored sun and did not add a second
        // one.
        QCOMPARE(Level().lights.size(), count);
        QCOMPARE(Document().Host().EditMode(), kHostEditMode_Lights);
        QCOMPARE(Document().Host().SelectedItem(), sun);
    }

    void autoBakeWithoutThePlugInTurnsItselfOffAndSaysSoOnce() {
        // Uses a window of its own, since the plug-in path is given at construction and the one
        // from init() has the default path.
        MainWindow window(MainWindow::Mode::Scripted, scratch_->Path() / "no-such-plugin.so");
        window.show();
        QVERIFY(window.OpenLevel(scratch_->Path() / "demo.level.json"));
        window.AutoBaker().SetOn(true);
        window.Document().SelectLight(0);
        TypeInto(window.Properties().Field(LightField::Intensity), "2");
        // Turning off may happen after the edit returns, so the check is repeated while the event
        // loop runs.
        QTRY_VERIFY(!window.AutoBaker().On());
        QCOMPARE(window.Document().Level().lights[0].intensity, 2.0); // the edit stays
        QVERIFY(!window.Action("autoBake")->isChecked());
        const auto warnings = window.Messages().findItems("Auto Bake is off", Qt::MatchStartsWith);
        QCOMPARE(warnings.size(), 1);
    }

    void twoQuickEditsWithAutoBakeLeaveOneBakeEqualToBakeAllByHand() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        // `auto` drops the reference and copies the level, which is needed below to build the
        // expected state after the undo.
        const auto original = Level();
        Window().AutoBaker().SetOn(true);
        Document().SelectLight(0);

        // The second edit comes while the first one's bake is running.
        std::vector<bool> ended;
        const auto endings = connect(&Window().AutoBaker(), &editor::AutoBake::ended, this,
                                     [&](bool completed) { ended.push_back(completed); });
        bool secondDone = false;
        const auto connection =
            connect(&Window().Runner(), &editor::CommandRunner::provisionalLightShown, this, [&] {
                // The signal can come several times and from the second bake too; the flag lets
                // the edit happen once, and Running() ties it to a bake under way. Typing from
                // inside the signal puts the edit in the middle of the first bake without relying
                // on a timer.
                if (!secondDone && Window().AutoBaker().Running()) {
                    secondDone = true;
                    TypeInto(Window().Properties().Field(LightField::Range), "6");
                }
            });
        TypeInto(Window().Properties().Field(LightField::Intensity), "3");
        // Waits for a bake that ran to its end, passing over the stopped one. The empty test comes
        // first because back() needs an element.
        QTRY_VERIFY_WITH_TIMEOUT(!ended.empty() && ended.back(), 120000);
        // Both lambdas refer to local variables while `this` lives on after the test, so the
        // connections are cut once the bakes are over.
        disconnect(connection);
        disconnect(endings);
        QVERIFY(secondDone);
        QCOMPARE(ended, (std::vector<bool>{false, true})); // the first bake was stopped
        QCOMPARE(Level().lights[0].intensity, 3.0);
        QCOMPARE(Level().lights[0].range, 6.0);
        const std::string autoBaked = Written();

        // The second edit and its bake undo as one step: the light is as after the first edit.
        QCOMPARE(Document().UndoLabel(), QString("Light 0 Range"));
        QVERIFY(Document().Undo());
        QCOMPARE(Level().lights[0].range, original.lights[0].range);
        RefLevel firstEditOnly = original;
        firstEditOnly.lights[0].intensity = 3.0;
        // Only the first edit's intensity may differ from the original, so neither the stopped
        // bake nor the undone one may leave light behind in the level.
        QCOMPARE(Written(), WriteLevel(firstEditOnly));

        // "Bake All" by hand after the same second edit gives the same file.
        Window().AutoBaker().SetOn(false);
        TypeInto(Window().Properties().Field(LightField::Range), "6");
        Press(tool, IDC_BAKE_ALL);
        // Holds only if the command has finished when Press() returns and equal input bakes to the
        // same bytes.
        QCOMPARE(Written(), autoBaked);
    }
};

// Written out instead of using QTEST_MAIN so that the surface format is set before the application
// object exists. qExec returns the number of failed tests, so the exit status is 0 only when all
// pass.
int main(int argc, char** argv) {
    editor::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Veltrane");
    QCoreApplication::setApplicationName("Veltrane Editor Tests");
    LightEditingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_light_editing.moc"
