#include "apps/editor/BusyShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace editor {

BusyShortcuts::BusyShortcuts(Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {
    qApp->installEventFilter(this);
}

bool BusyShortcuts::eventFilter(QObject* watched, QEvent* event) {
    // The override request comes first, to the focused widget; the key press itself reaches a
    // widget when no shortcut took it. A disabled entry takes neither.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const QString running = hooks_.running();
    if (running.isEmpty()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (QAction* action : hooks_.actions()) {
        if (action->isEnabled() || !action->shortcuts().contains(pressed)) {
            continue;
        }
        const QString name = QString(action->text()).remove('&').remove(QStringLiteral("..."));
        hooks_.say(tr("%1 (%2) cannot run while %3 runs: wait for it to end, or cancel it.")
                       .arg(name, pressed.toString(QKeySequence::NativeText), running));
        break;
    }
    return false;
}

} // namespace editor
