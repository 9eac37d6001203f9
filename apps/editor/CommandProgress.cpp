/*
 * Binds a status text, a progress strip and a Cancel button to the runner's signals. The
 * constructor makes all the connections; after that the widget only reacts, and Cancel goes
 * straight to the runner.
 */
#include "apps/editor/CommandProgress.h"

#include "apps/editor/CommandRunner.h"
#include "apps/editor/ProgressStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace editor {

CommandProgress::CommandProgress(CommandRunner& runner, QWidget* parent)
    : QWidget(parent), pass_(new QLabel), strip_(new ProgressStrip),
      cancel_(new QPushButton(tr("Cancel"))) {
    cancel_->setObjectName("cancel");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the widgets to the layout makes this widget their parent, which then deletes them.
    layout->addWidget(pass_);
    layout->addWidget(strip_);
    layout->addWidget(cancel_);
    hide();

    connect(&runner, &CommandRunner::started, this, [this] {
        cancel_->hide();
        // Undoes the disabling done while the previous command was stopping; otherwise Cancel
        // would reappear dead.
        cancel_->setEnabled(true);
        show();
    });
    connect(&runner, &CommandRunner::progress, this, [this](const QString& status, int percent) {
        pass_->setText(status);
        strip_->SetPercent(percent);
    });
    connect(&runner, &CommandRunner::cancellable, cancel_, &QWidget::show);
    connect(cancel_, &QPushButton::clicked, &runner, &CommandRunner::Cancel);
    connect(&runner, &CommandRunner::stopping, this, [this](const QString& status) {
        cancel_->setEnabled(false);
        pass_->setText(status);
    });
    connect(&runner, &CommandRunner::ended, this, &QWidget::hide);
}

} // namespace editor
