/*
 * Draws a flat bar with its percentage centred over it, and asks for a repaint only when the
 * clamped value differs from the one shown.
 */
#include "apps/editor/ProgressStrip.h"

#include <QPainter>
#include <algorithm>

namespace editor {

ProgressStrip::ProgressStrip(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ProgressStrip::SetPercent(int percent) {
    percent = std::clamp(percent, -1, 100);
    if (percent != percent_) {
        percent_ = percent;
        update();
    }
}

QSize ProgressStrip::sizeHint() const {
    return {160, fontMetrics().height() + 6};
}

void ProgressStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // One pixel narrower and lower, because drawRect with a one-pixel pen reaches one pixel past
    // the rectangle's size.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(frame, palette().base());
    const QRect inside = frame.adjusted(1, 1, 0, 0);
    // Unknown (-1) and 0 both fill nothing. At the hinted width of 160 the inside is 158 wide, so
    // 50 percent fills 79 pixels.
    const int filled = percent_ <= 0 ? 0 : inside.width() * percent_ / 100;
    const QRect done(inside.left(), inside.top(), filled, inside.height());
    painter.fillRect(done, palette().highlight());
    painter.setPen(palette().mid().color());
    painter.drawRect(frame);

    // The text reads over both parts: light on the filled one, dark on the rest.
    const QString text = percent_ < 0 ? QStringLiteral("…") : QString::number(percent_) + "%";
    painter.save();
    painter.setClipRect(done);
    painter.setPen(palette().highlightedText().color());
    painter.drawText(inside, Qt::AlignCenter, text);
    painter.restore();
    // The same text is drawn again at the same place, clipped to the unfilled rest, so a digit on
    // the boundary changes colour partway.
    painter.setClipRegion(QRegion(inside).subtracted(done));
    painter.setPen(palette().text().color());
    painter.drawText(inside, Qt::AlignCenter, text);
}

} // namespace editor
