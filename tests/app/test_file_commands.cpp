// Opening audio and lyric files and writing the LRC file, through the real
// window: file dialogs and questions are answered as a user would.

#include "app/main_window.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/window_harness.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

namespace {

struct DialogSeen {
    QString caption;
    QString directory;
    QString filter;
};

// The next file choice picks `path` (an empty path cancels) and remembers how
// the choice was offered.
std::shared_ptr<DialogSeen> choose_next(MainWindow& window, const QString& path,
                                        std::function<void()> after_choice = {}) {
    auto seen = std::make_shared<DialogSeen>();
    window.choose_open_file = [seen, path, after_choice](QWidget*, const QString& caption,
                                                         const QString& dir, const QString& filter) {
        *seen = {caption, dir, filter};
        if (after_choice)
            after_choice();
        return path;
    };
    return seen;
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        auto seen = choose_next(*t.window, {});
        t.window->open_audio();
        QCOMPARE(seen->caption, QString("音声を選択"));
        QCOMPARE(seen->directory, QDir::homePath());
        QCOMPARE(seen->filter, QString("Audio (*.mp3 *.wav *.ogg *.flac *.m4a);;All files (*.*)"));
        QVERIFY(t.window->settings.allKeys().isEmpty());
        QVERIFY(!t.window->audio_path);
        QVERIFY(t.engine->calls.filter("set_media").isEmpty());
        QCOMPARE(t.window->audio_name_label->text(), QString("音声ファイル: (未読み込み)"));
    }

    void open_audio_loads_draws_and_names_the_track() {
        const QString folder = files_->filePath("曲 フォルダ");
        QVERIFY(QDir().mkpath(folder));
        const QString track = folder + "/夜の 歌.wav";
        QVERIFY(write_sine_wav(track, 2.0));

        WindowUnderTest t;
        choose_next(*t.window, track);
        t.window->open_audio();

        QCOMPARE(t.window->settings.value("last_audio_dir").toString(), folder);
        QCOMPARE(t.engine->calls.mid(t.engine->calls.indexOf("set_media:" + track)),
                 QStringList({"set_media:" + track, "play", "set_pause:1"}));
        QCOMPARE(t.window->audio_path.value_or(""), track);
        QCOMPARE(t.window->audio_name_label->text(), QString("夜の 歌.wav"));
        QVERIFY(t.window->wave_bg_pix);
        const QImage picture = t.window->wave_bg_pix->toImage();
        QCOMPARE(picture.size(), QSize(1000, 220));
        QCOMPARE(picture.pixelColor(0, 0), QColor("black"));
        bool has_stroke = false;
        for (int y = 0; y < picture.height() && !has_stroke; ++y)
            has_stroke = picture.pixelColor(500, y).green() > 128;
        QVERIFY(has_stroke);
        QVERIFY(QFile::exists(t.window->tmpdir.filePath("wave.png")));

        // The next dialog starts in that folder, also in a later run.
        WindowUnderTest later;
        auto seen = choose_next(*later.window, {});
        later.window->open_audio();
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
        t.window->open_audio();
        choose_next(*t.window, notes);
        t.window->open_audio();

        QCOMPARE(t.window->audio_path.value_or(""), notes);
        QCOMPARE(t.engine->media_path, notes);
        QCOMPARE(t.window->audio_name_label->text(), QString("notes.mp3"));
        const QImage picture = t.window->wave_bg_pix->toImage();
        QCOMPARE(picture.size(), QSize(1000, 220));
        for (int x = 0; x < picture.width(); x += 7)
            for (int y = 0; y < picture.height(); y += 5)
                QCOMPARE(picture.pixelColor(x, y), QColor("black"));
        QVERIFY(t.window->status->currentMessage().startsWith("波形を作成できませんでした"));
    }

    void open_lyrics_reads_fields_and_trims_lines() {
        const QString path = files_->filePath("歌詞.lrc");
        write_all(path, "\xEF\xBB\xBF[ti:Old]\n[ti:Morning Song]\n[length:03:45]\n[TI:Loud]\n"
                        "  [al:Spaced]\n[by:editor\n[offset:+200]\n[ti:Later]\n\n"
                        "[00:12.34]First line\n\xE3\x80\x80 全角\t\n");
        WindowUnderTest t;
        t.window->ar->setText("stale");
        t.window->lines = {"old"};
        t.window->list_widget->addItem("old");
        t.window->list_widget->setCurrentRow(0);

        auto seen = choose_next(*t.window, path);
        t.window->open_lyrics();
        QCOMPARE(seen->caption, QString("歌詞ファイルを選択"));
        QCOMPARE(seen->directory, QDir::homePath());
        QCOMPARE(seen->filter, QString("Lyrics (*.lrc *.txt);;All files (*.*)"));
        QCOMPARE(t.window->settings.value("last_lyrics_dir").toString(), files_->path());

        QCOMPARE(t.window->ti->text(), QString("Later"));
        QCOMPARE(t.window->ar->text(), QString());
        QCOMPARE(t.window->al->text(), QString());
        QCOMPARE(t.window->by->text(), QString("edito"));
        QCOMPARE(t.window->offset->text(), QString("+200"));
        const QStringList expected = {QChar(0xFEFF) + QString("[ti:Old]"), "[length:03:45]", "[TI:Loud]",
                                      "[al:Spaced]", "", "[00:12.34]First line",
                                      QString("全角\t")};
        QCOMPARE(t.window->lines, expected);
        QCOMPARE(t.window->list_widget->count(), expected.size());
        for (int row = 0; row < expected.size(); ++row)
            QCOMPARE(t.window->list_widget->item(row)->text(), expected[row]);
        QCOMPARE(t.window->list_widget->currentRow(), -1);
        QVERIFY(t.window->edit_line->text().isEmpty());
    }

    // Another encoding is not guessed, but the loss is not silent either.
    void open_lyrics_in_another_encoding_says_bytes_were_left_out() {
        const QString path = files_->filePath("sjis.txt");
        write_all(path, "\x83\x65\x83\x58\x83\x67\n"); // "テスト" in Shift JIS
        WindowUnderTest t;
        choose_next(*t.window, path);
        t.window->open_lyrics();
        QCOMPARE(t.window->lines, QStringList{"eXg"});
        const QString message = t.window->status->currentMessage();
        QVERIFY2(message.contains("sjis.txt") && message.contains("3 バイト"), qPrintable(message));

        write_all(path, "正しい UTF-8\n");
        choose_next(*t.window, path);
        t.window->status->clearMessage();
        t.window->open_lyrics();
        QVERIFY(t.window->status->currentMessage().isEmpty());
    }

    void open_lyrics_starts_in_the_audio_folder() {
        const QString sub = files_->filePath("audio");
        QVERIFY(QDir().mkpath(sub));
        WindowUnderTest t;
        t.window->settings.setValue("last_lyrics_dir", files_->path());
        t.window->audio_path = sub + "/song.mp3";
        auto seen = choose_next(*t.window, {});
        t.window->open_lyrics();
        QCOMPARE(seen->directory, sub);
    }

    void open_lyrics_of_an_unreadable_file_says_so() {
        const QString folder = files_->filePath("gone");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/lyrics.txt";
        write_all(path, "a\n");
        WindowUnderTest t;
        t.window->lines = {"kept"};
        t.window->list_widget->addItem("kept");
        // The file vanishes between the choice and the read.
        choose_next(*t.window, path, [path] { QFile::remove(path); });
        t.window->open_lyrics();
        QCOMPARE(t.window->settings.value("last_lyrics_dir").toString(), folder);
        QCOMPARE(t.window->lines, QStringList{"kept"});
        QVERIFY(t.window->status->currentMessage().contains("lyrics.txt"));
    }

    void save_without_audio_asks_for_it() {
        WindowUnderTest t;
        t.window->save_lrc();
        QCOMPARE(t.window->status->currentMessage(), QString("先に音声ファイルを開いてください"));
    }

    void save_writes_the_worked_example() {
        QFETCH(QString, newline);
        QFETCH(QByteArray, line_end);
        WindowUnderTest t;
        if (!newline.isNull())
            t.window->settings.setValue("newline", newline);
        t.window->audio_path = files_->filePath("my.song.mp3");
        t.window->ti->setText("Morning Song");
        t.window->ar->setText("Example Band");
        t.window->by->setText("editor");
        t.window->offset->setText("-150");
        t.window->lines = {"[00:12.34]First line", "", "[00:20.00]", "[00:21.50]Second line"};
        t.window->save_lrc();

        const QString target = files_->filePath("my.song.lrc");
        QByteArray expected;
        for (const char* line : {"[ti:Morning Song]", "[ar:Example Band]", "[by:editor]",
                                 "[offset:-150]", "[00:12.34]First line", "", "[00:20.00]",
                                 "[00:21.50]Second line"})
            expected += QByteArray(line) + line_end;
        QCOMPARE(read_all(target), expected);
        QCOMPARE(t.window->status->currentMessage(), "保存しました: " + target);
    }
    void save_writes_the_worked_example_data() {
        QTest::addColumn<QString>("newline");
        QTest::addColumn<QByteArray>("line_end");
        QTest::newRow("default is LF") << QString() << QByteArray("\n");
        QTest::newRow("lf") << QString("lf") << QByteArray("\n");
        QTest::newRow("crlf") << QString("crlf") << QByteArray("\r\n");
        QTest::newRow("anything else is CR LF") << QString("LF") << QByteArray("\r\n");
    }

    void save_over_an_existing_file_asks_first() {
        const QString target = files_->filePath("song.lrc");
        write_all(target, "old");
        WindowUnderTest t;
        t.window->audio_path = files_->filePath("song.mp3");
        t.window->lines = {"new"};

        QString question;
        answer_next_modal([&question](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            question = box->windowTitle() + "|" + box->text();
            QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        });
        t.window->save_lrc();
        QCOMPARE(question, QString("上書き確認|song.lrc は既に存在します。\n上書きしてよろしいですか？"));
        QCOMPARE(read_all(target), QByteArray("old"));
        QCOMPARE(t.window->status->currentMessage(), QString("保存をキャンセルしました"));

        press_next_box_button(QMessageBox::Yes);
        t.window->save_lrc();
        QCOMPARE(read_all(target), QByteArray("new\n"));
    }

    // A failed save is told, and the old file stays whole.
    void failed_save_warns_and_keeps_nothing_half_written() {
        QVERIFY(QDir().mkpath(files_->filePath("song.lrc")));
        WindowUnderTest t;
        t.window->audio_path = files_->filePath("song.mp3");
        t.window->lines = {"new"};
        press_next_box_button(QMessageBox::Yes);
        QString warning;
        QTimer::singleShot(0, [&warning] {
            answer_next_modal([&warning](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                warning = box->text();
                box->accept();
            });
        });
        t.window->save_lrc();
        QVERIFY2(warning.contains(files_->filePath("song.lrc")), qPrintable(warning));
        QVERIFY(!t.window->status->currentMessage().startsWith("保存しました"));
        QVERIFY(QFileInfo(files_->filePath("song.lrc")).isDir());
    }

    // From a track and a pasted text to the LRC file's bytes, with the keys a
    // user presses.
    void whole_cycle() {
        const QString track = files_->filePath("cycle.wav");
        QVERIFY(write_sine_wav(track, 3.0));
        WindowUnderTest t;
        MainWindow& w = *t.window;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        choose_next(w, track);
        w.open_audio();
        t.engine->length = 3000;
        t.engine->time = 0;
        QApplication::clipboard()->setText("first\r\nsecond\nthird\n");
        w.import_clipboard();
        QCOMPARE(w.list_widget->currentRow(), 0);

        QTest::keyClick(&w, Qt::Key_Space);
        QVERIFY(t.engine->playing);
        t.engine->time = 1230;
        QTest::keyClick(&w, Qt::Key_Return);
        t.engine->time = 1500;
        QTest::keyClick(&w, Qt::Key_Return, Qt::ShiftModifier);
        t.engine->time = 2005;
        QTest::keyClick(&w, Qt::Key_Down);
        QTest::keyClick(&w, Qt::Key_Return);
        w.ti->setText("題名");
        w.save_lrc();

        QCOMPARE(read_all(files_->filePath("cycle.lrc")),
                 QByteArray("[ti:題名]\n[00:01.23]first\n[00:01.50]\n[00:02.00]second\nthird\n"));
    }

private:
    std::unique_ptr<IsolatedSettings> settings_;
    std::unique_ptr<QTemporaryDir> files_;
};

QTEST_MAIN(TestFileCommands)
#include "test_file_commands.moc"
