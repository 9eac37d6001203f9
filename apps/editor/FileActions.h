#pragma once
// The File menu's work beyond opening and saving: the recent levels, reloading the level from
// its file (asked for, or offered when another program changed the file), and the glTF export.
// The main window only wires the menu entries here.

#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

namespace editor {

class EditorDocument;
class LevelFileWatch;
class RecentLevels;

class FileActions : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool()> busy;                    // a command runs: nothing may change now
        std::function<bool(const QString&)> openLevel; // as File -> Open, asking about changes
    };
    // Interactive: questions are asked and the recent levels kept; otherwise (scripted runs)
    // neither, and a change on disk is only reported.
    FileActions(EditorDocument& document, QWidget& window, bool interactive, Hooks hooks);

    QMenu* RecentMenu() const;
    RecentLevels& Recent() { return *recent_; }

    // File -> Reload: the level as its file holds it now; unsaved changes are given up after
    // asking.
    void Reload();
    // File -> Export glTF...
    void Export();

signals:
    void message(int level, const QString& text);

private:
    void Follow();
    void OfferReload();
    bool ReloadNow();

    EditorDocument& document_;
    QWidget& window_;
    bool interactive_;
    Hooks hooks_;
    RecentLevels* recent_;
    LevelFileWatch* watch_;
    bool offerWaiting_ = false; // a change on disk to tell about once no command runs
    bool asking_ = false;
};

} // namespace editor
