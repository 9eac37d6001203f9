/*
 * Keeps the open level in step with its file and starts the glTF export. The document's
 * levelReplaced and saved signals lead to Follow, which points the file watch at the current path;
 * the watch's signals lead to OfferReload or to a warning. Reload and OfferReload each ask in
 * their own way and share ReloadNow for the loading. The busy hook is asked before a level is
 * replaced, so a running command keeps the level it started with.
 */
#include "apps/editor/FileActions.h"

#include "apps/editor/EditorDocument.h"
#include "apps/editor/ExportDialog.h"
#include "apps/editor/LevelFileWatch.h"
#include "apps/editor/RecentLevels.h"

#include <QMessageBox>
#include <QTimer>
#include <utility>

namespace editor {
namespace {

constexpr int kRetryMs = 500; // how soon a change on disk is told again while a command runs

QString FileName(const EditorDocument& document) {
    return QString::fromStdString(document.Path().filename().string());
}

} // namespace

// The window is the parent, so Qt deletes this object with it. The recent-levels callback answers
// true while a command runs, without calling openLevel.
FileActions::FileActions(EditorDocument& document, QWidget& window, bool interactive, Hooks hooks)
    : QObject(&window), document_(document), window_(window), interactive_(interactive),
      hooks_(std::move(hooks)),
      recent_(new RecentLevels(&window,
                               [this](const QString& level) {
                                   // The submenu stays usable during Auto Bake; the level
                                   // does not change under a command.
                                   return hooks_.busy() || hooks_.openLevel(level);
                               })),
      watch_(new LevelFileWatch(this)) {
    connect(&document_, &EditorDocument::levelReplaced, this, &FileActions::Follow);
    connect(&document_, &EditorDocument::saved, this, &FileActions::Follow);
    connect(watch_, &LevelFileWatch::changedOnDisk, this, &FileActions::OfferReload);
    connect(watch_, &LevelFileWatch::removedFromDisk, this, [this] {
        emit message(
            kHostMessage_Warning,
            tr("%1 is no longer on disk; File > Save writes it again.").arg(FileName(document_)));
    });
}

QMenu* FileActions::RecentMenu() const {
    return recent_->Menu();
}

void FileActions::Follow() {
    // The level is as its file now holds it (loaded or just written): later changes are news.
    watch_->Track(document_.Path());
    if (interactive_ && document_.HasLevel()) {
        recent_->Add(document_.Path());
    }
}

// Callers settle the question of unsaved changes first; nothing here asks.
bool FileActions::ReloadNow() {
    QString error;
    if (!document_.Open(document_.Path(), &error)) {
        if (interactive_) {
            QMessageBox::critical(&window_, tr("Cannot reload the level"), error);
        }
        emit message(kHostMessage_Error, error);
        return false;
    }
    emit message(kHostMessage_Info, tr("Reloaded %1 from disk.").arg(FileName(document_)));
    return true;
}

void FileActions::Reload() {
    if (!document_.HasLevel() || hooks_.busy()) {
        return;
    }
    // Without interaction, unsaved changes are given up unasked; with it, Cancel is the default
    // answer.
    if (interactive_ && document_.IsModified()) {
        const auto answer = QMessageBox::warning(
            &window_, tr("Reload"),
            tr("Reload %1 from disk? The changes made here since it was saved will be lost.")
                .arg(FileName(document_)),
            QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Discard) {
            return;
        }
    }
    ReloadNow();
}

void FileActions::OfferReload() {
    // Never in the middle of a command, nor over a question already asked.
    if (hooks_.busy() || asking_) {
        // One timer stands for any number of notices: three changes during a bake start a single
        // 500 ms wait. The timer calls back here, and a command still running or a question still
        // open starts the next wait.
        if (!offerWaiting_) {
            offerWaiting_ = true;
            QTimer::singleShot(kRetryMs, this, [this] {
                offerWaiting_ = false;
                OfferReload();
            });
        }
        return;
    }
    if (!document_.HasLevel()) {
        return;
    }
    const QString name = FileName(document_);
    if (!interactive_) {
        emit message(kHostMessage_Warning,
                     tr("%1 has changed on disk; File > Reload loads it.").arg(name));
        return;
    }
    const bool modified = document_.IsModified();
    QString text = tr("%1 has changed on disk. Reload it?").arg(name);
    if (modified) {
        text += "\n\n" + tr("The changes made here since it was saved will be lost.");
    }
    // The message box runs its own event loop, so another change can be signalled while it is
    // open; asking_ sends that one to the timer instead of a second box.
    asking_ = true;
    const auto answer = QMessageBox::question(&window_, tr("Level changed on disk"), text,
                                              QMessageBox::Yes | QMessageBox::No,
                                              modified ? QMessageBox::No : QMessageBox::Yes);
    asking_ = false;
    // A command may have started while the question stood open, so busy is asked again; a Yes
    // given then still keeps the editor's level.
    if (answer == QMessageBox::Yes && !hooks_.busy()) {
        ReloadNow();
    } else {
        emit message(kHostMessage_Info,
                     tr("%1 has changed on disk; the editor keeps its own level, and File > Save "
                        "replaces the file.")
                         .arg(name));
    }
}

void FileActions::Export() {
    if (!document_.HasLevel() || hooks_.busy()) {
        return;
    }
    // exec blocks until the dialog closes, so it can live on the stack; its messages are passed on
    // as this object's own.
    ExportDialog dialog(document_, interactive_, &window_);
    connect(&dialog, &ExportDialog::message, this, &FileActions::message);
    dialog.exec();
}

} // namespace editor
