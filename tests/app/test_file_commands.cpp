// Opening audio and lyric files and writing the LRC file, through the real
// window: file dialogs and questions are answered as a user would.

#include "app/main_window.h"
#include "app/waveform_view.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/unwritten_fifo.h"
#include "tests/support/window_harness.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListView>
#include <QStatusBar>
#include <QTest>

#include <QElapsedTimer>
#include <QScopeGuard>

#include <sys/mount.h>
#include <sys/resource.h>

namespace {

// What the window passed to the file chooser on its last call.
struct DialogSeen {
    QString caption;
    QString directory;
    QString filter;
};

// The next file choice picks `path` (an empty path cancels) and remembers how
// the choice was offered.
std::shared_ptr<DialogSeen> choose_next(MainWindow& window, const QString& path,
                                        std::function<void()> after_choice = {}) {
    // The record is shared so the chooser the window keeps and the caller both see it after
    // choose_next returns.
    auto seen = std::make_shared<DialogSeen>();
    // This chooser stands in for the file dialog. It records the arguments, then runs after_choice
    // before returning the path, so a test can change the disk between the choice and the read.
    window.set_file_chooser([seen, path, after_choice](QWidget*, const QString& caption,
                                                       const QString& dir, const QString& filter) {
        *seen = {caption, dir, filter};
        if (after_choice)
            after_choice();
        return path;
    });
    return seen;
}

// Whether the last filter of a file dialog's filter string offers a file of
// this name, as the dialog matches its patterns.
bool last_filter_offers(const QString& filter, const QString& name) {
    // For "Audio (*.mp3 …);;All files (*)", the last section is "All files (*)", its text between
    // the parentheses is "*", and "*" matches "track".
    const QString last = filter.section(";;", -1);
    const QString patterns = last.section('(', 1).section(')', 0, 0);
    return QDir::match(patterns.split(' ', Qt::SkipEmptyParts), name);
}

// Accepts the message box the next command shows after any answered first,
// and keeps what it said.
void accept_next_box_keeping_its_text(QString& text) {
    // The zero-delay timer postpones arming until the event loop runs during the command, instead
    // of arming at the call.
    QTimer::singleShot(0, [&text] {
        answer_next_modal([&text](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            text = box->text();
            box->accept();
        });
    });
}

QString audio_name(const WindowUnderTest& t) {
    return t.find<QLabel>("audio_name")->text();
}

QImage picture(const WindowUnderTest& t) {
    return t.find<WaveformView>("waveform_view")->picture();
}

// The tag is appended to "header_", so "ti" finds the line edit named header_ti.
QLineEdit* header(const WindowUnderTest& t, const char* tag) {
    return t.find<QLineEdit>(QString("header_") + tag);
}

// A missing file reads as empty, so the byte comparisons below fail clearly.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from this helper on failure, and the failure is recorded against the running
// test.
void write_all(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        settings_ = std::make_unique<IsolatedSettings>();
        files_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        settings_.reset();
        files_.reset();
    }

    void open_audio_cancelled_changes_nothing() {
        WindowUnderTest t;
        // An empty path stands for the user cancelling the dialog.
        auto seen = choose_next(*t.window, {});
        t.trigger("open_audio");
        t.wait_for_waveform();
        QCOMPARE(seen->caption, QString("音声を選択"));
        QCOMPARE(seen->directory, QDir::homePath());
        QCOMPARE(seen->filter, QString("Audio (*.mp3 *.wav *.ogg *.flac *.m4a);;All files (*)"));
        // "All files" must offer a file whose name has no dot.
        QVERIFY(last_filter_offers(seen->filter, "track"));
        // A cancelled choice must store no settings at all, not even a last folder.
        QVERIFY(IsolatedSettings::store().allKeys().isEmpty());
        QVERIFY(t.engine->calls.filter("set_media").isEmpty());
        QCOMPARE(audio_name(t), QString("音声ファイル: (未読み込み)"));
        QVERIFY(!t.find<WaveformView>("waveform_view")->has_picture());
        // No track: there is nowhere to save to.
        t.trigger("save_lrc");
        QCOMPARE(t.status(), QString("先に音声ファイルを開いてください"));
    }

    void open_audio_loads_draws_and_names_the_track() {
        // A space and Japanese in both the folder and the file name check that the path is carried
        // through whole.
        const QString folder = files_->filePath("曲 フォルダ");
        QVERIFY(QDir().mkpath(folder));
        const QString track = folder + "/夜の 歌.wav";
        QVERIFY(write_sine_wav(track, 2.0));

        WindowUnderTest t;
        choose_next(*t.window, track);
        t.trigger("open_audio");
        t.wait_for_waveform();

        QCOMPARE(IsolatedSettings::store().value("last_audio_dir").toString(), folder);
        // From the set_media call onward, the engine must get exactly play and then a pause.
        QCOMPARE(t.engine->calls.mid(t.engine->calls.indexOf("set_media:" + track)),
                 QStringList({"set_media:" + track, "play", "set_pause:1"}));
        QCOMPARE(audio_name(t), QString("夜の 歌.wav"));
        const QImage drawn = picture(t);
        // The picture is 1000 by 220 with a black corner. A column in the middle must contain a
        // pixel with green above 128, and the loop stops at the first one it finds.
        QCOMPARE(drawn.size(), QSize(1000, 220));
        QCOMPARE(drawn.pixelColor(0, 0), QColor("black"));
        bool has_stroke = false;
        for (int y = 0; y < drawn.height() && !has_stroke; ++y)
            has_stroke = drawn.pixelColor(500, y).green() > 128;
        QVERIFY(has_stroke);
        // The lyrics are saved next to that track.
        t.trigger("save_lrc");
        // The LRC name keeps the track's folder and base name and swaps the suffix.
        QVERIFY(QFile::exists(folder + "/夜の 歌.lrc"));

        // The next dialog starts in that folder, also in a later run.
        WindowUnderTest later;
        // A fresh window still starts its dialog in the stored last_audio_dir.
        auto seen = choose_next(*later.window, {});
        later.trigger("open_audio");
        later.wait_for_waveform();
        QCOMPARE(seen->directory, folder);
    }

    // A file we cannot draw must not leave the previous track's picture up.
    void open_audio_of_a_file_that_is_not_audio() {
        const QString track = files_->filePath("song.wav");
        const QString notes = files_->filePath("notes.mp3");
        QVERIFY(write_sine_wav(track, 1.0));
        write_all(notes, "these are not samples\n");

        WindowUnderTest t;
        choose_next(*t.window, track);
        t.trigger("open_audio");
        t.wait_for_waveform();
        choose_next(*t.window, notes);
        t.trigger("open_audio");
        t.wait_for_waveform();

        // The engine is still given the unreadable file, even though no waveform can be drawn from
        // it.
        QCOMPARE(t.engine->media_path, notes);
        QCOMPARE(audio_name(t), QString("notes.mp3"));
        const QImage drawn = picture(t);
        QCOMPARE(drawn.size(), QSize(1000, 220));
        // Every 7th column and 5th row is sampled, and all must be black, so no stroke from the
        // earlier track is left.
        for (int x = 0; x < drawn.width(); x += 7)
            for (int y = 0; y < drawn.height(); y += 5)
                QCOMPARE(drawn.pixelColor(x, y), QColor("black"));
        QVERIFY(t.status().startsWith("波形を作成できませんでした"));
    }

    void open_lyrics_reads_fields_and_trims_lines() {
        const QString path = files_->filePath("歌詞.lrc");
        // Three [ti:] lines occur and the last, "Later", wins. [length:], the upper-case [TI:] and
        // the indented [al:] stay as lines. The unclosed "[by:editor" gives "edito". The blank
        // line is kept as "".
        write_all(path, "\xEF\xBB\xBF[ti:Old]\n[ti:Morning Song]\n[length:03:45]\n[TI:Loud]\n"
                        "  [al:Spaced]\n[by:editor\n[offset:+200]\n[ti:Later]\n\n"
                        "[00:12.34]First line\n\xE3\x80\x80 全角\t\n");
        WindowUnderTest t;
        // The stale artist, the old line and the selection must all be cleared by the open.
        header(t, "ar")->setText("stale");
        t.put_lines({"old"});
        set_current_row(*t.list(), 0);

        auto seen = choose_next(*t.window, path);
        t.trigger("open_lyrics");
        QCOMPARE(seen->caption, QString("歌詞ファイルを選択"));
        QCOMPARE(seen->directory, QDir::homePath());
        QCOMPARE(seen->filter,
                 QString("Lyrics (*.lrc *.txt *.ttml *.ass *.srt *.vtt);;All files (*)"));
        QVERIFY(last_filter_offers(seen->filter, "lyrics"));
        QCOMPARE(IsolatedSettings::store().value("last_lyrics_dir").toString(), files_->path());

        QCOMPARE(header(t, "ti")->text(), QString("Later"));
        QCOMPARE(header(t, "ar")->text(), QString());
        QCOMPARE(header(t, "al")->text(), QString());
        QCOMPARE(header(t, "by")->text(), QString("edito"));
        QCOMPARE(header(t, "offset")->text(), QString("+200"));
        // The header tags taken into fields are removed from the lines. The last line keeps its
        // trailing tab but loses everything before 全角.
        const QStringList expected = {"[length:03:45]",       "[TI:Loud]",      "[al:Spaced]", "",
                                      "[00:12.34]First line", QString("全角\t")};
        QCOMPARE(t.shown_lines(), expected);
        // No row is selected afterwards and the edit field is empty.
        QCOMPARE(current_row(*t.list()), -1);
        QVERIFY(t.edit_field()->text().isEmpty());
    }

    // UTF-8 damaged in a few places is not read as another encoding, but the
    // loss is not silent either.
    void open_lyrics_with_broken_bytes_says_bytes_were_left_out() {
        const QString path = files_->filePath("broken.txt");
        // The three escaped bytes are dropped, the text around them is joined, and the status
        // names the file and the count of 3 bytes.
        write_all(path, "ひかりが満ちて窓を\xFF\xFE\x80あけた\n");
        WindowUnderTest t;
        choose_next(*t.window, path);
        t.trigger("open_lyrics");
        QCOMPARE(t.shown_lines(), QStringList{"ひかりが満ちて窓をあけた"});
        const QString message = t.status();
        QVERIFY2(message.contains("broken.txt") && message.contains("3 バイト"),
                 qPrintable(message));

        write_all(path, "正しい UTF-8\n");
        choose_next(*t.window, path);
        // The status is cleared first, so an empty status afterwards shows a valid file adds no
        // message of its own.
        t.window->statusBar()->clearMessage();
        t.trigger("open_lyrics");
        QVERIFY(t.status().isEmpty());
    }

    void open_lyrics_starts_in_the_audio_folder() {
        const QString sub = files_->filePath("audio");
        QVERIFY(QDir().mkpath(sub));
        // The stored lyrics folder differs from the track's folder, and the dialog must start in
        // the track's folder.
        IsolatedSettings::store().setValue("last_lyrics_dir", files_->path());
        WindowUnderTest t;
        t.open_track(sub + "/song.mp3");
        auto seen = choose_next(*t.window, {});
        t.trigger("open_lyrics");
        QCOMPARE(seen->directory, sub);
    }

    void open_lyrics_of_an_unreadable_file_says_so() {
        const QString folder = files_->filePath("gone");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/lyrics.txt";
        write_all(path, "a\n");
        WindowUnderTest t;
        t.put_lines({"kept"});
        // The file vanishes between the choice and the read.
        choose_next(*t.window, path, [path] { QFile::remove(path); });
        t.trigger("open_lyrics");
        // The folder is remembered even though the read then fails, and the old lines stay.
        QCOMPARE(IsolatedSettings::store().value("last_lyrics_dir").toString(), folder);
        QCOMPARE(t.shown_lines(), QStringList{"kept"});
        QVERIFY(t.status().contains("lyrics.txt"));
    }

    void save_without_audio_asks_for_it() {
        WindowUnderTest t;
        t.put_lines({"a"});
        t.trigger("save_lrc");
        QCOMPARE(t.status(), QString("先に音声ファイルを開いてください"));
    }

    void save_writes_the_worked_example() {
        QFETCH(QString, newline);
        QFETCH(QByteArray, line_end);
        // A null string leaves the newline key unset, which gives the LF default.
        if (!newline.isNull())
            IsolatedSettings::store().setValue("newline", newline);
        WindowUnderTest t;
        // Only the last suffix is replaced, so my.song.mp3 saves as my.song.lrc.
        t.open_track(files_->filePath("my.song.mp3"));
        header(t, "ti")->setText("Morning Song");
        header(t, "ar")->setText("Example Band");
        header(t, "by")->setText("editor");
        header(t, "offset")->setText("-150");
        // The album field is empty and is left out. The headers come out in ti, ar, by, offset
        // order, and the empty and bare-tag lines are kept as they are.
        t.put_lines({"[00:12.34]First line", "", "[00:20.00]", "[00:21.50]Second line"});
        t.trigger("save_lrc");

        const QString target = files_->filePath("my.song.lrc");
        QByteArray expected;
        for (const char* line :
             {"[ti:Morning Song]", "[ar:Example Band]", "[by:editor]", "[offset:-150]",
              "[00:12.34]First line", "", "[00:20.00]", "[00:21.50]Second line"})
            expected += QByteArray(line) + line_end;
        QCOMPARE(read_all(target), expected);
        QCOMPARE(t.status(), "保存しました: " + target);
    }
    void save_writes_the_worked_example_data() {
        QTest::addColumn<QString>("newline");
        QTest::addColumn<QByteArray>("line_end");
        QTest::newRow("default is LF") << QString() << QByteArray("\n");
        QTest::newRow("lf") << QString("lf") << QByteArray("\n");
        QTest::newRow("crlf") << QString("crlf") << QByteArray("\r\n");
        // An upper-case "LF" is not taken as lf: any stored value other than lf, as these rows
        // show, gives CR LF.
        QTest::newRow("anything else is CR LF") << QString("LF") << QByteArray("\r\n");
    }

    void save_over_an_existing_file_asks_first() {
        const QString target = files_->filePath("song.lrc");
        write_all(target, "old");
        WindowUnderTest t;
        t.open_track(files_->filePath("song.mp3"));
        t.put_lines({"new"});

        QString question;
        answer_next_modal([&question](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            question = box->windowTitle() + "|" + box->text();
            // No is the default button, so simply confirming the box keeps the old file.
            QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()),
                     box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        });
        t.trigger("save_lrc");
        QCOMPARE(question,
                 QString("上書き確認|song.lrc は既に存在します。\n上書きしてよろしいですか？"));
        QCOMPARE(read_all(target), QByteArray("old"));
        QCOMPARE(t.status(), QString("保存をキャンセルしました"));

        press_next_box_button(QMessageBox::Yes);
        t.trigger("save_lrc");
        // The Yes answer replaces "old" with the single line and an LF.
        QCOMPARE(read_all(target), QByteArray("new\n"));
    }

    // A failed save is told, and the old file stays whole.
    void failed_save_warns_and_keeps_nothing_half_written() {
        // A folder at song.lrc makes the save fail after the overwrite question is answered Yes.
        // The warning must name the full path.
        QVERIFY(QDir().mkpath(files_->filePath("song.lrc")));
        WindowUnderTest t;
        t.open_track(files_->filePath("song.mp3"));
        t.put_lines({"new"});
        press_next_box_button(QMessageBox::Yes);
        QString warning;
        accept_next_box_keeping_its_text(warning);
        t.trigger("save_lrc");
        QVERIFY2(warning.contains(files_->filePath("song.lrc")), qPrintable(warning));
        QVERIFY(!t.status().startsWith("保存しました"));
        QVERIFY(QFileInfo(files_->filePath("song.lrc")).isDir());
    }

    // The save a user made on a full disk: ten imported lines over a small
    // LRC file. It must say the disk is full, in Japanese, and leave the old
    // file byte for byte. Needs a file system of its own, so root only.
    void save_on_a_full_disk_warns_and_keeps_the_old_file() {
        if (geteuid() != 0)
            QSKIP("mounting a tmpfs needs root");
        const QByteArray mount_point = QFile::encodeName(files_->path());
        // A 64 KiB tmpfs is mounted over the temporary folder, so the disk can really fill up.
        if (::mount("tmpfs", mount_point.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("no tmpfs could be mounted");
        // The guard detaches the mount on every way out of the test, including a failed check.
        const auto unmount = qScopeGuard([&] { umount2(mount_point.constData(), MNT_DETACH); });
        const QString target = files_->filePath("song.lrc");
        const QByteArray old = "[ti:old]\n[00:01.00]old line 12\n";
        write_all(target, old);
        {
            QFile fill(files_->filePath("fill"));
            QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            // Unbuffered 4096-byte writes continue until one comes up short, leaving the file
            // system full.
            const QByteArray page(4096, 'f');
            while (fill.write(page) == page.size()) {
            }
        }
        WindowUnderTest t;
        t.open_track(files_->filePath("song.wav"));
        QStringList lines;
        for (int i = 0; i < 10; ++i)
            lines << QString("[00:%1.00]imported line number %1 of ten").arg(10 + i);
        t.put_lines(lines);
        press_next_box_button(QMessageBox::Yes);
        QString warning;
        accept_next_box_keeping_its_text(warning);
        t.trigger("save_lrc");
        QVERIFY2(warning.contains("ディスクの空き容量が足りません"), qPrintable(warning));
        QVERIFY(!t.status().startsWith("保存しました"));
        QCOMPARE(read_all(target), old);
        // Hidden files are listed too, so no temporary file from the failed save may remain.
        QCOMPARE(QDir(files_->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"fill", "song.lrc"}));
    }

    // A FIFO chosen as a lyric file is refused from its metadata: reading it
    // would wait for a writer with the window frozen.
    void open_lyrics_of_a_fifo_is_refused_at_once() {
        const QString path = files_->filePath("lyrics.lrc");
        const UnwrittenFifo fifo(path);
        QVERIFY(fifo.made());
        WindowUnderTest t;
        t.put_lines({"kept"});
        choose_next(*t.window, path);
        QElapsedTimer clock;
        clock.start();
        t.trigger("open_lyrics");
        const qint64 elapsed = clock.elapsed();
        // The refusal must come back within two seconds instead of waiting for a writer.
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
        QCOMPARE(t.shown_lines(), QStringList{"kept"});
        QVERIFY2(t.status().contains("通常のファイルではありません"), qPrintable(t.status()));
    }

    // From a track and a pasted text to the LRC file's bytes, with the keys a
    // user presses.
    void whole_cycle() {
        const QString track = files_->filePath("cycle.wav");
        QVERIFY(write_sine_wav(track, 3.0));
        WindowUnderTest t;
        MainWindow& w = *t.window;
        // The window is shown and made active so the key clicks reach it.
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        choose_next(w, track);
        t.trigger("open_audio");
        t.wait_for_waveform();
        // The engine's length and time are set after loading, so the stamps below read these
        // values.
        t.engine->length = 3000;
        t.engine->time = 0;
        // Mixed CR LF and LF line ends must both split, giving three lines with the first
        // selected.
        QApplication::clipboard()->setText("first\r\nsecond\nthird\n");
        t.trigger("import_clipboard");
        QCOMPARE(current_row(*t.list()), 0);

        QTest::keyClick(&w, Qt::Key_Space);
        QVERIFY(t.engine->playing);
        t.engine->time = 1230;
        // Return at 1230 ms stamps first as 01.23. The expected bytes show that the Shift+Return
        // at 1500 ms adds an empty line stamped 01.50.
        QTest::keyClick(&w, Qt::Key_Return);
        t.engine->time = 1500;
        QTest::keyClick(&w, Qt::Key_Return, Qt::ShiftModifier);
        // 2005 ms is written as 02.00 for second, and third is left with no stamp.
        t.engine->time = 2005;
        QTest::keyClick(&w, Qt::Key_Down);
        QTest::keyClick(&w, Qt::Key_Return);
        header(t, "ti")->setText("題名");
        t.trigger("save_lrc");

        QCOMPARE(read_all(files_->filePath("cycle.lrc")),
                 QByteArray("[ti:題名]\n[00:01.23]first\n[00:01.50]\n[00:02.00]second\nthird\n"));
    }

  private:
    // Rebuilt for each test by init and dropped by cleanup.
    std::unique_ptr<IsolatedSettings> settings_;
    std::unique_ptr<QTemporaryDir> files_;
};

QTEST_MAIN(TestFileCommands)
#include "test_file_commands.moc"
