#pragma once
// The status bar's progress of a running command. The style's own progress bar animates while it
// is neither empty nor full; with software OpenGL each frame of that animation recomposes the
// whole window, which made the editor's bake of a 400-room level up to a third slower than the
// command line's. This one is drawn again only when its share changes.

#include <QWidget>

namespace editor {

class ProgressStrip : public QWidget {
    Q_OBJECT

public:
    explicit ProgressStrip(QWidget* parent = nullptr);

    // The share done, 0..100, or -1 while it is not known.
    void SetPercent(int percent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int percent_ = -1;
};

} // namespace editor
