// The editor as a person uses it, under a virtual X server with software OpenGL: opening the
// demo level, the plug-in's tool window on screen, baking, selecting, layers, undo, cancelling,
// quitting, the screenshot command and the messages of a level that does not load.
#include "applib/demo/DemoProject.h"
#include "applib/render/RenderScene.h"
#include "apps/editor/CommandRunner.h"
#include "apps/editor/EditorApp.h"
#include "apps/editor/LevelView.h"
#include "apps/editor/MainWindow.h"
#include "apps/editor/ProgressStrip.h"
#include "apps/editor/RunningCommand.h"
#include "apps/editor/ViewMesh.h"
#include "platform/compute/Compute.h"
#include "platform/dialog/Dialog.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/editor/ModalAnswerer.h"
#include "tests/support/ScratchFolder.h"
#include "ui/VeltraneControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

using editor::MainWindow;
using editor::PresentedWindow;

namespace {

// Every corner's light of every sector, to compare before and after.
std::vector<std::vector<CornerLight>> SectorLights(const RefLevel& level) {
    // The outer index is the sector's index, and the inner list runs through its surfaces in
    // order. The lights are copied, so a snapshot stays as it was while the level changes. Sectors
    // whose number of lights differs compare as unequal too.
    std::vector<std::vector<CornerLight>> out;
    for (const RefSector& sector : level.sectors) {
        std::vector<CornerLight>& lights = out.emplace_back();
        for (const RefSurface& surface : sector.surfaces) {
            lights.insert(lights.end(), surface.light.begin(), surface.light.end());
        }
    }
    return out;
}

// The level must match exactly, while the text need only occur somewhere in the message, with the
// same case. The whole list is searched, so a message from an earlier command of the same test
// counts as well.
bool HasMessage(QListWidget& messages, int level, const QString& text) {
    for (int i = 0; i < messages.count(); ++i) {
        const QListWidgetItem* item = messages.item(i);
        if (item->data(Qt::UserRole).toInt() == level && item->text().contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test slot, so every test works on its own
// scratch folder, freshly written demo level and new main window. The private helpers drive the
// widgets with real clicks and keys. They work because a button click returns after its command
// has ended, while timers, message boxes and signals are still served in between.
class EditorTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<MainWindow> window_;
    std::filesystem::path level_;

    // Valid between init() and cleanup(); outside them window_ is empty.
    MainWindow& Window() { return *window_; }
    const RefLevel& Level() { return window_->Document().Level(); }

    // Whether the view's colours are those of a mesh built afresh from the level as it stands:
    // the stored light, and no light of a bake that did not finish.
    bool ViewShowsTheStoredLight() {
        // New caches, so that the mesh for comparison is gathered independently of what the window
        // holds.
        CResourceCaches caches;
        const std::optional<RenderScene> scene =
            GatherRenderScene(Window().Document().Host(), caches);
        if (!scene) {
            return false;
        }
        const editor::ViewMesh fresh = editor::BuildViewMesh(*scene);
        const editor::ViewMesh& shown = Window().View().Mesh();
        // Compares byte for byte and in order, without a tolerance. The four-iterator form of
        // std::equal also returns false when the two lists differ in length. Positions are
        // compared too, so that equal light on different geometry does not pass.
        const auto sameLit = [](const std::vector<editor::SurfaceVertex>& a,
                                const std::vector<editor::SurfaceVertex>& b) {
            return std::equal(
                a.begin(), a.end(), b.begin(), b.end(), [](const auto& u, const auto& v) {
                    return std::memcmp(u.lit, v.lit, sizeof u.lit) == 0 &&
                           std::memcmp(u.position, v.position, sizeof u.position) == 0;
                });
        };
        return sameLit(shown.opaque, fresh.opaque) && sameLit(shown.translucent, fresh.translucent);
    }

    PresentedWindow& OpenTool() {
        // The same menu entry creates the tool window the first time and shows it again later, so
        // the pointer is fetched after the trigger.
        Window().Action("veltrane")->trigger();
        PresentedWindow* tool = Window().ToolWindow();
        // QVERIFY leaves its function with a plain return, which a function returning a reference
        // cannot have; the void lambda gives it one.
        [&] {
            QVERIFY(tool != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(tool));
        }();
        return *tool;
    }

    template <class Widget>
    Widget& Control(PresentedWindow& tool, int id) {
        // The cast gives null both for an id without a widget and for a widget of another class,
        // so the check below covers either case.
        auto* widget = qobject_cast<Widget*>(tool.WidgetFor(id));
        [&] { QVERIFY(widget != nullptr); }();
        return *widget;
    }

    // The cheapest settings that still bake every kind of light: fewer rays and one bounce.
    void QuickSettings(PresentedWindow& tool) {
        // Each list has three entries with "256" first, so two presses of Up reach it from any
        // entry; a press on the first entry changes nothing.
        for (int combo : {IDC_SKY_EMISSIVE_RAYS, IDC_INDIRECT_RAYS}) {
            auto& box = Control<QComboBox>(tool, combo);
            box.setFocus();
            QTest::keyClick(&box, Qt::Key_Up); // up to "256", as a user picks it
            QTest::keyClick(&box, Qt::Key_Up);
            QCOMPARE(box.currentText(), QString("256"));
        }
        auto& bounces = Control<QLineEdit>(tool, IDC_BOUNCES);
        // With the old text selected, the typed digit replaces it; otherwise the default "3" would
        // stay and the field would hold two digits.
        bounces.selectAll();
        QTest::keyClicks(&bounces, "1");
    }

    // A real click through the event system, so a button that is disabled does nothing. For a
    // command the call comes back when the command has ended, and callers read the level right
    // after it.
    void Press(PresentedWindow& tool, int id) {
        QTest::mouseClick(&Control<QPushButton>(tool, id), Qt::LeftButton);
    }

    // Sector whose floor lies highest, looked at from straight above, and where its floor's
    // centre is on the screen.
    std::pair<int, QPoint> TopFloorOnScreen(const std::vector<int>& candidates) {
        const editor::ViewMesh& mesh = Window().View().Mesh();
        // Stays -1 when no floor qualifies, so that a caller can tell that nothing was found.
        int best = -1;
        float bestZ = -1e30f;
        QVector3D centre;
        for (const editor::PickPolygon& polygon : mesh.polygons) {
            // An empty list of candidates stands for all sectors.
            const bool wanted =
                candidates.empty() ||
                std::find(candidates.begin(), candidates.end(), polygon.sector) != candidates.end();
            // Keeps surfaces that face up: for a unit normal, 0.99 allows a tilt of about 8
            // degrees. Walls have a z near 0 and ceilings a negative one.
            if (!wanted || polygon.normal[2] < 0.99f) {
                continue;
            }
            QVector3D sum;
            for (std::uint32_t k = 0; k < polygon.count; ++k) {
                // The corners are a flat array of floats, three to a corner, while `first` counts
                // corners. With first = 4 and k = 2 the corner starts at float 18.
                const float* c = &mesh.corners[(std::size_t{polygon.first} + k) * 3];
                sum += QVector3D(c[0], c[1], c[2]);
            }
            sum /= static_cast<float>(polygon.count);
            // The comparison is strict, so of several floors at the same height the first in the
            // mesh wins.
            if (sum.z() > bestZ) {
                bestZ = sum.z();
                best = polygon.sector;
                centre = sum;
            }
        }
        // The camera has to be in its final place before Project is called below, because the
        // screen point depends on it.
        Window().View().FrameSectors({best});
        Window().View().Camera().Orbit(0, 10000); // look straight down
        return {best, Window().View().Project(centre).toPoint()};
    }

private slots:
    // The demo project must be written before the window opens its level, and the window must be
    // on screen before the tests draw in it or click on it.
    void init() {
        scratch_ = std::make_unique<ScratchFolder>();
        std::string error;
        QVERIFY2(WriteDemoProject(scratch_->Path(), &error), error.c_str());
        level_ = scratch_->Path() / "demo.level.json";
        window_ = std::make_unique<MainWindow>(MainWindow::Mode::Interactive,
                                               editor::DefaultPluginPath());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(window_->OpenLevel(level_));
    }

    // Runs after a failed test too. The window goes first, while the folder with its open level
    // still exists. Resetting the hooks keeps a forced device failure from reaching the next test.
    void cleanup() {
        window_.reset();
        scratch_.reset();
        vc::testing::ResetHooks();
    }

    void theDemoLevelOpensAndIsDrawn() {
        // The file is read a second time on its own, so the sector count is compared with the file
        // and not with a fixed number.
        const LevelLoadResult file = LoadLevelFile(level_);
        QVERIFY(file.ok);
        QCOMPARE(Level().sectors.size(), file.level.sectors.size());
        QVERIFY(!Window().View().Mesh().polygons.empty());
        QCOMPARE(Window().Layers().count(), 2);
        // Item 1 of the list is layer 1 of the level; later tests use this row to hide the annex.
        QCOMPARE(Window().Layers().item(1)->text(), QString("Annex"));
        QVERIFY(Window().windowTitle().startsWith("demo.level.json"));
        const QImage frame = Window().View().grabFramebuffer();
        // Must equal the colour the view clears to, since each pixel that differs from it counts
        // as drawn.
        const QColor background(33, 33, 41);
        int drawn = 0;
        // Looks at every fourth pixel in both directions, one in sixteen. A frame of 800 by 600
        // gives 200 * 150 = 30000 samples, of which more than 100 must be drawn.
        for (int y = 0; y < frame.height(); y += 4) {
            for (int x = 0; x < frame.width(); x += 4) {
                drawn += frame.pixelColor(x, y) != background ? 1 : 0;
            }
        }
        QVERIFY2(drawn > 100, "the level covers part of the view");
    }

    void theToolWindowIsTheTemplateOnScreen() {
        PresentedWindow& tool = OpenTool();
        QCOMPARE(tool.windowTitle(), QString("Veltrane"));
        QVERIFY(tool.windowFlags() & Qt::Tool);
        QCOMPARE(tool.parentWidget(), static_cast<QWidget*>(&Window()));
        auto* dialog = dynamic_cast<dlg::Dialog*>(&tool.Model());
        QVERIFY(dialog != nullptr);
        // The expected positions, texts and order are taken from the template, so a change of the
        // template needs no change in the loops below.
        const dlg::DialogTemplate& t = dialog->Template();

        // Dialog units of the desktop's default sans serif at 8 points.
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSize(8);
        const QFontMetrics metrics(font);
        // The width of the 52 letters is halved in two steps to round up: 312 pixels give 312 / 26
        // = 12 and (12 + 1) / 2 = 6, while 338 give 13 and then 7.
        const int unitX =
            (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                 26 +
             1) /
            2;
        const int unitY = metrics.height();
        // Adding half the divisor rounds to the nearest pixel, halves up: 85 units at base 6 give
        // (510 + 2) / 4 = 128 for 127.5. This holds for values from zero up; integer division cuts
        // towards zero, so negative units would need the half subtracted.
        const auto px = [](int units, int base, int per) { return (units * base + per / 2) / per; };
        const QSize client(px(t.width, unitX, 4), px(t.height, unitY, 8));
        QCOMPARE(tool.size(), client);
        // Equal minimum and maximum sizes are what keeps the window from being resized.
        QCOMPARE(tool.minimumSize(), client); // never resizable
        QCOMPARE(tool.maximumSize(), client);

        QList<QWidget*> tabStops;
        for (std::size_t i = 0; i < t.controls.size(); ++i) {
            const dlg::ControlTemplate& c = t.controls[i];
            // WidgetAt goes by the control's place in the template, WidgetFor by its id.
            QWidget* widget = tool.WidgetAt(static_cast<int>(i));
            QVERIFY(widget != nullptr);
            const QString where = QString("control %1").arg(c.id);
            QRect want(px(c.rect.x, unitX, 4), px(c.rect.y, unitY, 8), px(c.rect.width, unitX, 4),
                       px(c.rect.height, unitY, 8));
            if (c.kind == dlg::ControlKind::ComboBox) {
                // Closed, a drop-down list is as tall as its field; the rest is its list.
                want.setHeight(std::min(want.height(), widget->sizeHint().height()));
            }
            QVERIFY2(widget->geometry() == want, qPrintable(where));
            QVERIFY2(widget->isVisible(), qPrintable(where));
            const QString text = QString::fromStdString(c.text);
            switch (c.kind) {
            case dlg::ControlKind::GroupBox:
                // Qt takes a single "&" in such a text as the mark of a shortcut key, so a literal
                // one is stored doubled. "A && B" in the widget is "A & B" in the template.
                QCOMPARE(qobject_cast<QGroupBox*>(widget)->title().replace("&&", "&"), text);
                break;
            case dlg::ControlKind::StaticText:
                QCOMPARE(qobject_cast<QLabel*>(widget)->text(), text);
                break;
            case dlg::ControlKind::AutoCheckBox:
                QCOMPARE(qobject_cast<QCheckBox*>(widget)->text().replace("&&", "&"), text);
                break;
            case dlg::ControlKind::PushButton:
                QVERIFY2(qobject_cast<QPushButton*>(widget) != nullptr, qPrintable(where));
                // A button that does not show the template's text as its own carries it as its
                // accessible name; an empty accessible name means that the visible text counts.
                QCOMPARE(widget->accessibleName().isEmpty()
                             ? qobject_cast<QPushButton*>(widget)->text().replace("&&", "&")
                             : widget->accessibleName(),
                         text);
                break;
            case dlg::ControlKind::Edit:
                QVERIFY2(qobject_cast<QLineEdit*>(widget) != nullptr, qPrintable(where));
                break;
            case dlg::ControlKind::ComboBox: {
                auto* combo = qobject_cast<QComboBox*>(widget);
                QVERIFY2(combo != nullptr, qPrintable(where));
                // Each combo box has the same three entries and starts at "1024"; QuickSettings
                // relies on "256" being the first.
                QCOMPARE(combo->count(), 3);
                QCOMPARE(combo->itemText(0), QString("256"));
                QCOMPARE(combo->currentText(), QString("1024"));
                break;
            }
            // It has no text to compare; its arrows are tried further down.
            case dlg::ControlKind::UpDown:
                break;
            }
            // Collected in template order, which is the order the Tab key must follow below.
            if (c.styles & dlg::ControlStyle::TabStop) {
                tabStops.push_back(widget);
            }
        }
        // No control covers another (group boxes only frame them).
        for (std::size_t i = 0; i < t.controls.size(); ++i) {
            // Starting j after i visits each pair once. Rectangles that merely touch do not
            // intersect, so an up-down may sit directly at the edge of its edit field.
            for (std::size_t j = i + 1; j < t.controls.size(); ++j) {
                if (t.controls[i].kind == dlg::ControlKind::GroupBox ||
                    t.controls[j].kind == dlg::ControlKind::GroupBox) {
                    continue;
                }
                QVERIFY2(!tool.WidgetAt(int(i))->geometry().intersects(
                             tool.WidgetAt(int(j))->geometry()),
                         qPrintable(QString("controls %1 and %2 overlap")
                                        .arg(t.controls[i].id)
                                        .arg(t.controls[j].id)));
            }
        }
        // Tab goes through the controls in template order.
        for (qsizetype i = 0; i + 1 < tabStops.size(); ++i) {
            // The focus chain is a ring through all widgets of the window, including labels,
            // frames and inner parts of controls. Those that take no focus or are no tab stop of
            // the template are skipped until the next real stop.
            QWidget* next = tabStops[i]->nextInFocusChain();
            while (next->focusPolicy() == Qt::NoFocus || !tabStops.contains(next)) {
                next = next->nextInFocusChain();
            }
            QCOMPARE(next, tabStops[i + 1]);
        }
        QCOMPARE(Control<QLineEdit>(tool, IDC_BOUNCES).text(), QString("3"));
        QCOMPARE(Control<QLineEdit>(tool, IDC_SMOOTHING_ANGLE).text(), QString("35"));

        // The up-down arrows step the buddy within the range.
        QWidget* spin = tool.WidgetFor(IDC_BOUNCES_SPIN);
        auto* up = spin->findChild<QAbstractButton*>("up");
        QVERIFY(up != nullptr);
        // Four steps from 3 would give 7; the field has to stop at 5, the top of the range.
        for (int i = 0; i < 4; ++i) {
            up->click();
        }
        QCOMPARE(Control<QLineEdit>(tool, IDC_BOUNCES).text(), QString("5"));

        // Closing hides it; the plug-in's entry shows the same window again.
        tool.close();
        QVERIFY(!tool.isVisible());
        // The Qt window and the dialog model each keep a visible state, and closing must change
        // both.
        QVERIFY(!tool.Model().IsVisible());
        Window().Action("veltrane")->trigger();
        QCOMPARE(Window().ToolWindow(), &tool);
        QVERIFY(tool.isVisible());
    }

    void bakeAllLightsTheLevelAndTheView() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        // Taken before the press, because the bake writes its light into this same level.
        const auto before = SectorLights(Level());
        const QImage frameBefore = Window().View().grabFramebuffer();
        const std::uint64_t framesBefore = Window().View().FrameCount();
        Press(tool, IDC_BAKE_ALL);
        QVERIFY(SectorLights(Level()) != before);
        QVERIFY(Window().View().grabFramebuffer() != frameBefore);
        // After the bake the view must agree with the level, so no light of a single pass may be
        // left on screen.
        QVERIFY(ViewShowsTheStoredLight());
        QVERIFY(HasMessage(Window().Messages(), kHostMessage_Info, "Finished light bake"));
        // The view showed the light as it arrived, pass by pass.
        QVERIFY(Window().Runner().LastCommand().firstLightSeconds >= 0);
        QVERIFY(Window().View().FrameCount() > framesBefore);
        // The undo entry carries the name of the step the bake left behind.
        QCOMPARE(Window().Action("undo")->text(), QString("&Undo Veltrane"));
        QVERIFY(Window().Document().IsModified());
        QVERIFY(!Window().ProgressBar().isVisible());
    }

    void aBadBounceCountShowsTheMessageAndBakesNothing() {
        PresentedWindow& tool = OpenTool();
        auto& bounces = Control<QLineEdit>(tool, IDC_BOUNCES);
        bounces.selectAll();
        QTest::keyClicks(&bounces, "9");
        const auto before = SectorLights(Level());
        const std::size_t steps = Window().Document().Host().UndoSteps().size();
        // Must exist before the press: the message box keeps the click from returning, and the
        // answerer's timer closes it from inside the box's own event loop.
        BoxAnswerer answerer(Click(QMessageBox::Ok));
        Press(tool, IDC_BAKE_ALL);
        QVERIFY(answerer.Answered());
        QCOMPARE(answerer.Text(), QString("Enter an integer between 1 and 5."));
        QVERIFY(SectorLights(Level()) == before);
        // A refused bake must not leave an empty undo step either.
        QCOMPARE(Window().Document().Host().UndoSteps().size(), steps);
    }

    void aClickSelectsARoomAndBakeSelectedLightsOnlyIt() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        // No candidates given, so the highest floor of the whole level is taken.
        const auto [sector, point] = TopFloorOnScreen({});
        QVERIFY(sector >= 0);
        QTest::mouseClick(&Window().View(), Qt::LeftButton, {}, point);
        QCOMPARE(Window().Document().Selection(), std::vector<int>{sector});
        // A click with Ctrl toggles: the first takes the selected sector out, the second puts it
        // back.
        QTest::mouseClick(&Window().View(), Qt::LeftButton, Qt::ControlModifier, point);
        QVERIFY(Window().Document().Selection().empty());
        QTest::mouseClick(&Window().View(), Qt::LeftButton, Qt::ControlModifier, point);
        QCOMPARE(Window().Document().Selection(), std::vector<int>{sector});

        const auto before = SectorLights(Level());
        Press(tool, IDC_BAKE_SELECTED);
        const auto after = SectorLights(Level());
        for (std::size_t s = 0; s < before.size(); ++s) {
            // Compares two truth values: the clicked sector must have changed and each other one
            // must not. With sector 2 clicked, a change in sector 3 fails, and so does an
            // unchanged sector 2.
            QVERIFY2((after[s] != before[s]) == (static_cast<int>(s) == sector),
                     qPrintable(QString("sector %1").arg(s)));
        }
    }

    void aHiddenLayerVanishesAndBakeVisibleLayersLeavesIt() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        std::vector<int> annex;
        for (std::size_t s = 0; s < Level().sectors.size(); ++s) {
            if (Level().sectors[s].layer == 1) {
                annex.push_back(static_cast<int>(s));
            }
        }
        QVERIFY(!annex.empty());
        // The point has to be found while the layer is still shown. The call also moves the
        // camera, so the picture for comparison is taken after it.
        const auto [sector, point] = TopFloorOnScreen(annex);
        const QImage shown = Window().View().grabFramebuffer();

        Window().Layers().item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(!Window().Document().Host().IsLayerShown(1));
        QVERIFY(Window().View().grabFramebuffer() != shown);
        // What is hidden cannot be clicked.
        QTest::mouseClick(&Window().View(), Qt::LeftButton, {}, point);
        // The click may well select something that lay behind the hidden floor, so the test asks
        // that this sector is not selected, not that the selection is empty.
        QVERIFY(std::find(Window().Document().Selection().begin(),
                          Window().Document().Selection().end(),
                          sector) == Window().Document().Selection().end());

        const auto before = SectorLights(Level());
        Press(tool, IDC_BAKE_VISIBLE_LAYERS);
        const auto after = SectorLights(Level());
        // Without this a bake that did nothing would pass. One changed sector is enough, since not
        // every shown sector has to receive different light.
        bool shownChanged = false;
        for (std::size_t s = 0; s < before.size(); ++s) {
            if (Level().sectors[s].layer == 1) {
                QVERIFY2(after[s] == before[s], qPrintable(QString("sector %1").arg(s)));
            } else {
                shownChanged = shownChanged || after[s] != before[s];
            }
        }
        QVERIFY(shownChanged);
    }

    void undoAfterCleaveAllRestoresTheLevelExactly() {
        PresentedWindow& tool = OpenTool();
        // The written text of the level is the measure here, so everything that is saved takes
        // part in the comparison, not just the light.
        const std::string before = WriteLevel(Level());
        Press(tool, IDC_CLEAVE_ALL);
        QVERIFY(WriteLevel(Level()) != before);
        QCOMPARE(Window().Action("undo")->text(), QString("&Undo Veltrane Cleave All"));
        Window().Action("undo")->trigger();
        QCOMPARE(WriteLevel(Level()), before);

        // The light tools get a step of their own when they create a light.
        const std::size_t lights = Level().lights.size();
        Press(tool, IDC_SELECT_ANCHOR);
        // Undo is pressed only if a light was added. Otherwise there is no step of this command to
        // take back, and the trigger could undo something else.
        const bool created = Level().lights.size() > lights;
        if (created) {
            Window().Action("undo")->trigger();
            QCOMPARE(WriteLevel(Level()), before);
        }
    }

    void cancelDuringABakeLeavesTheLevelByteForByte() {
        PresentedWindow& tool = OpenTool();
        // Cleaving first: the cancelled bake must take the cleave back too.
        QTest::mouseClick(&Control<QCheckBox>(tool, IDC_LIGHT_CLEAVE), Qt::LeftButton);
        QTest::mouseClick(&Control<QCheckBox>(tool, IDC_SUN_CLEAVE), Qt::LeftButton);
        const std::string before = WriteLevel(Level());
        // With cleaving switched on, the bake first asks whether to go on; Yes lets it start.
        BoxAnswerer yes(Click(QMessageBox::Yes));
        bool sawCancel = false;
        QTimer canceller;
        // With an interval of 0 the timer fires whenever the event loop is idle, also in the loops
        // that run inside Press. It clicks once the question is answered, a command is running and
        // the Cancel button can be used.
        QObject::connect(&canceller, &QTimer::timeout, [&] {
            if (Window().Runner().IsRunning() && Window().CancelButton().isVisible() &&
                Window().CancelButton().isEnabled() && yes.Answered()) {
                sawCancel = true;
                QTest::mouseClick(&Window().CancelButton(), Qt::LeftButton);
            }
        });
        canceller.start(0);
        Press(tool, IDC_BAKE_ALL);
        canceller.stop();
        // Both flags are checked first: without an answered question and a click on Cancel, the
        // comparisons below would say nothing about cancelling.
        QVERIFY(yes.Answered());
        QVERIFY(sawCancel);
        QCOMPARE(WriteLevel(Level()), before);
        QVERIFY(ViewShowsTheStoredLight());
        QVERIFY(HasMessage(Window().Messages(), kHostMessage_Warning, "Light bake cancelled."));
        QVERIFY(!HasMessage(Window().Messages(), kHostMessage_Info, "Finished light bake"));
        QVERIFY(!Window().CancelButton().isVisible());
    }

    void cancelDuringCleaveAllLeavesTheLevelByteForByte() {
        PresentedWindow& tool = OpenTool();
        const std::string before = WriteLevel(Level());
        const std::size_t steps = Window().Document().Host().UndoSteps().size();
        RefHost& host = Window().Document().Host();
        // The number of edits before the command; any higher count tells the callback that the
        // cleave has begun to change the level.
        const std::uint64_t editsBefore = host.EditCount();
        // On the command's thread, once the cleave has cut something: the user presses Cancel,
        // and the cleave goes on only after the press.
        bool sawCancel = false;
        bool pressed = false;
        host.SetActivityCallback([&] {
            // Does nothing until the first edit, and nothing again after the one press.
            if (pressed || host.EditCount() == editsBefore) {
                return;
            }
            // Set before the blocking call, so that a further activity report cannot press a
            // second time.
            pressed = true;
            // The widgets belong to the window's thread, so the press is sent there. The blocking
            // connection holds the command's thread until the click is done, which would deadlock
            // if both were the same thread. It needs the window's event loop to keep running
            // during Press.
            QMetaObject::invokeMethod(
                &Window(),
                [&] {
                    QPushButton& cancel = Window().CancelButton();
                    sawCancel = cancel.isVisible() && cancel.isEnabled();
                    QTest::mouseClick(&cancel, Qt::LeftButton);
                },
                Qt::BlockingQueuedConnection);
        });
        Press(tool, IDC_CLEAVE_ALL);
        // The callback refers to local variables of this test, so it must be gone before they are.
        host.SetActivityCallback({});
        QVERIFY(pressed);
        QVERIFY(sawCancel);
        QCOMPARE(WriteLevel(Level()), before);
        // The cuts already made were taken back without leaving a step for the user to undo.
        QCOMPARE(Window().Document().Host().UndoSteps().size(), steps);
        QVERIFY(HasMessage(Window().Messages(), kHostMessage_Warning, "Light cleaving cancelled."));
        QVERIFY(HasMessage(Window().Messages(), kHostMessage_Info,
                           "\"Cleave All Shadows\" was cancelled; the level is as it was."));
        QVERIFY(!HasMessage(Window().Messages(), kHostMessage_Info, "Finished light cleaving"));
        QVERIFY(!Window().CancelButton().isVisible());
    }

    void theLightArrivesPassByPassInTheViewButNeverInTheLevel() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        const std::string before = WriteLevel(Level());
        const std::size_t steps = Window().Document().Host().UndoSteps().size();
        const bool modified = Window().Document().IsModified();
        // The picture to which the first pass is compared; each later pass is compared to the one
        // before it.
        QImage previous = Window().View().grabFramebuffer();
        QStringList shown;
        int framesChanged = 0;
        Window().Runner().SetPacedLight(true); // the cancel lands right after the second pass
        bool levelUntouched = true;
        // The lambda refers to locals of this test. The connection lasts until cleanup() destroys
        // the window, so no further command may be started once these locals are gone.
        QObject::connect(&Window().Runner(), &editor::CommandRunner::provisionalLightShown,
                         &Window(), [&](const QString& key) {
                             shown.push_back(key);
                             const QImage frame = Window().View().grabFramebuffer();
                             // Counts the passes that really altered the picture: two passes with
                             // two changes give 2, while a pass that repeats the last picture adds
                             // nothing.
                             framesChanged += frame != previous ? 1 : 0;
                             previous = frame;
                             // Once false it stays false, so a level that is changed and then
                             // restored between two passes is still noticed.
                             levelUntouched = levelUntouched && WriteLevel(Level()) == before;
                             // Cancels at the second pass exactly; if a third were still shown,
                             // the size checked below would be 3.
                             if (shown.size() == 2) {
                                 QTest::mouseClick(&Window().CancelButton(), Qt::LeftButton);
                             }
                         });
        Press(tool, IDC_BAKE_ALL);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.front(), QString("sun"));
        QCOMPARE(framesChanged, 2); // each pass's light changed the picture
        QVERIFY(levelUntouched);
        QCOMPARE(WriteLevel(Level()), before);
        QVERIFY(ViewShowsTheStoredLight()); // the light so far went with the cancel
        QCOMPARE(Window().Document().Host().UndoSteps().size(), steps);
        // Compared with the value from before the bake, so a cancelled command neither marks the
        // document as modified nor clears the mark.
        QCOMPARE(Window().Document().IsModified(), modified);
        QVERIFY(HasMessage(Window().Messages(), kHostMessage_Warning, "Light bake cancelled."));
    }

    void aFrameDrawnInStepsIsThePictureDrawnAtOnce() {
        // Small steps, so that the demo's frame and its changed light go in many of them.
        editor::LevelView& view = Window().View();
        view.SetStepSizes(500, 700);
        view.SetDrawInSteps(true);
        // One made-up light for each corner of every surface, addressed by sector, surface and
        // corner index, so that the whole mesh changes colour.
        std::vector<HostVertexLight> lights;
        const RefLevel& level = Level();
        for (std::size_t s = 0; s < level.sectors.size(); ++s) {
            for (std::size_t f = 0; f < level.sectors[s].surfaces.size(); ++f) {
                for (std::size_t c = 0; c < level.sectors[s].surfaces[f].corners.size(); ++c) {
                    // Gives neighbouring corners different colours: sector 1, surface 2, corner 4
                    // make 7 + 6 + 4 = 17, so t is 0.7 and the last value 0.3. The pattern is
                    // fixed, so each run draws the same picture.
                    const float t = static_cast<float>((s * 7 + f * 3 + c) % 10) / 10.0f;
                    lights.push_back({static_cast<std::int32_t>(s), static_cast<std::int32_t>(f),
                                      static_cast<std::int32_t>(c), 1.0f, t, 0.5f, 1.0f - t});
                }
            }
        }
        bool presented = false;
        // Connected before ShowLight, so the signal cannot be missed. It is disconnected
        // afterwards because `presented` is a local that the view outlives.
        const auto connection =
            connect(&view, &editor::LevelView::lightPresented, this, [&] { presented = true; });
        const QImage before = view.grabFramebuffer();
        view.ShowLight(lights);
        // Waits up to 30 seconds while it serves events, which the drawing in steps needs to move
        // on.
        QTRY_VERIFY_WITH_TIMEOUT(presented, 30000);
        disconnect(connection);
        const QImage stepped = view.grabFramebuffer();
        // The same mesh uploaded whole and drawn at once.
        view.SetDrawInSteps(false);
        // Hands over a copy, because Mesh() refers to the view's own mesh, the one being replaced.
        view.SetMesh(editor::ViewMesh(view.Mesh()));
        const QImage atOnce = view.grabFramebuffer();
        // Shows that the new light reached the picture; two unchanged frames would otherwise match
        // as well.
        QVERIFY(stepped != before);
        QCOMPARE(stepped, atOnce);
    }

    void theCleaveQuestionOfABakeIsAskedOnScreenAndAnswered() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        QTest::mouseClick(&Control<QCheckBox>(tool, IDC_LIGHT_CLEAVE), Qt::LeftButton);
        QTest::mouseClick(&Control<QCheckBox>(tool, IDC_SUN_CLEAVE), Qt::LeftButton);
        const std::string before = WriteLevel(Level());
        {
            // The block ends the answerer's life and its timer with it, so that No cannot answer
            // the box of the second bake.
            BoxAnswerer no(Click(QMessageBox::No));
            Press(tool, IDC_BAKE_ALL);
            QVERIFY(no.Answered());
            QVERIFY(no.Text().contains("cleave", Qt::CaseInsensitive));
            QCOMPARE(WriteLevel(Level()), before);
            // Has to be checked before the second bake, whose own finish message would be found in
            // the same list.
            QVERIFY(!HasMessage(Window().Messages(), kHostMessage_Info, "Finished light bake"));
        }
        {
            BoxAnswerer yes(Click(QMessageBox::Yes));
            // The check boxes keep their state after the refusal, so the same question comes
            // again.
            Press(tool, IDC_BAKE_ALL);
            QVERIFY(yes.Answered());
            QVERIFY(HasMessage(Window().Messages(), kHostMessage_Info, "Finished light bake"));
            QVERIFY(WriteLevel(Level()) != before);
        }
    }

    void quitAndOpenAreRefusedWhileABakeRuns() {
        PresentedWindow& tool = OpenTool();
        QuickSettings(tool);
        bool tried = false;
        // Light shown by the runner is a moment at which the bake is certain to be under way. The
        // signal comes with each pass, so the flag lets the attempts happen just once.
        QObject::connect(&Window().Runner(), &editor::CommandRunner::provisionalLightShown,
                         &Window(), [&] {
                             if (tried) {
                                 return;
                             }
                             tried = true;
                             QVERIFY(!Window().Action("open")->isEnabled());
                             QVERIFY(!Window().Action("quit")->isEnabled());
                             // QWidget::close() returns false when the window refuses the close
                             // event.
                             QVERIFY(!Window().close());
                             QVERIFY(Window().isVisible());
                         });
        Press(tool, IDC_BAKE_ALL);
        // Guards against a bake that sent no light, in which case none of the checks above would
        // have run.
        QVERIFY(tried);
        // The refused attempts must not have disturbed the bake: it still ends as finished and not
        // as cancelled.
        QVERIFY(HasMessage(Window().Messages(), kHostMessage_Info, "Finished light bake"));
        QVERIFY(Window().Action("open")->isEnabled());
    }

    void quitWithUnsavedChangesAsks() {
        // Whether a layer is shown belongs to the level document, so unticking it is an unsaved
        // change.
        Window().Layers().item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(Window().Document().IsModified());
        QVERIFY(Window().windowTitle().contains('*'));
        {
            BoxAnswerer cancel(Click(QMessageBox::Cancel));
            Window().Action("quit")->trigger();
            QVERIFY(cancel.Answered());
            QVERIFY(cancel.Text().contains("unsaved changes"));
            QVERIFY(Window().isVisible());
        }
        {
            // Cancel left the window open and the change unsaved, so quitting asks a second time.
            BoxAnswerer save(Click(QMessageBox::Save));
            Window().Action("quit")->trigger();
            QVERIFY(save.Answered());
            QVERIFY(!Window().isVisible());
        }
        // Read back from disk, since a window that merely closed would not prove that the change
        // was written.
        const LevelLoadResult saved = LoadLevelFile(level_);
        QVERIFY(saved.ok);
        QVERIFY(!saved.level.layers[1].shown);
    }

    void openingAnotherLevelShowsItsSettings() {
        PresentedWindow& tool = OpenTool();
        // This same widget is read after each level is opened below, so opening a level must
        // refill the existing tool window and not build a new one.
        auto& bounces = Control<QLineEdit>(tool, IDC_BOUNCES);
        bounces.selectAll();
        QTest::keyClicks(&bounces, "2");
        // Puts the 2 into the level's settings, from where SaveAs writes it to the copy. The
        // original file stays without settings.
        Press(tool, IDC_SAVE_SETTINGS);
        const std::filesystem::path copy = scratch_->Path() / "copy.level.json";
        QString error;
        QVERIFY(Window().Document().SaveAs(copy, &error));
        // The demo file as written has no settings: the tool shows the defaults for it.
        QVERIFY(Window().OpenLevel(level_));
        QVERIFY(tool.isVisible());
        // The 2 typed earlier must not carry over into a level that has no settings of its own.
        QCOMPARE(bounces.text(), QString("3"));
        QVERIFY(Window().OpenLevel(copy));
        QCOMPARE(bounces.text(), QString("2"));
    }

    void aFailedDeviceStartIsShown() {
        // Makes each device creation fail until cleanup() resets the hooks.
        vc::testing::GetHooks().failDeviceCreation = true;
        // The order counts: the first attempt reports the device, the second one the failed start
        // of the plug-in. Each round needs an answerer of its own, as one answers a single box.
        for (const char* expected :
             {"Failed to initialize 3D device.", "Veltrane failed to initialize."}) {
            BoxAnswerer ok(Click(QMessageBox::Ok));
            Window().Action("veltrane")->trigger();
            QVERIFY(ok.Answered());
            QVERIFY2(ok.Text().contains(expected), qPrintable(ok.Text()));
            // Either no tool window was made or it stays hidden; both are accepted.
            QVERIFY(Window().ToolWindow() == nullptr || !Window().ToolWindow()->isVisible());
        }
    }

    void aLevelThatDoesNotLoadIsNamedWithItsPlace() {
        const std::filesystem::path bad = scratch_->Path() / "bad.level.json";
        // The stream is a temporary that is closed at the end of the statement, so the file is
        // complete before it is opened as a level. NaN is not valid JSON. It stands on the fourth
        // line after two spaces, "sectors" in quotes, a colon, a space, the bracket and a space,
        // which is 15 characters, so it begins at column 16.
        std::ofstream(bad) << "{\n  \"format\": \"veltrane-level\",\n  \"version\": 1,\n"
                              "  \"sectors\": [ NaN ]\n}\n";
        QString error;
        BoxAnswerer ok(Click(QMessageBox::Ok));
        QVERIFY(!Window().OpenLevel(bad, &error));
        QVERIFY(ok.Answered());
        // The caller and the person at the screen get the same text.
        QCOMPARE(ok.Text(), error);
        QVERIFY2(error.startsWith(QString::fromStdString(bad.string()) + ": line 4, column 16: "),
                 qPrintable(error));
        QVERIFY(error.contains("'NaN' is not a value"));
        // The message must be in the editor's own words, without the name of the JSON library's
        // exception.
        QVERIFY(!error.contains("json.exception"));
        QCOMPARE(Window().Document().Path(), level_); // the open level stays
    }

    void theScreenshotCommand() {
        const QString shot = QString::fromStdString((scratch_->Path() / "shot.png").string());
        const QString level = QString::fromStdString(level_.string());
        // Starts the editor as a process of its own and waits up to ten minutes. It returns the
        // exit code and what was written to standard output; standard error is not part of it.
        const auto run = [](const QStringList& args) {
            QProcess process;
            process.start(VELTRANE_EDITOR_PATH, args);
            process.waitForFinished(600000);
            return std::pair{process.exitCode(), QString(process.readAllStandardOutput())};
        };
        const auto [status, output] = run({"--screenshot", shot, "--tool-window", "--bake", level});
        QVERIFY2(status == 0, qPrintable(output));
        QVERIFY(output.contains("info: Finished light bake"));
        const QImage picture(shot);
        // A QImage is null when the file is missing or cannot be read as a picture, so this also
        // proves that the screenshot was written.
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() >= 1280 && picture.height() >= 800);

        // The level's path with ".missing" appended names no file, which has to give the file
        // error and not the usage error.
        QCOMPARE(run({"--screenshot", shot, level_.string().c_str() + QString(".missing")}).first,
                 editor::exitcode::kFileError);
        // Baking without a screenshot and a screenshot without a level are both wrong use of the
        // command line.
        QCOMPARE(run({"--bake", level}).first, editor::exitcode::kUsage);
        QCOMPARE(run({"--screenshot", shot}).first, editor::exitcode::kUsage);
    }
};

// Written out instead of using QTEST_MAIN, because the surface format has to be set before the
// application object exists and the two settings below before the first window. The result of
// qExec is the exit code, which is 0 when no test failed.
int main(int argc, char** argv) {
    editor::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    // What the windows remember (recent levels, Auto Bake) stays out of the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    // The quit test closes a main window; that must not end the event loops of later tests.
    QApplication::setQuitOnLastWindowClosed(false);
    EditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_editor.moc"
