#pragma once
// File -> Save and Save As: what is written where, and what the user is asked first. Every save
// is refused, with the reason, where any output is (a file the level is read from, anything but
// a regular file, a file this user may not write); a failed Save offers Save As; Save As asks
// before it replaces an existing file, naming the file it would write.

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace editor {

class EditorDocument;

class LevelSaving : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void(const QString& text)> fault;  // an error for the message list
        std::function<void(const QString& text)> status; // a note for the status bar
    };
    // With `interactive` false nobody is asked anything: a question takes its safe answer.
    LevelSaving(EditorDocument& document, QWidget* parent, bool interactive, Hooks hooks);

    bool Save();
    // Asks for a name, then saves as SaveAsNamed does.
    bool SaveAs();
    // Save As with the name as typed in the dialog.
    bool SaveAsNamed(const QString& typed);
    // Before the level goes (quit, open another): asks whether to save its unsaved changes and
    // saves them when asked to; false when the user cancels, or the save failed.
    bool SaveChangesFirst();

private:
    // Tells why a save failed; true when the user then wants to save under another name.
    bool Refused(const QString& text, bool offerSaveAs);
    bool Ask(const QString& title, const QString& text);

    EditorDocument& document_;
    QWidget* parent_;
    bool interactive_;
    Hooks hooks_;
};

} // namespace editor
