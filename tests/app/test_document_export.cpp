// 書き出し形式... through the real window: the format is picked from the list
// the user sees, and the file lands beside the track as the LRC save does.

#include "app/main_window.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/window_harness.h"

#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QTest>

namespace {

// An unreadable or missing file gives an empty array, so a failed export makes the later contains
// check fail instead of stopping the run.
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

// Picks the entry that starts with `title` from the next format list (an
// empty title cancels it), keeps the entries it offered, and then sets up
// the answer to the box that follows, if any.
void pick_format(const QString& title, QStringList* offered = nullptr,
                 std::function<void()> then = {}) {
    // The answer is registered now but runs only once the export shows its list, after pick_format
    // has returned, so the lambda copies its arguments rather than keeping references.
    answer_next_modal([title, offered, then](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        QVERIFY(dialog);
        // The entries are taken before the cancel check, so a cancelled pick still reports what
        // was offered.
        if (offered)
            *offered = dialog->comboBoxItems();
        if (title.isEmpty()) {
            dialog->reject();
            return;
        }
        // Every entry starting with the title is set in turn, so the last match wins. With no
        // match, the dialog is accepted with whatever it already shows.
        for (const QString& item : dialog->comboBoxItems()) {
            if (item.startsWith(title))
                dialog->setTextValue(item);
        }
        dialog->accept();
        // The follow-up answer is armed only after the format list is accepted, so it meets the
        // box that comes next (the overwrite question) and not the list itself.
        if (then)
            then();
    });
}

// The first line carries word tags: 夜 from 1.00 to 1.50 and 明け from 1.50 to 2.00. The second tests
// escaping of & and <b>. The third starts at 9 s, past the 4 s track used below, so only LRC keeps
// it.
const QStringList SONG{"[00:01.00]<00:01.00>夜<00:01.50>明け<00:02.00>", "[00:02.50]二行目 & <b>",
                       "[00:09.00]曲の後"};

} // namespace

class TestDocumentExport : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init before each test function and each data row, so every row gets its own
    // settings store and its own empty folder.
    void init() {
        settings_ = std::make_unique<IsolatedSettings>();
        files_ = std::make_unique<QTemporaryDir>();
    }
    // Resetting the QTemporaryDir removes the folder and everything each row exported into it.
    void cleanup() {
        settings_.reset();
        files_.reset();
    }

    // Each row gives the prefix of a list entry, the file expected beside song.wav, and one
    // fragment that file must contain with CR LF line ends.
    void writes_beside_the_track_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("contains");
        // The TTML body lasts the track's 4 s, not until the 9 s line.
        QTest::newRow("ttml") << "TTML"
                              << "song.ttml" << QByteArray("<body dur=\"00:00:04.000\">");
        // Each word's karaoke length is in centiseconds: 夜 runs from 1.00 to 1.50, so 0.50 s is
        // \kf50. The dialogue runs from the first tag at 1.00 to the last at 2.00.
        QTest::newRow("ass") << "ASS"
                             << "song.ass"
                             << QByteArray("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,"
                                           "{\\kf50}夜{\\kf50}明け\r\n");
        // Cue 2 starts at 2.500 and is cut at the track's end, 4,000, instead of running on toward
        // the 9 s line. Its & and < > come out escaped.
        QTest::newRow("srt") << "SRT"
                             << "song.srt"
                             << QByteArray("2\r\n00:00:02,500 --> 00:00:04,000\r\n二行目 &amp; "
                                           "&lt;b&gt;\r\n");
        // WebVTT keeps the inner word time 1.500 as a timestamp between the two words.
        QTest::newRow("vtt") << "WebVTT"
                             << "song.vtt" << QByteArray("夜<00:00:01.500>明け\r\n");
        QTest::newRow("lyricsfile") << "Lyricsfile"
                                    << "song.yaml" << QByteArray("  duration_ms: 4000\r\n");
        // The line-tags-only LRC drops the word tags and joins the words under the line's 01.00
        // tag.
        QTest::newRow("lrc with line tags only")
            << "LRC (行タグのみ)"
            << "song.lrc" << QByteArray("[00:01.00]夜明け\r\n");
    }
    // The track's own length cuts the last line, and the stored CR LF choice
    // reaches every format.
    void writes_beside_the_track() {
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(QByteArray, contains);
        // The CR LF choice is stored before the window exists, so every format must pick it up
        // from the settings.
        IsolatedSettings::store().setValue(settings_keys::NEWLINE.name,
                                           settings_keys::NEWLINE_CRLF);
        const QString track = files_->filePath("song.wav");
        // A 4.0 s sine track is what yields the 4000 ms and 00:00:04 lengths in the rows.
        QVERIFY(write_sine_wav(track, 4.0));
        WindowUnderTest t;
        t.open_track(track);
        t.put_lines(SONG);

        const QString title_before = t.shown_title();
        QStringList offered;
        // The list is modal and opens inside trigger, so its answer has to be set up before the
        // trigger call.
        pick_format(title, &offered);
        t.trigger("export_as");
        // The count covers the whole list offered, not just the six formats these rows pick.
        QCOMPARE(offered.size(), 7);
        const QByteArray written = read_all(files_->filePath(file));
        QVERIFY2(written.contains(contains), written.constData());
        // The 9 s line may remain only in the LRC output.
        QVERIFY(!written.contains("曲の後") || file.endsWith(".lrc"));
        QVERIFY(t.status().startsWith("書き出しました: " + files_->filePath(file)));
        // Only the formats that cut at the track's end report one line dropped after it.
        if (!file.endsWith(".lrc"))
            QVERIFY2(t.status().contains("曲の終わりより後の 1 行"), qPrintable(t.status()));
        // An export is no save: the work keeps its own file name and mark.
        QCOMPARE(t.shown_title(), title_before);
    }

    // The sweep chosen in the settings is the one the script uses, and the
    // dialog shows it again when opened next.
    void karaoke_tag_from_the_settings() {
        WindowUnderTest t;
        t.open_track(files_->filePath("song.mp3"));
        t.put_lines({"[00:01.00]<00:01.00>夜<00:01.50>明け<00:02.00>"});
        // The settings dialog first shows the default sweep, kf, and the handler switches it to ko
        // before accepting.
        answer_next_modal([](QWidget* modal) {
            auto* combo = modal->findChild<QComboBox*>("ass_karaoke_tag");
            QVERIFY(combo);
            QCOMPARE(combo->currentData().toString(), QString("kf"));
            combo->setCurrentIndex(combo->findData(QString("ko")));
            qobject_cast<QDialog*>(modal)->accept();
        });
        t.trigger("open_settings");
        QCOMPARE(IsolatedSettings::store().value(settings_keys::ASS_KARAOKE.name).toString(),
                 QString("ko"));

        // This test stores no newline choice, so the ASS text checked below ends its line with a
        // bare LF.
        pick_format("ASS");
        t.trigger("export_as");
        QVERIFY(read_all(files_->filePath("song.ass")).contains("{\\ko50}夜{\\ko50}明け\n"));

        QString shown;
        // The dialog is rejected after reading the combo, so reopening it changes nothing while
        // still proving it shows the stored ko.
        answer_next_modal([&shown](QWidget* modal) {
            shown = modal->findChild<QComboBox*>("ass_karaoke_tag")->currentData().toString();
            qobject_cast<QDialog*>(modal)->reject();
        });
        t.trigger("open_settings");
        QCOMPARE(shown, QString("ko"));
    }

    // What the window wrote, the window opens again with the same words.
    void an_export_opens_again_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::newRow("ttml") << "TTML"
                              << "song.ttml";
        QTest::newRow("ass") << "ASS"
                             << "song.ass";
    }
    void an_export_opens_again() {
        QFETCH(QString, title);
        QFETCH(QString, file);
        // The second line has a space between two timed words. Both lines must come back exactly
        // as put in.
        const QStringList song{"[00:01.00]<00:01.00>夜<00:01.50>明け<00:02.00>",
                               "[00:02.50]<00:02.50>二<00:03.00> <00:03.20>行目<00:04.00>"};
        {
            // The first window is destroyed at the end of this block, so the second can learn the
            // lines only from the exported file.
            WindowUnderTest t;
            t.open_track(files_->filePath("song.mp3"));
            t.put_lines(song);
            pick_format(title);
            t.trigger("export_as");
            QVERIFY(QFileInfo::exists(files_->filePath(file)));
        }
        WindowUnderTest t;
        // The test requires open_files to return an empty list for the file just exported.
        QCOMPARE(t.window->open_files({files_->filePath(file)}), QStringList());
        QCOMPARE(t.shown_lines(), song);
    }

    void replacing_a_file_asks_first() {
        const QString target = files_->filePath("song.srt");
        write_all(target, "old");
        WindowUnderTest t;
        t.open_track(files_->filePath("song.mp3"));
        t.put_lines({"[00:01.00]new"});

        // The first attempt answers No to the overwrite question, which must leave "old" and
        // report the cancel.
        pick_format("SRT", nullptr, [] { press_next_box_button(QMessageBox::No); });
        t.trigger("export_as");
        QCOMPARE(read_all(target), QByteArray("old"));
        QCOMPARE(t.status(), QString("書き出しをキャンセルしました"));

        pick_format("SRT", nullptr, [] { press_next_box_button(QMessageBox::Yes); });
        t.trigger("export_as");
        // With no later line and no readable track, the single cue runs five seconds, from 1,000
        // to 6,000, with LF line ends.
        QCOMPARE(read_all(target), QByteArray("1\n00:00:01,000 --> 00:00:06,000\nnew\n\n"));
    }

    void nothing_written_without_a_track_or_a_choice() {
        WindowUnderTest t;
        t.put_lines({"[00:01.00]new"});
        // No track is open, so no format list is expected and only the status changes.
        t.trigger("export_as");
        QCOMPARE(t.status(), QString("先に音声ファイルを開いてください"));

        t.open_track(files_->filePath("song.mp3"));
        // An empty title makes pick_format reject the list.
        pick_format(QString());
        t.trigger("export_as");
        QCOMPARE(t.status(), QString("書き出しをキャンセルしました"));
        // Nothing at all is in the folder afterwards; song.mp3 was only named, never created.
        QCOMPARE(QDir(files_->path()).entryList(QDir::Files), QStringList());
    }

    void failed_write_warns_and_leaves_the_old_file() {
        // A folder named song.ttml makes the target exist but unwritable. The write fails, and the
        // test checks that the folder is still there.
        QVERIFY(QDir().mkpath(files_->filePath("song.ttml")));
        WindowUnderTest t;
        t.open_track(files_->filePath("song.mp3"));
        t.put_lines({"[00:01.00]new"});
        QString warning;
        // Three modals follow one another: the format list, the overwrite question answered Yes,
        // and the failure warning. Each answer is armed inside the one before it so it meets the
        // right box.
        pick_format("TTML", nullptr, [&warning] {
            answer_next_modal([&warning](QWidget* modal) {
                qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
                answer_next_modal([&warning](QWidget* modal) {
                    auto* box = qobject_cast<QMessageBox*>(modal);
                    warning = box->windowTitle();
                    box->accept();
                });
            });
        });
        t.trigger("export_as");
        QCOMPARE(warning, QString("書き出しに失敗しました"));
        QVERIFY(QFileInfo(files_->filePath("song.ttml")).isDir());
        QVERIFY(!t.status().startsWith("書き出しました"));
    }

  private:
    // Rebuilt for each test by init and dropped by cleanup.
    std::unique_ptr<IsolatedSettings> settings_;
    std::unique_ptr<QTemporaryDir> files_;
};

QTEST_MAIN(TestDocumentExport)
#include "test_document_export.moc"
