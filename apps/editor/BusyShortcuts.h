#pragma once
// While a command runs, most menu entries are disabled, and a disabled entry's shortcut would
// do nothing without a word. This watches the keys pressed in the editor's windows meanwhile
// and says, in the status bar, which entry cannot run now and why.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;

namespace editor {

class BusyShortcuts : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<std::vector<QAction*>()> actions; // the entries whose keys are watched
        std::function<QString()> running;               // the command running, or empty
        std::function<void(const QString& text)> say;   // shows a note in the status bar
    };
    // Watches the whole application's key presses from now on, for as long as it lives.
    BusyShortcuts(Hooks hooks, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Hooks hooks_;
};

} // namespace editor
