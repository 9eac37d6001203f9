#pragma once
// The Messages panel: what the plug-in and the editor say, one line each with an icon by level
// (errors bold and red, warnings amber). A message like one of the last few folds into it with a
// count instead of adding a line: a bake after each edit says the same things again.

#include <QListWidget>
#include <QString>

namespace editor {

class MessageList : public QListWidget {
    Q_OBJECT

public:
    explicit MessageList(QWidget* parent = nullptr);

    // `level` is the host's message level (kHostMessage_Info, _Warning, _Error).
    void Append(int level, const QString& text);
};

} // namespace editor
