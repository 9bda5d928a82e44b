#pragma once

#include "app/lyric_pane.h"
#include "app/main_window.h"
#include "app/settings_keys.h"
#include "lyrics/lyric_document.h"
#include "tests/support/fake_engine.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

// The window is driven the way a user drives it: through its actions and the
// widgets it shows, found by object name.

// Points every QSettings of this process at a fresh temporary folder, so that
// no test reads or writes the user's real store. Create one before any window.
class IsolatedSettings {
  public:
    IsolatedSettings() {
        // Drafts of unsaved work go to the per-user data folder: this one.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        store().clear();
    }
    // The program's own store, as the window opens it.
    static QSettings store() {
        return QSettings(settings_keys::ORGANISATION, settings_keys::APPLICATION);
    }
    QTemporaryDir dir;
};

// The named child; a missing one ends the test run, as every later step
// would only fail for the same reason.
template <typename T> T* named(const QObject& parent, const QString& name) {
    T* found = parent.findChild<T*>(name);
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// Shown and holding the keyboard, as a window the user has just clicked;
// false when the window system never made it active.
[[nodiscard]] inline bool show_and_activate(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The line list as the user sees it: rows of the document it shows.
inline int row_count(const QListView& list) {
    return list.model()->rowCount();
}
inline QString row_text(const QListView& list, int row) {
    return list.model()->index(row, 0).data().toString();
}
inline int current_row(const QListView& list) {
    return list.currentIndex().row();
}
inline QList<int> selected_rows(const QListView& list) {
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedIndexes())
        rows << index.row();
    return rows;
}
// Makes the row current, as a click does; -1 leaves no row current.
// `selected` false then deselects it and keeps it current, as a Ctrl+click
// does.
inline void set_current_row(QListView& list, int row, bool selected = true) {
    if (row < 0) {
        list.selectionModel()->clear();
        return;
    }
    const QModelIndex index = list.model()->index(row, 0);
    list.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (!selected)
        list.selectionModel()->select(index, QItemSelectionModel::Deselect);
}
inline QRect row_rect(const QListView& list, int row) {
    return list.visualRect(list.model()->index(row, 0));
}

// A real MainWindow over a FakeEngine the test can script.
struct WindowUnderTest {
    WindowUnderTest() : WindowUnderTest(std::make_unique<FakeEngine>()) {}
    explicit WindowUnderTest(std::unique_ptr<FakeEngine> owned) {
        engine = owned.get();
        window = std::make_unique<MainWindow>(std::move(owned));
    }

    template <typename T> T* find(const QString& name) const { return named<T>(*window, name); }

    QAction* action(const QString& name) const { return find<QAction>(name); }
    void trigger(const QString& name) const { action(name)->trigger(); }

    // One run of the playback tick, as its timer would run it.
    void tick() const {
        QMetaObject::invokeMethod(find<QTimer>(QStringLiteral("playback_tick")), "timeout");
    }

    LyricPane* pane() const { return find<LyricPane>(QStringLiteral("lyric_pane")); }
    QListView* list() const { return find<QListView>(QStringLiteral("line_list")); }
    QLineEdit* edit_field() const { return find<QLineEdit>(QStringLiteral("line_edit")); }
    QStringList shown_lines() const {
        QStringList texts;
        for (int row = 0; row < row_count(*list()); ++row)
            texts << row_text(*list(), row);
        return texts;
    }
    // The line marked as playing now.
    std::optional<int> playing_line() const {
        for (int row = 0; row < row_count(*list()); ++row) {
            if (list()->model()->index(row, 0).data(LyricDocument::PlayingRole).toBool())
                return row;
        }
        return std::nullopt;
    }

    QString status() const { return window->statusBar()->currentMessage(); }

    // The title as the window system shows it, where Qt has put the unsaved
    // mark in place of "[*]".
    QString shown_title() const {
        window->winId(); // the title reaches only a native window
        return window->windowHandle()->title();
    }

    // The next file choice picks `path`; an empty path cancels.
    void choose_next(const QString& path) const {
        window->set_file_chooser(
            [path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    }

    // Opens a track at `path` through the window's own command; a path that
    // is no audio file leaves the plain picture up, which the playhead and
    // the clock use as well. The status bar is cleared afterwards.
    void open_track(const QString& path = QStringLiteral("x.mp3")) const {
        choose_next(path);
        trigger(QStringLiteral("open_audio"));
        wait_for_waveform();
        window->statusBar()->clearMessage();
    }

    // Waits until the track being read, if any, is read and its picture (or
    // its failure) shown.
    void wait_for_waveform() const {
        const auto reading = [this] {
            return window->findChild<QObject*>(QStringLiteral("waveform_read")) != nullptr;
        };
        const QDeadlineTimer minute(60'000);
        while (reading()) {
            if (minute.hasExpired())
                qFatal("the track was still being read after a minute");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // The finished read's watcher goes with deleteLater.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QThread::msleep(1);
        }
    }

    // Puts lines into the window as pasting them does, answering the
    // overwrite question; the first line is current afterwards. An empty list
    // clears the lines. The status bar is cleared afterwards.
    void put_lines(const QStringList& lines) const;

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

inline void WindowUnderTest::put_lines(const QStringList& lines) const {
    const bool asks = row_count(*list()) > 0;
    if (asks)
        press_next_box_button(QMessageBox::Yes);
    if (lines.isEmpty()) {
        if (asks)
            trigger(QStringLiteral("clear_all_lines"));
    } else {
        // One break after every line: a text that ends in a break gets no
        // empty last line, and an empty last line needs its own break.
        QApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
        trigger(QStringLiteral("import_clipboard"));
    }
    if (shown_lines() != lines)
        qFatal("could not put the lines in");
    window->statusBar()->clearMessage();
}
