#pragma once
// The status bar's part for a running command: what it is doing (the pass), how far it is, and
// Cancel once the command can hear it. It follows the command runner and is hidden between
// commands.

#include <QWidget>

class QLabel;
class QPushButton;

namespace editor {

class CommandRunner;
class ProgressStrip;

class CommandProgress : public QWidget {
    Q_OBJECT

public:
    explicit CommandProgress(CommandRunner& runner, QWidget* parent = nullptr);

    QPushButton& CancelButton() { return *cancel_; }
    ProgressStrip& Strip() { return *strip_; }

private:
    QLabel* pass_;
    ProgressStrip* strip_;
    QPushButton* cancel_;
};

} // namespace editor
