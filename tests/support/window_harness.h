#pragma once

#include "app/main_window.h"
#include "tests/support/fake_engine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

// Points every QSettings of this process at a fresh temporary folder, so that
// no test reads or writes the user's real store. Create one before any window.
class IsolatedSettings {
public:
    IsolatedSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        QSettings("Velmorin", "Kantrel").clear();
    }
    QTemporaryDir dir;
};

// A real MainWindow over a FakeEngine the test can script.
struct WindowUnderTest {
    WindowUnderTest() {
        auto owned = std::make_unique<FakeEngine>();
        engine = owned.get();
        window = std::make_unique<MainWindow>(std::move(owned));
    }
    FakeEngine* engine = nullptr;
    std::unique_ptr<MainWindow> window;
};

// Answers the next modal box (question, warning, information, dialog) as soon
// as it shows: `answer` receives the active modal widget. Polls, because the
// box appears only once the command has entered its own event loop.
inline void answer_next_modal(std::function<void(QWidget*)> answer, int timeout_ms = 5000) {
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, waited, timeout_ms] {
        *waited += 10;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        } else if (*waited > timeout_ms) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// Presses the given standard button of the next message box.
inline void press_next_box_button(QMessageBox::StandardButton button) {
    answer_next_modal([button](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(button)->click();
    });
}
