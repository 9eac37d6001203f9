#pragma once
// The plug-in's commands run on a thread of their own; whatever they ask of the screen (a window
// to sync, a message box to answer) must happen on the GUI thread. This runs a call there and
// waits for its result, or runs it at once when already there.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <type_traits>

namespace editor {

template <class Call>
auto OnGuiThread(QObject* anchor, Call call) -> decltype(call()) {
    if (QThread::currentThread() == anchor->thread()) {
        return call();
    }
    if constexpr (std::is_void_v<decltype(call())>) {
        QMetaObject::invokeMethod(anchor, call, Qt::BlockingQueuedConnection);
    } else {
        decltype(call()) result{};
        QMetaObject::invokeMethod(
            anchor, [&] { result = call(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

} // namespace editor
