#include "apps/editor/LevelSaving.h"

#include "apps/editor/EditorDocument.h"
#include "apps/editor/LevelFileName.h"
#include "refhost/files/AtomicFile.h"

#include <QFileDialog>
#include <QMessageBox>
#include <system_error>

namespace editor {
namespace {

QString Text(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

LevelSaving::LevelSaving(EditorDocument& document, QWidget* parent, bool interactive, Hooks hooks)
    : QObject(parent), document_(document), parent_(parent), interactive_(interactive),
      hooks_(std::move(hooks)) {}

bool LevelSaving::Save() {
    if (!document_.HasLevel()) {
        return SaveAs();
    }
    QString error;
    if (!document_.Save(&error)) {
        // Another name is the way out of every refusal here: a read-only file, a folder closed
        // to this user, a full disk.
        return Refused(error, true) && SaveAs();
    }
    hooks_.status(tr("Saved %1").arg(Text(document_.Path())));
    return true;
}

bool LevelSaving::SaveChangesFirst() {
    if (!document_.IsModified()) {
        return true;
    }
    if (!interactive_) {
        return true; // a scripted run saves nothing behind the user's back and asks nobody
    }
    const auto answer = QMessageBox::warning(
        parent_, tr("Unsaved changes"),
        tr("The level %1 has unsaved changes. Save them?")
            .arg(QString::fromStdString(document_.Path().filename().string())),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        return Save();
    }
    return answer == QMessageBox::Discard;
}

bool LevelSaving::SaveAs() {
    // The dialog's own question would be about the name as typed, before the suffix is added:
    // the question is asked here, about the file that would be written.
    const QString typed = QFileDialog::getSaveFileName(
        parent_, tr("Save Level As"), Text(document_.Path()), tr("Levels (*.level.json)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    return !typed.isEmpty() && SaveAsNamed(typed);
}

bool LevelSaving::SaveAsNamed(const QString& typed) {
    const LevelFileName name = LevelFileNameFor(typed);
    if (name.path.empty()) {
        Refused(name.refusal, false);
        return false;
    }
    const std::filesystem::path& path = name.path;
    if (!document_.IsOwnFile(path)) {
        std::error_code fault;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, fault))) {
            // Refusals first: a question about replacing a file that cannot be replaced would
            // only lead to the refusal.
            const std::vector<std::filesystem::path> inputs = document_.Inputs();
            if (const std::string problem = CheckOutputPath(path, inputs); !problem.empty()) {
                Refused(
                    tr("cannot write '%1': %2").arg(Text(path), QString::fromStdString(problem)),
                    false);
                return false;
            }
            if (!Ask(tr("Replace Level"),
                     tr("%1 already exists. Replace it?").arg(Text(path.filename())))) {
                return false;
            }
        }
    }
    QString error;
    if (!document_.SaveAs(path, &error)) {
        Refused(error, false);
        return false;
    }
    hooks_.status(tr("Saved %1").arg(Text(document_.Path())));
    return true;
}

bool LevelSaving::Refused(const QString& text, bool offerSaveAs) {
    hooks_.fault(text);
    if (!interactive_) {
        return false;
    }
    if (!offerSaveAs) {
        QMessageBox::critical(parent_, tr("Cannot save the level"), text);
        return false;
    }
    return Ask(tr("Cannot save the level"),
               tr("%1\n\nSave the level under another name?").arg(text));
}

bool LevelSaving::Ask(const QString& title, const QString& text) {
    if (!interactive_) {
        return false;
    }
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

} // namespace editor
