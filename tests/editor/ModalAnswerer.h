#pragma once
// Answers the next modal window (a message box, a colour dialog) once it is up, as a person
// would, for the Qt tests of the editor.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <type_traits>

// Waits for a modal window of type Modal; `answer` reads it and closes it.
template <class Modal>
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(Modal&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
            if (modal != nullptr && modal->isVisible() && !answered_) {
                answered_ = true;
                if constexpr (std::is_same_v<Modal, QMessageBox>) {
                    text_ = modal->text();
                }
                answer_(*modal);
            }
        });
        timer_.start(10);
    }
    bool Answered() const { return answered_; }
    // A message box's text.
    const QString& Text() const { return text_; }

private:
    std::function<void(Modal&)> answer_;
    QTimer timer_;
    bool answered_ = false;
    QString text_;
};

using BoxAnswerer = ModalAnswerer<QMessageBox>;

// Clicks the box's button, failing the test when the box has no such button.
inline std::function<void(QMessageBox&)> Click(QMessageBox::StandardButton button) {
    return [button](QMessageBox& box) {
        QAbstractButton* wanted = box.button(button);
        QVERIFY2(wanted != nullptr, qPrintable("no such button in: " + box.text()));
        wanted->click();
    };
}
