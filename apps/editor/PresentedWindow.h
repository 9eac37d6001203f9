#pragma once
// One window of the dialog layer shown as a real window: a fixed-size tool window owned by the
// editor's main window, with a real widget for each control at the control's place (dialog
// units converted with the template's font), in tab order. The window's state stays in the
// dialog layer: the widgets show it (Sync) and pass what the user does back through the layer's
// automation calls, so the plug-in's handlers run exactly as for every other host. The layer
// tells the presenter of every change (WindowObserver.h), which then calls Sync.

#include "platform/dialog/Control.h"
#include "platform/dialog/DialogUnits.h"

#include <QDialog>
#include <functional>
#include <vector>

namespace dlg {
class Window;
}

namespace editor {

// Runs a push button's command: the editor wraps it (busy state, progress, undo) and calls
// `press` to click the button in the layer.
using ButtonRunner =
    std::function<void(const dlg::Control& button, const std::function<void()>& press)>;

class PresentedWindow : public QDialog {
    Q_OBJECT

public:
    PresentedWindow(dlg::Window& window, QWidget* owner, ButtonRunner runButton);

    // Shows the layer's state of every control.
    void Sync();
    dlg::Window& Model() { return window_; }
    // The widget of the control at this tab-order index, or null.
    QWidget* WidgetAt(int index) const;
    QWidget* WidgetFor(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* Build(int index, const dlg::Control& control);

    dlg::Window& window_;
    ButtonRunner runButton_;
    dlg::DialogBaseUnits base_;
    std::vector<QWidget*> widgets_; // by tab-order index
};

} // namespace editor
