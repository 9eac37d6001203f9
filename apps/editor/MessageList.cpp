/*
 * Shows messages as list rows and keeps repeats from flooding the panel. Append() reduces each
 * text to its outline, looks for the same outline and level among the newest rows, and either
 * raises that row's count or adds a row.
 */
#include "apps/editor/MessageList.h"

#include "host/HostEditor.h"

#include <QRegularExpression>
#include <QStyle>
#include <algorithm>

namespace editor {
namespace {

constexpr int kFoldWindow = 8; // a repeated message folds into one of the last this many

// A message's shape: its words without the numbers, so that "Finished light bake in 1.2
// seconds." folds into "Finished light bake in 0.9 seconds.".
QString Outline(const QString& text) {
    // The dots and commas go with the digits, so "1,024 lights" and "7 lights" both become "#
    // lights".
    static const QRegularExpression numbers(QStringLiteral("[0-9][0-9.,]*"));
    return QString(text).replace(numbers, QStringLiteral("#"));
}

} // namespace

MessageList::MessageList(QWidget* parent) : QListWidget(parent) {
    setObjectName("messages");
    setWordWrap(true);
}

void MessageList::Append(int level, const QString& text) {
    const QString shape = Outline(text);
    // Goes from the newest row back: with 20 rows it tries 19 down to 12, and an empty list skips
    // the loop.
    for (int row = count() - 1; row >= std::max(0, count() - kFoldWindow); --row) {
        QListWidgetItem* folded = item(row);
        if (folded->data(Qt::UserRole).toInt() == level &&
            folded->data(Qt::UserRole + 1).toString() == shape) {
            const int times = folded->data(Qt::UserRole + 2).toInt() + 1;
            folded->setData(Qt::UserRole + 2, times);
            // The row keeps its place but takes the newest wording and numbers.
            folded->setText(QStringLiteral("%1  (×%2)").arg(text).arg(times));
            scrollToBottom();
            return;
        }
    }
    auto* line = new QListWidgetItem(text, this);
    // These three roles hold level, outline and count, which the loop above reads back.
    line->setData(Qt::UserRole, level);
    line->setData(Qt::UserRole + 1, shape);
    line->setData(Qt::UserRole + 2, 1);
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    if (level == kHostMessage_Warning) {
        icon = QStyle::SP_MessageBoxWarning;
        line->setForeground(QColor(0xa0, 0x60, 0x00));
    } else if (level == kHostMessage_Error) {
        icon = QStyle::SP_MessageBoxCritical;
        line->setForeground(QColor(0xc0, 0x20, 0x20));
        QFont font = line->font();
        font.setBold(true);
        line->setFont(font);
    }
    line->setIcon(style()->standardIcon(icon));
    scrollToBottom();
}

} // namespace editor
