/*
 * Composes the picture in two passes over the same list, main window first: one unites the
 * windows' screen rectangles into the picture's bounds, the other paints each window shifted by
 * the bounds' top left corner. Both use the same placement rule, so a drawn title bar always has
 * room.
 */
#include "apps/editor/WindowPicture.h"

#include <QPainter>
#include <QWidget>

namespace editor {

QImage PictureOfWindows(QWidget& main, const std::vector<QWidget*>& owned) {
    std::vector<QWidget*> windows = {&main};
    windows.insert(windows.end(), owned.begin(), owned.end());
    const int barHeight = main.fontMetrics().height() + 8;
    const auto placed = [&](QWidget* window) {
        QRect rect(window->mapToGlobal(QPoint(0, 0)), window->size());
        // A frame equal to the client area means no title bar; the rectangle then grows upward by
        // barHeight.
        const bool bare = window != &main && window->frameGeometry() == window->geometry();
        return bare ? rect.adjusted(0, -barHeight, 0, 0) : rect;
    };
    QRect bounds;
    for (QWidget* window : windows) {
        bounds = bounds.united(placed(window));
    }
    QImage picture(bounds.size(), QImage::Format_RGB32);
    picture.fill(QColor(60, 60, 60));
    QPainter painter(&picture);
    for (QWidget* window : windows) {
        const QRect outer = placed(window).translated(-bounds.topLeft());
        const QPoint at = window->mapToGlobal(QPoint(0, 0)) - bounds.topLeft();
        // True just for windows given a bar: with bounds at y 50, a client area at y 200 and a 24
        // pixel bar, outer starts at 126 and the contents at 150.
        if (outer.top() < at.y()) {
            const QRect bar(outer.topLeft(), QSize(outer.width(), at.y() - outer.top()));
            painter.fillRect(bar, QColor(52, 74, 110));
            painter.setPen(Qt::white);
            painter.drawText(bar.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             window->windowTitle());
            painter.drawText(bar.adjusted(8, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight,
                             QStringLiteral("\u2715"));
        }
        painter.drawPixmap(at, window->grab());
        if (window != &main) {
            painter.setPen(QColor(20, 20, 20));
            // An outline drawn with a one pixel pen reaches one pixel past the rectangle's width
            // and height, hence the -1.
            painter.drawRect(outer.adjusted(0, 0, -1, -1));
        }
    }
    return picture;
}

} // namespace editor
