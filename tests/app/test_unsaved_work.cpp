// Work that no save holds: the title says so, closing asks, drafts are kept
// while editing, and the next start offers what a killed run left behind.

#include "lyrics/draft_file.h"
#include "tests/support/window_harness.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

const QStringList SONG{"one",   "two",   "three", "four", "five",   "six",
                       "seven", "eight", "nine",  "ten",  "eleven", "twelve"};

// Closes the window as the user does, answering the question (if one comes)
// with the button of that text. Returns whether the window closed.
bool close_answering(WindowUnderTest& t, const QString& answer, QString* asked = nullptr) {
    QString seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        seen = box->text();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == answer)
                button->click();
        }
    });
    poll.start(10);
    const bool closed = t.window->close();
    if (asked)
        *asked = seen;
    return closed;
}

QString drafts_folder() {
    return DraftStore::default_folder();
}

// The child run of the kill test: types a title and stamps nine lines, the
// tenth change since the import writing the draft, says what it shows, and
// waits to be killed.
int child_run(int argc, char** argv) {
    QApplication app(argc, argv);
    WindowUnderTest t;
    t.open_track(QString::fromLocal8Bit(argv[2]));
    t.put_lines(SONG);
    t.find<QLineEdit>("header_ti")->setText("題名");
    t.engine->time = 1000;
    set_current_row(*t.list(), 0);
    for (int i = 0; i < 9; ++i) {
        t.engine->time += 1230;
        t.trigger("stamp_time");
    }
    // The tenth change's draft is written on a worker: told once it is there.
    QElapsedTimer waiting;
    waiting.start();
    while (QDir(drafts_folder()).entryList({"*.kdraft"}, QDir::Files).isEmpty() &&
           waiting.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("%s\n", qPrintable(t.shown_lines().join('|')));
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TestUnsavedWork : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { isolated = std::make_unique<IsolatedSettings>(); }
    void cleanup() { QDir(drafts_folder()).removeRecursively(); }

    void title_marks_unsaved_work();
    void closing_asks_only_when_work_would_be_lost();
    void failed_save_keeps_the_window_open();
    void killed_run_is_restored_at_the_next_start();

  private:
    std::unique_ptr<IsolatedSettings> isolated;
};

void TestUnsavedWork::title_marks_unsaved_work() {
    QTemporaryDir dir;
    WindowUnderTest t;
    t.open_track(dir.filePath("song.wav"));
    t.put_lines({"a", "b"});
    QCOMPARE(t.shown_title(), "song.wav — Kantrel"); // just imported
    set_current_row(*t.list(), 0);
    t.trigger("stamp_time");
    QCOMPARE(t.shown_title(), "*song.wav — Kantrel");
    t.trigger("undo");
    QCOMPARE(t.shown_title(), "song.wav — Kantrel"); // back to what was there
    t.find<QLineEdit>("header_ar")->setText("歌手");
    QCOMPARE(t.shown_title(), "*song.wav — Kantrel");
    t.trigger("save_lrc");
    QCOMPARE(t.status(), "保存しました: " + dir.filePath("song.lrc"));
    QCOMPARE(t.shown_title(), "song.lrc / song.wav — Kantrel");
}

void TestUnsavedWork::closing_asks_only_when_work_would_be_lost() {
    QTemporaryDir dir;
    {
        WindowUnderTest t;
        t.put_lines({"a"});
        QString asked;
        QVERIFY(close_answering(t, "キャンセル", &asked));
        QCOMPARE(asked, QString()); // nothing to lose: closed at once
    }
    {
        WindowUnderTest t;
        t.open_track(dir.filePath("song.wav"));
        t.put_lines({"a", "b"});
        set_current_row(*t.list(), 0);
        t.trigger("stamp_time");
        QString asked;
        QVERIFY(!close_answering(t, "キャンセル", &asked));
        QCOMPARE(asked, "保存されていない変更があります。保存しますか？");
        QCOMPARE(t.shown_lines().size(), 2);

        QVERIFY(close_answering(t, "保存"));
        QFile saved(dir.filePath("song.lrc"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("[00:00.00]a\n"));
    }
    {
        WindowUnderTest t;
        t.put_lines(SONG);
        set_current_row(*t.list(), 0);
        for (int i = 0; i < 10; ++i)
            t.trigger("delete_line");
        QTRY_VERIFY(!QDir(drafts_folder()).entryList({"*.kdraft"}, QDir::Files).isEmpty());
        QVERIFY(close_answering(t, "破棄"));
        QCOMPARE(QDir(drafts_folder()).entryList({"*.kdraft"}, QDir::Files), QStringList());
    }
}

void TestUnsavedWork::failed_save_keeps_the_window_open() {
    WindowUnderTest t; // no track: nowhere to save
    t.put_lines({"a"});
    set_current_row(*t.list(), 0);
    t.trigger("stamp_time");
    QVERIFY(!close_answering(t, "保存"));
    QCOMPARE(t.status(), "先に音声ファイルを開いてください");
    QVERIFY(close_answering(t, "破棄"));
}

void TestUnsavedWork::killed_run_is_restored_at_the_next_start() {
    QTemporaryDir dir;
    const QString track = dir.filePath("song.wav");
    QFile(track).open(QIODevice::WriteOnly);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--stamp-and-wait", track});
    QVERIFY(child.waitForReadyRead(60000));
    const QStringList stamped = QString::fromUtf8(child.readLine()).trimmed().split('|');
    QCOMPARE(stamped.size(), SONG.size());
    QVERIFY(stamped[8].startsWith("[00:12.07]"));
    child.kill(); // SIGKILL: no clean-up of any kind
    QVERIFY(child.waitForFinished(10000));

    WindowUnderTest t;
    QString asked;
    answer_next_modal([&asked](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    t.window->offer_recovery();
    QVERIFY(asked.startsWith("前回保存されなかった作業があります。復元しますか？"));
    QCOMPARE(t.shown_lines(), stamped);
    QCOMPARE(t.find<QLineEdit>("header_ti")->text(), "題名");
    QCOMPARE(current_row(*t.list()), 9);
    QCOMPARE(t.find<QLabel>("audio_name")->text(), "song.wav");
    QCOMPARE(t.shown_title(), "*song.wav — Kantrel");
    QCOMPARE(t.status(), "前回の作業を復元しました");
    // Kept as this run's draft, and only that one.
    QCOMPARE(QDir(drafts_folder()).entryList({"*.kdraft"}, QDir::Files).size(), 1);
    t.trigger("undo");
    QCOMPARE(t.shown_lines(), QStringList());
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--stamp-and-wait") == 0)
        return child_run(argc, argv);
    QApplication app(argc, argv);
    TestUnsavedWork test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_unsaved_work.moc"
