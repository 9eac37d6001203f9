// The editor's File, View and Help menus as a person uses them, under a virtual X server with
// software OpenGL: the glTF export against `veltrane export`, its refusals, the recent levels,
// reloading a level changed on disk, the Light Only view, and the Help menu's windows.
#include "ModalAnswerer.h"
#include "applib/demo/DemoProject.h"
#include "apps/editor/EditorApp.h"
#include "apps/editor/FileActions.h"
#include "apps/editor/HelpWindows.h"
#include "apps/editor/LevelView.h"
#include "apps/editor/MainWindow.h"
#include "apps/editor/RecentLevels.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VeltraneRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

using editor::MainWindow;
namespace fs = std::filesystem;

namespace {

QString Text(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The export dialog's options, as the command line spells them and as the dialog shows them.
struct ExportCase {
    const char* name;
    const char* file; // the file's name; the folder differs between the editor and the command
    const char* scale;
    bool smooth, srgb, lights, embed;
};

constexpr ExportCase kExportCases[] = {
    {"glb", "demo.glb", "1", false, false, false, false},
    {"gltf beside its buffer", "demo.gltf", "2.5", true, true, true, false},
    {"gltf with its buffer inside", "demo.gltf", "0.01", false, false, true, true},
};

QString ExportArguments(const ExportCase& c) {
    QString args = QStringLiteral(" --scale %1").arg(c.scale);
    args += c.smooth ? " --smooth" : "";
    args += c.srgb ? " --srgb" : "";
    args += c.lights ? " --lights" : "";
    args += c.embed ? " --embed" : "";
    return args;
}

// Every file under a folder (staging files included) with its bytes, in name order.
std::vector<std::pair<std::string, std::string>> FolderContents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.emplace_back(fs::relative(entry.path(), folder).string(),
                               ReadBytes(entry.path()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

class FileMenuTest : public QObject {
    Q_OBJECT

private:
    ScratchFolder baked_; // the demo project, baked once with few rays
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<MainWindow> window_;
    fs::path project_;
    fs::path level_;

    MainWindow& Window() { return *window_; }

    std::unique_ptr<MainWindow> NewWindow() {
        auto window = std::make_unique<MainWindow>(MainWindow::Mode::Interactive,
                                                   editor::DefaultPluginPath());
        window->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
        return window;
    }

    // File -> Export glTF... with the case's options, pressing Export; returns the refusal the
    // dialog showed, if any (the dialog is then closed).
    QString ExportFromTheMenu(const ExportCase& c, const fs::path& out) {
        ModalAnswerer<QMessageBox> refusal(Click(QMessageBox::Ok));
        ModalAnswerer<QDialog> dialog([&](QDialog& d) {
            d.findChild<QLineEdit*>("exportFile")->setText(Text(out));
            d.findChild<QLineEdit*>("exportScale")->setText(c.scale);
            d.findChild<QCheckBox*>("exportSmooth")->setChecked(c.smooth);
            d.findChild<QCheckBox*>("exportSrgb")->setChecked(c.srgb);
            d.findChild<QCheckBox*>("exportLights")->setChecked(c.lights);
            d.findChild<QCheckBox*>("exportEmbed")->setChecked(c.embed);
            d.findChild<QPushButton*>("exportButton")->click();
            if (d.isVisible()) {
                d.reject();
            }
        });
        Window().Action("exportGltf")->trigger();
        [&] { QVERIFY(dialog.Answered()); }();
        return refusal.Text();
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // recent levels and export options stay here
        std::string error;
        QVERIFY2(WriteDemoProject(baked_.Path(), &error), error.c_str());
        const VeltraneRun bake =
            RunVeltraneLine("bake " + ShellQuoted((baked_.Path() / "demo.level.json").string()) +
                            " --yes --set sky_emissive_ray_count=256 --set indirect_ray_count=256 "
                            "--set indirect_bounces=1");
        QVERIFY2(bake.status == 0, bake.output.c_str());
    }

    void init() {
        QSettings().clear();
        scratch_ = std::make_unique<ScratchFolder>();
        project_ = scratch_->Path() / "project";
        fs::copy(baked_.Path(), project_, fs::copy_options::recursive);
        level_ = project_ / "demo.level.json";
        window_ = NewWindow();
        QVERIFY(window_->OpenLevel(level_));
    }

    void cleanup() {
        window_.reset();
        scratch_.reset();
    }

    void exportEqualsTheCommandByteForByte_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < static_cast<int>(std::size(kExportCases)); ++i) {
            QTest::newRow(kExportCases[i].name) << i;
        }
    }

    void exportEqualsTheCommandByteForByte() {
        QFETCH(int, row);
        const ExportCase& c = kExportCases[row];
        const fs::path fromEditor = scratch_->Path() / "editor";
        const fs::path fromCommand = scratch_->Path() / "command";
        fs::create_directories(fromEditor);
        fs::create_directories(fromCommand);
        QCOMPARE(ExportFromTheMenu(c, fromEditor / c.file), QString());
        const VeltraneRun run = RunVeltraneLine("export " + ShellQuoted(level_.string()) + " -o " +
                                                ShellQuoted((fromCommand / c.file).string()) +
                                                ExportArguments(c).toStdString());
        QVERIFY2(run.status == 0, run.output.c_str());
        const auto editorFiles = FolderContents(fromEditor);
        QVERIFY(!editorFiles.empty());
        QVERIFY(editorFiles == FolderContents(fromCommand));
        // The export says what it wrote where the messages go.
        QVERIFY(Window().Messages().findItems("Exported ", Qt::MatchStartsWith).size() == 1);
    }

    // What the command refuses to write, the editor refuses with the command's words, and
    // nothing on disk changes. Outputs are named .glb, as both would write them: links to the
    // level and to its resources, then names and scales refused before any file is looked at.
    void exportRefusesWhatTheCommandRefuses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkTo"); // "level", a resource folder, or nothing
        QTest::addColumn<bool>("hardLink");
        QTest::addColumn<QString>("scale");
        QTest::newRow("a symbolic link to the level") << "a.glb"
                                                      << "level" << false << "1";
        QTest::newRow("a hard link to the level") << "a.glb"
                                                  << "level" << true << "1";
        QTest::newRow("a link to a colormap") << "a.glb"
                                              << "cmp" << false << "1";
        QTest::newRow("a link to a material") << "a.glb"
                                              << "mat" << false << "1";
        QTest::newRow("a link to a cog script") << "a.glb"
                                                << "cog" << true << "1";
        QTest::newRow("neither .glb nor .gltf") << "a.png"
                                                << "" << false << "1";
        QTest::newRow("a scale of 0") << "a.glb"
                                      << "" << false << "0";
        QTest::newRow("a scale that is no number") << "a.glb"
                                                   << "" << false << "1m";
    }

    void exportRefusesWhatTheCommandRefuses() {
        QFETCH(QString, name);
        QFETCH(QString, linkTo);
        QFETCH(bool, hardLink);
        QFETCH(QString, scale);
        const fs::path out = project_ / name.toStdString();
        if (!linkTo.isEmpty()) {
            const fs::path target =
                linkTo == "level" ? level_
                                  : fs::directory_iterator(project_ / linkTo.toStdString())->path();
            hardLink ? fs::create_hard_link(target, out) : fs::create_symlink(target, out);
        }
        const auto before = FolderContents(project_);
        const std::string scaleText = scale.toStdString();
        const QString refusal =
            ExportFromTheMenu({"", "", scaleText.c_str(), false, false, false, false}, out);
        QVERIFY2(!refusal.isEmpty(), "a message box says why");
        QVERIFY(FolderContents(project_) == before);

        const VeltraneRun run =
            RunVeltraneLine("export " + ShellQuoted(level_.string()) + " -o " +
                            ShellQuoted(out.string()) + " --scale " + ShellQuoted(scaleText));
        QVERIFY2(run.status == 1 || run.status == 2, run.output.c_str());
        QVERIFY(FolderContents(project_) == before);
        if (!linkTo.isEmpty()) {
            QCOMPARE(refusal + "\n", QString::fromStdString(run.output).remove("error: "));
        }
    }

    void recentLevelsAreRememberedNewestFirst() {
        // A second level, opened after the first: it comes first, in this window and the next.
        const fs::path other = project_ / "other.level.json";
        fs::copy_file(level_, other);
        QVERIFY(Window().OpenLevel(other));
        const QStringList expected = {Text(fs::absolute(other)), Text(fs::absolute(level_))};
        QCOMPARE(Window().Files().Recent().Levels(), expected);
        window_ = NewWindow();
        QMenu* recent = Window().Files().RecentMenu();
        QVERIFY(recent->isEnabled());
        QVERIFY(recent->actions()[0]->text().contains("other.level.json"));
        QCOMPARE(recent->actions()[1]->data().toString(), expected[1]);

        // Choosing an entry opens it and brings it to the top.
        recent->actions()[1]->trigger();
        QCOMPARE(Window().Document().Path(), fs::absolute(level_));
        QCOMPARE(Window().Files().Recent().Levels().front(), expected[1]);

        // A level gone from disk says so and leaves the list.
        fs::remove(other);
        ModalAnswerer<QMessageBox> cannotOpen(Click(QMessageBox::Ok));
        Window().Files().RecentMenu()->actions()[1]->trigger();
        QVERIFY(cannotOpen.Answered());
        QCOMPARE(Window().Files().Recent().Levels(), QStringList{expected[1]});
        QCOMPARE(Window().Document().Path(), fs::absolute(level_));
    }

    void aLevelChangedOnDiskIsOfferedForReloading() {
        // Another program changes the level: the editor asks, and Yes loads the new file.
        LevelLoadResult changed = LoadLevelFile(level_);
        QVERIFY(changed.ok);
        changed.level.lights[0].intensity = 7.0f;
        std::string error;
        {
            ModalAnswerer<QMessageBox> ask(Click(QMessageBox::Yes));
            QVERIFY2(SaveLevelFile(changed.level, level_, &error), error.c_str());
            QTRY_VERIFY_WITH_TIMEOUT(ask.Answered(), 5000);
            QVERIFY(ask.Text().contains("demo.level.json has changed on disk"));
        }
        QCOMPARE(Window().Document().Level().lights[0].intensity, 7.0f);
        QVERIFY(!Window().Document().IsModified());

        // The editor's own save is no news.
        {
            ModalAnswerer<QMessageBox> none(Click(QMessageBox::No));
            Window().Action("save")->trigger();
            QTest::qWait(1000);
            QVERIFY(!none.Answered());
        }

        // With unsaved changes here the question says they would be lost, and No keeps them.
        RefLight light = Window().Document().Level().lights[0];
        light.intensity = 3.0f;
        QVERIFY(Window().Document().ChangeLight(0, light, "Light 0 Intensity"));
        changed.level.lights[0].intensity = 5.0f;
        {
            ModalAnswerer<QMessageBox> ask(Click(QMessageBox::No));
            QVERIFY2(SaveLevelFile(changed.level, level_, &error), error.c_str());
            QTRY_VERIFY_WITH_TIMEOUT(ask.Answered(), 5000);
            QVERIFY(ask.Text().contains("will be lost"));
        }
        QCOMPARE(Window().Document().Level().lights[0].intensity, 3.0f);

        // File -> Reload asks before giving the changes up, then loads the file.
        {
            ModalAnswerer<QMessageBox> discard(Click(QMessageBox::Discard));
            Window().Action("reload")->trigger();
            QVERIFY(discard.Answered());
        }
        QCOMPARE(Window().Document().Level().lights[0].intensity, 5.0f);
        QVERIFY(!Window().Document().CanUndo());
    }

    // Light Only draws the stored light alone: with the same light on every corner, the surfaces
    // are all that one colour, while Lit tints them with their own colours.
    void lightOnlyShowsTheLightAloneAsItArrives() {
        editor::LevelView& view = Window().View();
        Window().Action("wireframe")->setChecked(false);
        Window().Action("wireframe")->triggered(false);
        Window().Action("lightMarkers")->setChecked(false);
        Window().Action("lightMarkers")->triggered(false);
        std::vector<HostVertexLight> lights;
        for (const editor::PickPolygon& polygon : view.Mesh().polygons) {
            for (std::uint32_t k = 0; k < polygon.count; ++k) {
                lights.push_back({polygon.sector, polygon.surface, static_cast<int>(k), 0.5f, 0.25f,
                                  0.5f, 0.75f});
            }
        }
        view.ShowLight(lights); // as a bake's light so far arrives
        const auto shareOfLight = [&view] {
            const QImage frame = view.grabFramebuffer();
            const QColor background(33, 33, 41);
            int drawn = 0;
            int light = 0;
            for (int y = 0; y < frame.height(); y += 3) {
                for (int x = 0; x < frame.width(); x += 3) {
                    const QColor c = frame.pixelColor(x, y);
                    if (c == background) {
                        continue;
                    }
                    ++drawn;
                    light += std::abs(c.red() - 64) <= 1 && std::abs(c.green() - 128) <= 1 &&
                                     std::abs(c.blue() - 191) <= 1
                                 ? 1
                                 : 0;
                }
            }
            return drawn > 100 ? static_cast<double>(light) / drawn : -1.0;
        };
        QKeySequence lightOnlyKey = Window().Action("lightOnly")->shortcut();
        QCOMPARE(lightOnlyKey, QKeySequence(Qt::Key_F9));
        Window().Action("lightOnly")->trigger();
        QVERIFY(!Window().Action("lit")->isChecked());
        const double lightOnly = shareOfLight();
        Window().Action("lit")->trigger();
        const double lit = shareOfLight();
        QVERIFY2(lightOnly > 0.8, qPrintable(QString::number(lightOnly)));
        QVERIFY2(lit >= 0.0 && lit < 0.2, qPrintable(QString::number(lit)));
    }

    void helpListsEveryMenuKeyAndAboutNamesTheVersions() {
        Window().Action("keys")->trigger();
        auto* keys = Window().findChild<editor::KeysWindow*>();
        QVERIFY(keys != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(keys));
        QVERIFY(!keys->isModal()); // it stays open beside the work
        const QString text = keys->Text();
        QVERIFY(text.contains("Middle drag, or Shift + left drag"));
        int keysListed = 0;
        for (QAction* action : Window().findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts()) {
                QVERIFY2(text.contains(key.toString(QKeySequence::NativeText)),
                         qPrintable(action->text()));
                ++keysListed;
            }
        }
        QVERIFY(keysListed >= 15);

        ModalAnswerer<QMessageBox> about(Click(QMessageBox::Ok));
        Window().Action("about")->trigger();
        QVERIFY(about.Answered());
        for (const QString& part :
             {QCoreApplication::applicationVersion(), QString(qVersion()), QString("oneTBB"),
              QString("tinygltf"), Window().View().OpenGlDriver()}) {
            QVERIFY2(!part.isEmpty() && about.Text().contains(part), qPrintable(part));
        }
    }
};

int main(int argc, char** argv) {
    editor::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Veltrane");
    QCoreApplication::setApplicationName("Veltrane Editor Tests");
    QCoreApplication::setApplicationVersion("0.1-test");
    FileMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_menu.moc"
