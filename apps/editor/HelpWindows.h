#pragma once
// The Help menu's windows: the view's mouse and key bindings with every menu shortcut, and
// About, with the version and the libraries the editor runs on.

#include <QDialog>
#include <QString>

class QMenuBar;
class QTextBrowser;

namespace editor {

// A window of its own beside the main window (not modal: it can stay open while one works).
// Its menu part is read from the menu bar each time it is shown, so it names what is there.
class KeysWindow : public QDialog {
    Q_OBJECT

public:
    KeysWindow(const QMenuBar& menus, QWidget* parent);
    // Fills the window from the menus as they are now.
    void Refresh();
    // The window's text, as shown.
    QString Text() const;

private:
    const QMenuBar& menus_;
    QTextBrowser* text_;
};

// Help -> Keys and Mouse: shows the window of `owner` (made on first use) in front.
void ShowKeysWindow(QWidget& owner, const QMenuBar& menus);

// Help -> About.
void ShowAbout(QWidget& owner, const QString& pluginPath, const QString& openGl);

// The About box's text: the editor's version, the plug-in it opens, the libraries and their
// versions, and the OpenGL driver the view draws with (`openGl`, empty before the view has
// drawn).
QString AboutText(const QString& pluginPath, const QString& openGl);

} // namespace editor
