/*
 * Ties the dialog layer to Qt through two callbacks that the constructor installs and the
 * destructor clears. Window events go to OnWindowEvent, message box requests to AskUser, and both
 * are handed over by OnGuiThread, so the Qt work is done on the GUI thread. The state they share
 * is windows_, which maps a layer window to its PresentedWindow. Created adds the entry that
 * Shown, Hidden and Changed look up and Destroyed removes, so an event for a window without an
 * entry does nothing.
 */
#include "apps/editor/WindowPresenter.h"

#include "apps/editor/GuiThread.h"
#include "platform/dialog/Window.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace editor {
namespace {

QMessageBox::Icon IconOf(dlg::MessageBoxIcon icon) {
    switch (icon) {
    case dlg::MessageBoxIcon::Error:
        return QMessageBox::Critical;
    case dlg::MessageBoxIcon::Question:
        return QMessageBox::Question;
    case dlg::MessageBoxIcon::Warning:
        return QMessageBox::Warning;
    case dlg::MessageBoxIcon::Information:
        return QMessageBox::Information;
    case dlg::MessageBoxIcon::None:
        break;
    }
    // None ends here, and so would a value outside the enumerators.
    return QMessageBox::NoIcon;
}

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

// Pairs each Qt button with the answer number the layer expects, so that AskUser can build the box
// from the list and later turn the clicked button back into a number. A value outside the
// enumerators gives a lone Ok, so the box can still be answered.
std::vector<ButtonAnswer> ButtonsOf(dlg::MessageBoxButtons buttons) {
    switch (buttons) {
    case dlg::MessageBoxButtons::Ok:
        return {{QMessageBox::Ok, dlg::kIdAnswerOk}};
    case dlg::MessageBoxButtons::OkCancel:
        return {{QMessageBox::Ok, dlg::kIdAnswerOk}, {QMessageBox::Cancel, dlg::kIdAnswerCancel}};
    case dlg::MessageBoxButtons::YesNoCancel:
        return {{QMessageBox::Yes, dlg::kIdAnswerYes},
                {QMessageBox::No, dlg::kIdAnswerNo},
                {QMessageBox::Cancel, dlg::kIdAnswerCancel}};
    case dlg::MessageBoxButtons::YesNo:
        return {{QMessageBox::Yes, dlg::kIdAnswerYes}, {QMessageBox::No, dlg::kIdAnswerNo}};
    }
    return {{QMessageBox::Ok, dlg::kIdAnswerOk}};
}

} // namespace

WindowPresenter::WindowPresenter(QWidget* owner, ButtonRunner runButton, Answers answers)
    : QObject(owner), owner_(owner), runButton_(std::move(runButton)), answers_(answers) {
    // A command running on its own thread changes windows and asks questions from there; the
    // screen is the GUI thread's, and the command waits for the answer.
    dlg::SetWindowObserver([this](dlg::Window& window, dlg::WindowEvent event) {
        OnGuiThread(this, [&] { OnWindowEvent(window, event); });
    });
    dlg::SetMessageBoxAnswerer([this](const dlg::MessageBoxRequest& request) {
        return OnGuiThread(this, [&] { return AskUser(request); });
    });
}

WindowPresenter::~WindowPresenter() {
    // Both callbacks hold `this`, so they are cleared before the windows go and no later event can
    // reach a dead presenter.
    dlg::SetWindowObserver({});
    dlg::SetMessageBoxAnswerer({});
    for (auto& [model, window] : windows_) {
        // The QPointer reads as null once its window has been deleted elsewhere, and deleting null
        // does nothing, so no window is deleted twice.
        delete window.data();
    }
}

PresentedWindow* WindowPresenter::Find(const dlg::Window* window) const {
    const auto found = windows_.find(window);
    // Null covers two cases: no entry for the layer window, or an entry whose Qt window has
    // already been deleted.
    return found != windows_.end() ? found->second.data() : nullptr;
}

PresentedWindow* WindowPresenter::FindByTemplate(int templateId) const {
    // The map is ordered by the address of the layer window, so when two windows share a template
    // id, the one found first need not be the older one.
    for (const auto& [model, window] : windows_) {
        if (window && model->TemplateId() == templateId) {
            return window.data();
        }
    }
    return nullptr;
}

void WindowPresenter::SetBusy(bool busy) {
    // Kept as well as applied, because a window created while busy must start disabled; the
    // Created event reads it.
    busy_ = busy;
    for (auto& [model, window] : windows_) {
        if (window) {
            window->setEnabled(!busy);
        }
    }
}

void WindowPresenter::ReshowVisible() {
    // The windows are gathered first because Hide and Show come back through the observer and run
    // handlers, which may add or remove entries while a walk over windows_ would still be under
    // way.
    std::vector<dlg::Window*> visible;
    for (const auto& [model, window] : windows_) {
        if (window && model->IsVisible()) {
            // The keys are const just for lookup; they were entered from the non-const reference
            // that OnWindowEvent receives.
            visible.push_back(const_cast<dlg::Window*>(model));
        }
    }
    for (dlg::Window* model : visible) {
        model->ShowWindow(dlg::ShowCommand::Hide);
        model->ShowWindow(dlg::ShowCommand::Show);
    }
}

void WindowPresenter::OnWindowEvent(dlg::Window& model, dlg::WindowEvent event) {
    switch (event) {
    case dlg::WindowEvent::Created: {
        auto* window = new PresentedWindow(model, owner_, runButton_);
        window->setEnabled(!busy_);
        windows_[&model] = window;
        // First shown beside the main window, right of it, where the screen has room: the view
        // and the light panels stay in sight. Otherwise over the top left of the main window's
        // central view, clear of the panels at its right.
        const QRect frame = owner_->frameGeometry();
        const QScreen* screen = owner_->screen();
        // Without a screen this is an empty rectangle whose right() is -1, so the test for room
        // beside a main window at ordinary coordinates fails and one of the other two places is
        // used.
        const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
        const auto* main = qobject_cast<QMainWindow*>(owner_);
        // With a main window whose right() is 1199, a window 400 wide and a screen ending at 1919,
        // 1199 + 4 + 400 = 1603 fits, and the window goes to x = 1203. On a screen ending at 1439
        // it does not fit.
        if (frame.right() + 4 + window->width() <= room.right()) {
            window->move(frame.right() + 4, frame.top() + 64);
        } else if (main != nullptr && main->centralWidget() != nullptr) {
            window->move(main->centralWidget()->mapToGlobal(QPoint(16, 16)));
        } else {
            // Without a central widget the window goes inside the right edge: 1199 - 400 - 24 puts
            // it at x = 775.
            window->move(frame.right() - window->width() - 24, frame.top() + 64);
        }
        break;
    }
    case dlg::WindowEvent::Shown:
        if (PresentedWindow* window = Find(&model)) {
            // Sync comes before show, so the window is brought up to date before it appears. The
            // signal goes out last, when the window is already shown and raised.
            window->Sync();
            window->show();
            window->raise();
            window->activateWindow();
            emit windowShown(window);
        }
        break;
    case dlg::WindowEvent::Hidden:
        if (PresentedWindow* window = Find(&model)) {
            window->hide();
        }
        break;
    case dlg::WindowEvent::Changed:
        if (PresentedWindow* window = Find(&model)) {
            window->Sync();
        }
        break;
    case dlg::WindowEvent::Destroyed: {
        const auto found = windows_.find(&model);
        if (found != windows_.end()) {
            // The QPointer does not own the window, so erasing the entry alone would leave the
            // window alive.
            delete found->second.data();
            windows_.erase(found);
        }
        break;
    }
    }
}

int WindowPresenter::AskUser(const dlg::MessageBoxRequest& request) {
    // Scripted runs return before a box is built, so they never wait for a user.
    if (answers_ == Answers::Safe) {
        return dlg::SafeAnswer(request.buttons);
    }
    QWidget* parent = owner_;
    // The box belongs to the window that asked, if that one is on the screen; an owner that is
    // null, unknown or hidden leaves the main window as parent.
    if (PresentedWindow* window = Find(request.owner); window && window->isVisible()) {
        parent = window;
    }
    QMessageBox box(IconOf(request.icon), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), QMessageBox::NoButton, parent);
    const std::vector<ButtonAnswer> buttons = ButtonsOf(request.buttons);
    const int safe = dlg::SafeAnswer(request.buttons);
    for (const ButtonAnswer& b : buttons) {
        QPushButton* button = box.addButton(b.button);
        if (b.answer == safe) {
            box.setEscapeButton(button); // closing the box is the answer that changes nothing
        }
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    for (const ButtonAnswer& b : buttons) {
        // A click on No in a Yes/No/Cancel box matches the second pair and returns kIdAnswerNo.
        // Closing the box counts as a click on the escape button, so it is found here too; the
        // return after the loop covers a box that ended with no button clicked.
        if (box.clickedButton() == box.button(b.button)) {
            return b.answer;
        }
    }
    return safe;
}

} // namespace editor
