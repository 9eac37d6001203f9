/*
 * Builds the text of the keys window and the About box as small HTML tables. The view's bindings
 * come from two fixed tables that must be edited by hand, while the menu keys are collected by
 * walking the menu bar and so follow the menus. KeysWindow::Refresh joins the three parts, and
 * ShowKeysWindow calls it before each showing of the window it keeps for an owner. AboutText is
 * separate from ShowAbout, so the text can be had without opening a box.
 */
#include "apps/editor/HelpWindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <nlohmann/json_fwd.hpp>
#include <oneapi/tbb/version.h>
#include <span>

namespace editor {
namespace {

// What the view does with the mouse and the keys it reads itself (LevelView); the menus'
// shortcuts follow from the menus.
struct Binding {
    const char* input;
    const char* action;
};

constexpr Binding kViewBindings[] = {
    {"Left drag", "orbit around the level"},
    {"Middle drag, or Shift + left drag", "pan"},
    {"Wheel", "zoom"},
    {"W A S D", "fly forward, left, back and right"},
    {"Q E", "fly down and up"},
    {"F", "frame the selected rooms, or the whole level"},
    {"Click a surface", "select its room"},
    {"Ctrl + click a surface", "add its room to the selection, or take it out"},
    {"Click in empty space", "select no room"},
};

constexpr Binding kLightBindings[] = {
    {"Click a light's marker", "select the light (click again to take the next marker under it)"},
    {"Drag a marker", "move the light in the horizontal plane through it"},
    {"Alt + drag a marker", "move the light up and down"},
    {"Arrow keys", "nudge the selected light one grid step along the level's axes"},
    {"Page Up, Page Down", "nudge the selected light up and down"},
    {"Ctrl + click a surface (Add Light Tool)", "add a point light in front of it"},
    {"Delete", "delete the selected light"},
};

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Expects plain text and escapes it here: a path such as File > Open holds a character that HTML
// treats as markup. The overload below turns a fixed table into the pairs this one takes.
QString Rows(const QString& title, const QList<QPair<QString, QString>>& rows) {
    QString html = "<h3>" + Escaped(title) + "</h3><table cellspacing='0' cellpadding='3'>";
    for (const auto& [input, action] : rows) {
        html += "<tr><td width='260'><b>" + Escaped(input) + "</b></td><td>" + Escaped(action) +
                "</td></tr>";
    }
    return html + "</table>";
}

QList<QPair<QString, QString>> Rows(std::span<const Binding> bindings) {
    QList<QPair<QString, QString>> rows;
    for (const Binding& binding : bindings) {
        rows.append({QString::fromUtf8(binding.input), QString::fromUtf8(binding.action)});
    }
    return rows;
}

// Takes out the mnemonic mark and the trailing dots, so &Export glTF... reads Export glTF.
QString Plain(QString text) {
    return text.remove('&').remove(QStringLiteral("..."));
}

// Every menu entry that has a key, as "Menu > Entry", in the menus' order.
void MenuShortcuts(const QMenu& menu, const QString& path, QList<QPair<QString, QString>>& rows) {
    // A submenu adds its title to the path and is walked in place, which keeps the order: an entry
    // Bake in a submenu Tools of Edit reads Edit > Tools > Bake.
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            MenuShortcuts(*action->menu(), path + " > " + Plain(action->menu()->title()), rows);
        } else if (!action->isSeparator()) {
            // An entry with two shortcuts gives two rows, one without gives none.
            for (const QKeySequence& key : action->shortcuts()) {
                rows.append(
                    {key.toString(QKeySequence::NativeText), path + " > " + Plain(action->text())});
            }
        }
    }
}

} // namespace

// The browser starts without a parent and gets one when the layout takes it in. The menu bar is
// kept by reference and has to outlive this window's use, because each Refresh reads it again.
KeysWindow::KeysWindow(const QMenuBar& menus, QWidget* parent)
    : QDialog(parent), menus_(menus), text_(new QTextBrowser) {
    setObjectName("keysWindow");
    setWindowTitle(tr("Keys and Mouse"));
    text_->setObjectName("keysText");
    text_->setOpenLinks(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button emits rejected. Closing only hides the window, so ShowKeysWindow finds the
    // same one later.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(620, 720);
    Refresh();
}

void KeysWindow::Refresh() {
    QList<QPair<QString, QString>> menuRows;
    for (QAction* action : menus_.actions()) {
        if (action->menu() != nullptr) {
            MenuShortcuts(*action->menu(), Plain(action->menu()->title()), menuRows);
        }
    }
    text_->setHtml(Rows(tr("The view"), Rows(kViewBindings)) +
                   Rows(tr("Lights in the view"), Rows(kLightBindings)) +
                   Rows(tr("Menu keys"), menuRows));
}

QString KeysWindow::Text() const {
    return text_->toPlainText();
}

void ShowKeysWindow(QWidget& owner, const QMenuBar& menus) {
    // An empty name matches any KeysWindow, and looking at direct children alone keeps one window
    // per owner; the owner is also its parent and deletes it.
    auto* window = owner.findChild<KeysWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr) {
        window = new KeysWindow(menus, &owner);
    }
    window->Refresh();
    window->show();
    // For a window already open behind others, show changes nothing; these two calls ask for it to
    // come forward.
    window->raise();
    window->activateWindow();
}

void ShowAbout(QWidget& owner, const QString& pluginPath, const QString& openGl) {
    QMessageBox::about(
        &owner,
        QCoreApplication::translate("About", "About %1").arg(QCoreApplication::applicationName()),
        AboutText(pluginPath, openGl));
}

QString AboutText(const QString& pluginPath, const QString& openGl) {
    // Values are escaped too, since a plug-in path may contain an ampersand.
    const auto row = [](const QString& name, const QString& value) {
        return "<tr><td><b>" + Escaped(name) + "</b></td><td>" + Escaped(value) + "</td></tr>";
    };
    QString html = "<h3>" + Escaped(QCoreApplication::applicationName()) + " " +
                   Escaped(QCoreApplication::applicationVersion()) + "</h3>" + "<p>" +
                   Escaped(QCoreApplication::translate(
                       "About", "A level editor that bakes light into levels with the Veltrane "
                                "plug-in.")) +
                   "</p><table cellspacing='0' cellpadding='2'>";
    html += row("Plug-in", pluginPath);
    // qVersion reports the library loaded now, QT_VERSION_STR the headers used to build; with a
    // shared Qt the two can differ.
    html += row("Qt", QString("%1 (built with %2)").arg(qVersion(), QT_VERSION_STR));
    html += row("OpenGL", openGl.isEmpty() ? QStringLiteral("not started yet") : openGl);
    html += row("oneTBB", QString::fromLatin1(TBB_runtime_version()));
    // This library is header-only, so the version compiled in is the version in use.
    html += row("nlohmann JSON", QString("%1.%2.%3")
                                     .arg(NLOHMANN_JSON_VERSION_MAJOR)
                                     .arg(NLOHMANN_JSON_VERSION_MINOR)
                                     .arg(NLOHMANN_JSON_VERSION_PATCH));
    html += row("tinygltf", QStringLiteral(VELTRANE_TINYGLTF_VERSION));
    return html + "</table>";
}

} // namespace editor
