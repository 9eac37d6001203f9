#pragma once
// One picture of a main window and the windows it owns, as they are on the screen: for
// `--screenshot` and the documentation.

#include <QImage>
#include <vector>

class QWidget;

namespace editor {

// `windows` after `main` are drawn over it in order, each where it stands on the screen. Without
// a window manager a window has no title bar: the picture gives each owned window a plain one,
// so that its caption shows.
QImage PictureOfWindows(QWidget& main, const std::vector<QWidget*>& owned);

} // namespace editor
