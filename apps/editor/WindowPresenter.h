#pragma once
// Presents the dialog layer's windows on the screen for as long as it lives: a real window
// (PresentedWindow) for each window the layer creates, shown and hidden as the layer says, and
// the layer's message boxes as real modal message boxes.

#include "apps/editor/PresentedWindow.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/WindowObserver.h"

#include <QObject>
#include <QPointer>
#include <map>

namespace editor {

class WindowPresenter : public QObject {
    Q_OBJECT

public:
    enum class Answers {
        Interactive, // real modal boxes
        Safe,        // every box takes its safe answer at once (for scripted runs)
    };

    WindowPresenter(QWidget* owner, ButtonRunner runButton, Answers answers);
    ~WindowPresenter() override;

    // The real window of a layer window, or null.
    PresentedWindow* Find(const dlg::Window* window) const;
    // The first presented window with this template id, or null.
    PresentedWindow* FindByTemplate(int templateId) const;
    // While busy, the presented windows take no input.
    void SetBusy(bool busy);
    // Hides and shows again every visible window, through the layer: their owners' handlers
    // then drop what they kept of the old level and read the new one (after the host opened
    // another level).
    void ReshowVisible();

signals:
    void windowShown(PresentedWindow* window);

private:
    void OnWindowEvent(dlg::Window& window, dlg::WindowEvent event);
    int AskUser(const dlg::MessageBoxRequest& request);

    QWidget* owner_;
    ButtonRunner runButton_;
    Answers answers_;
    bool busy_ = false;
    std::map<const dlg::Window*, QPointer<PresentedWindow>> windows_;
};

} // namespace editor
