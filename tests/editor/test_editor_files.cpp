// What the editor writes and where, under a virtual X server: no output over anything the
// level reads, Save As that asks about the file it writes, saves through links and refusals of
// read-only files, and the screenshot command's statuses and streams.
#include "applib/demo/DemoProject.h"
#include "apps/editor/EditorApp.h"
#include "apps/editor/LevelSaving.h"
#include "apps/editor/MainWindow.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/editor/ModalAnswerer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

#include <QProcess>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>

using editor::MainWindow;
namespace fs = std::filesystem;

namespace {

// What stands at an output path before a write that must be refused.
struct Obstacle {
    const char* name;
    // Makes it in the demo project `folder`; returns the output's path.
    std::function<fs::path(const fs::path& folder)> make;
    const char* reason;
};

fs::path Made(const fs::path& path, const std::function<void()>& make) {
    make();
    return path;
}

std::vector<Obstacle> Obstacles() {
    return {
        {"the level", [](const fs::path& f) { return f / "demo.level.json"; },
         "it is the input file"},
        {"the colormap", [](const fs::path& f) { return f / "cmp" / "demo.cmp"; },
         "it is the input file"},
        {"a material", [](const fs::path& f) { return f / "mat" / "brick.mat"; },
         "it is the input file"},
        {"a cog script", [](const fs::path& f) { return f / "cog" / "door.cog"; },
         "it is the input file"},
        {"a link to the level",
         [](const fs::path& f) {
             return Made(f / "alias.level.json",
                         [&] { fs::create_symlink("demo.level.json", f / "alias.level.json"); });
         },
         "it is the input file"},
        {"a link named as a level, to the colormap",
         [](const fs::path& f) {
             return Made(f / "tint.level.json",
                         [&] { fs::create_symlink("cmp/demo.cmp", f / "tint.level.json"); });
         },
         "it is the input file"},
        {"a read-only file",
         [](const fs::path& f) {
             return Made(f / "kept.level.json", [&] {
                 WriteBytes(f / "kept.level.json", "kept");
                 fs::permissions(f / "kept.level.json", fs::perms::owner_read);
             });
         },
         "it is read-only"},
        {"a FIFO",
         [](const fs::path& f) {
             return Made(f / "pipe.level.json",
                         [&] { ::mkfifo((f / "pipe.level.json").c_str(), 0644); });
         },
         "not a regular file"},
    };
}

// Everything in the folder and below it, with each file's kind and bytes, to compare.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        std::string& what = out[fs::relative(entry.path(), folder).string()];
        what = std::to_string(static_cast<int>(status.type()));
        if (status.type() == fs::file_type::regular) {
            what += ":" + ReadBytes(entry.path());
        }
    }
    return out;
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run RunEditor(const QStringList& args) {
    QProcess process;
    process.start(VELTRANE_EDITOR_PATH, args);
    process.waitForFinished(600000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class EditorFilesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<MainWindow> window_;
    fs::path level_;

    MainWindow& Window() { return *window_; }
    editor::EditorDocument& Document() { return window_->Document(); }
    fs::path Folder() const { return scratch_->Path(); }

    // An edit of the level, so that there is something to save.
    void EditALight(float intensity) {
        RefLight light = Document().Level().lights.at(0);
        light.intensity = intensity;
        QVERIFY(Document().ChangeLight(0, light, "Light 0 Intensity"));
    }

private slots:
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

    void cleanup() {
        window_.reset();
        scratch_.reset();
    }

    // Every refused output, for the screenshot command: exit 1, the reason on standard error,
    // nothing written and nothing changed.
    void theScreenshotRefusesEveryOutputTheLevelReads() {
        for (const Obstacle& obstacle : Obstacles()) {
            ScratchFolder project;
            std::string error;
            QVERIFY2(WriteDemoProject(project.Path(), &error), error.c_str());
            const fs::path target = obstacle.make(project.Path());
            const auto before = Snapshot(project.Path());
            const Run run =
                RunEditor({"--screenshot", QString::fromStdString(target.string()),
                           QString::fromStdString((project.Path() / "demo.level.json").string())});
            QVERIFY2(run.status == editor::exitcode::kFileError, obstacle.name);
            const QString expected =
                QString("error: %1: %2")
                    .arg(QString::fromStdString(target.string()), obstacle.reason);
            QVERIFY2(run.err.contains(expected), qPrintable(obstacle.name + (": " + run.err)));
            QVERIFY2(!run.out.contains("error:"), qPrintable(run.out));
            QVERIFY2(Snapshot(project.Path()) == before, obstacle.name);
        }
    }

    // The same outputs for Save As, as typed in the dialog: refused with the reason and never
    // asked about, nothing written. A link to the level is the level: Save As over it saves.
    void saveAsRefusesEveryOutputTheLevelReads() {
        EditALight(3.0f);
        for (const Obstacle& obstacle : Obstacles()) {
            const fs::path target = obstacle.make(Folder());
            if (target.filename() == "demo.level.json" || target.filename() == "alias.level.json") {
                continue; // the level's own file, checked below
            }
            const auto before = Snapshot(Folder());
            BoxAnswerer box(Click(QMessageBox::Ok));
            QVERIFY(!Window().Saving().SaveAsNamed(QString::fromStdString(target.string())));
            QVERIFY2(box.Answered(), obstacle.name);
            // A resource's own name is refused for its suffix before anything else.
            const bool levelName = target.extension() == ".json";
            QVERIFY2(box.Text().contains(levelName ? obstacle.reason : "no level file's suffix"),
                     qPrintable(box.Text()));
            QVERIFY2(Snapshot(Folder()) == before, obstacle.name);
            QCOMPARE(Document().Path(), level_);
            QVERIFY(Document().IsModified());
        }
        // Through the link, Save As is a save of the level where it was loaded from.
        const fs::path alias = Folder() / "alias.level.json";
        QVERIFY(Window().Saving().SaveAsNamed(QString::fromStdString(alias.string())));
        QVERIFY(fs::is_symlink(alias));
        QCOMPARE(Document().Path(), level_);
        QVERIFY(!Document().IsModified());
        QCOMPARE(LoadLevelFile(level_).level.lights[0].intensity, 3.0f);
    }

    // The suffix is added before anything is asked, so the question is about the file that
    // would be replaced; another suffix is refused plainly, never buried under a second one.
    void saveAsAsksAboutTheFileItWrites() {
        const fs::path keep = Folder() / "keep2.level.json";
        WriteBytes(keep, "another level");
        const struct {
            const char* typed;
            QMessageBox::StandardButton answer;
            bool saved;
        } cases[] = {
            {"keep2", QMessageBox::No, false},
            {"keep2.level.json", QMessageBox::No, false},
            {"keep2", QMessageBox::Yes, true},
        };
        for (const auto& c : cases) {
            BoxAnswerer box(Click(c.answer));
            const QString typed = QString::fromStdString((Folder() / c.typed).string());
            QCOMPARE(Window().Saving().SaveAsNamed(typed), c.saved);
            QVERIFY(box.Answered());
            QCOMPARE(box.Text(), QString("keep2.level.json already exists. Replace it?"));
            QCOMPARE(ReadBytes(keep) == "another level", !c.saved);
        }
        // Saved with no unsaved changes: the title follows the new name at once.
        QCOMPARE(Document().Path(), keep);
        QVERIFY(Window().windowTitle().startsWith("keep2.level.json - "));
        QVERIFY(LoadLevelFile(keep).ok);

        // A new name is not asked about; a name with another suffix is refused.
        QVERIFY(Window().Saving().SaveAsNamed(QString::fromStdString((Folder() / "new").string())));
        QVERIFY(Window().windowTitle().startsWith("new.level.json - "));
        BoxAnswerer refused(Click(QMessageBox::Ok));
        const auto before = Snapshot(Folder());
        QVERIFY(!Window().Saving().SaveAsNamed(
            QString::fromStdString((Folder() / "cmp" / "picture.png").string())));
        QVERIFY(refused.Text().contains("'picture.png' ends in '.png'"));
        QVERIFY(Snapshot(Folder()) == before);
    }

    // Save through a link writes where it leads and leaves the link a link.
    void saveThroughALinkWritesWhereItLeads() {
        fs::rename(level_, Folder() / "real.level.json");
        fs::create_symlink("real.level.json", level_);
        QVERIFY(Window().OpenLevel(level_));
        EditALight(5.0f);
        Window().Action("save")->trigger();
        QVERIFY(fs::is_symlink(level_));
        QCOMPARE(LoadLevelFile(Folder() / "real.level.json").level.lights[0].intensity, 5.0f);
        QVERIFY(!Document().IsModified());
    }

    // A read-only level: Save says why, leaves the file and its mode, and offers Save As.
    void aReadOnlyLevelIsNotSavedAndSaveAsIsOffered() {
        const std::string bytes = ReadBytes(level_);
        fs::permissions(level_,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EditALight(6.0f);
        BoxAnswerer box(Click(QMessageBox::No));
        Window().Action("save")->trigger();
        QVERIFY(box.Answered());
        QVERIFY2(box.Text().contains("it is read-only (mode 0444)"), qPrintable(box.Text()));
        QVERIFY(box.Text().contains("Save the level under another name?"));
        QCOMPARE(ReadBytes(level_), bytes);
        QCOMPARE(fs::status(level_).permissions() & fs::perms::all,
                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        QVERIFY(Document().IsModified());
        QVERIFY(Window().windowTitle().contains('*'));
    }

    // The bake fails; the screenshot says so with the bake's own error and status 1, and
    // writes no picture.
    void theScreenshotOfAFailedBakeExitsOneWithoutAPicture() {
        EditALight(3.4e38f);
        RefLight light = Document().Level().lights.at(0);
        light.colorScale = 3.4e38f;
        QVERIFY(Document().ChangeLight(0, light, "Light 0 Colour Scale"));
        QString error;
        QVERIFY(Document().Save(&error));
        const fs::path shot = Folder() / "shot.png";
        const Run run = RunEditor({"--screenshot", QString::fromStdString(shot.string()), "--bake",
                                   QString::fromStdString(level_.string())});
        QCOMPARE(run.status, editor::exitcode::kFileError);
        QVERIFY2(run.err.contains("No light was written."), qPrintable(run.err));
        QVERIFY2(!run.out.contains("error:"), qPrintable(run.out));
        QVERIFY(!fs::exists(shot));
    }
};

int main(int argc, char** argv) {
    editor::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    EditorFilesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_editor_files.moc"
