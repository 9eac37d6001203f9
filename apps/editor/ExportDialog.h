#pragma once
// File -> Export glTF...: the export of `veltrane export`, with its options in a small dialog.
// The file is checked as the command checks it (never the level or a file of its project, an
// existing file only when it is a regular one) and written atomically; a refusal is shown as a
// message and the dialog stays open to mend it. The options are remembered between runs.

#include "applib/export/ExportLevel.h"

#include <QDialog>
#include <filesystem>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace editor {

class EditorDocument;

class ExportDialog : public QDialog {
    Q_OBJECT

public:
    ExportDialog(EditorDocument& document, bool interactive, QWidget* parent = nullptr);

    // Exports with the options shown; false (and a message box when interactive) on a refusal.
    bool Export();
    // The last refusal, as the message box showed it.
    const QString& Refusal() const { return refusal_; }

signals:
    // What the export says: how it read the light, its warnings, and the file it wrote.
    void message(int level, const QString& text);

private:
    void Browse();
    void FollowKind();
    bool Refuse(const QString& text);
    std::filesystem::path Target() const;
    void Remember() const;

    EditorDocument& document_;
    bool interactive_;
    QLineEdit* file_;
    QLineEdit* scale_;
    QCheckBox* smooth_;
    QCheckBox* srgb_;
    QCheckBox* lights_;
    QCheckBox* embed_;
    QPushButton* export_;
    QString confirmed_; // a file the save dialog already asked to replace
    QString refusal_;
};

} // namespace editor
