// The lyric session without a window: drafts in a folder of the test's own,
// questions answered as they come up, what it says caught from its signals.

#include "app/lyric_session.h"
#include "app/settings_keys.h"
#include "lyrics/lrc_file.h"
#include "lyrics/word_timing.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "tests/support/window_harness.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

const QStringList SONG{"one",   "two",   "three", "four", "five",   "six",
                       "seven", "eight", "nine",  "ten",  "eleven", "twelve"};

struct SessionUnderTest {
    explicit SessionUnderTest(const QString& drafts) : session(nullptr, drafts) {
        QObject::connect(&session, &LyricSession::status, &session,
                         [this](const QString& text) { status = text; });
        QObject::connect(&session, &LyricSession::select_requested, &session,
                         [this](std::optional<int> row) { selected = row; });
    }
    QStringList lines() const { return session.document()->lines(); }

    LyricSession session;
    QString status;
    std::optional<int> selected;
};

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("could not write %s", qPrintable(path));
}

} // namespace

class TestLyricSession : public QObject {
    Q_OBJECT

    IsolatedSettings isolated;
    std::unique_ptr<QTemporaryDir> folder;
    QString drafts() const { return folder->filePath("drafts"); }

  private slots:
    void init() { folder = std::make_unique<QTemporaryDir>(); }

    // The stamp selects the next row, and undo puts the selection back on
    // the stamped one so that it can be stamped again at once.
    void edits_select_rows_and_undo_says_what_it_took_back() {
        SessionUnderTest s(drafts());
        write_file(folder->filePath("l.txt"), "a\nb\n");
        s.session.open_file(folder->filePath("l.txt"));
        QCOMPARE(s.session.file_name(), "l.txt");
        QVERIFY(!s.session.unsaved());
        s.session.stamp(0, 83456);
        QCOMPARE(s.lines(), (QStringList{"[01:23.46]a", "b"}));
        QCOMPARE(s.selected, std::optional<int>(1));
        QCOMPARE(s.session.line_times().at(0), std::optional<qint64>(83460));
        QVERIFY(s.session.unsaved());
        s.session.undo();
        QCOMPARE(s.lines(), (QStringList{"a", "b"}));
        QCOMPARE(s.selected, std::optional<int>(0));
        QCOMPARE(s.status, "タイムスタンプを元に戻しました");
        QVERIFY(!s.session.unsaved());
        s.session.undo();
        s.session.undo();
        QCOMPARE(s.status, "元に戻す操作はありません");
    }

    // Marks drawn from the lines are redrawn after a change of the text,
    // not after the playing row moves.
    void lines_changed_only_for_text() {
        SessionUnderTest s(drafts());
        QSignalSpy changed(&s.session, &LyricSession::lines_changed);
        s.session.stamp_gap(-1, 1000);
        QVERIFY(changed.count() > 0);
        changed.clear();
        QVERIFY(s.session.show_playing_row(0));
        QVERIFY(!s.session.show_playing_row(0));
        QCOMPARE(changed.count(), 0);
        s.session.nudge(0, 10);
        QVERIFY(changed.count() > 0);
    }

    void save_needs_a_track() {
        SessionUnderTest s(drafts());
        s.session.stamp_gap(-1, 0);
        QVERIFY(!s.session.save());
        QCOMPARE(s.status, "先に音声ファイルを開いてください");
        s.session.set_track_path(folder->filePath("song.mp3"));
        QVERIFY(s.session.save());
        QFile written(folder->filePath("song.lrc"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("[00:00.00]\n"));
        QVERIFY(!s.session.unsaved());
        QCOMPARE(s.session.file_name(), "song.lrc");
    }

    // Enter stamps unit after unit and then goes on to the next line;
    // Shift+Enter ends a unit, Backspace takes the last stamp back, and each
    // is one undo step that says what it was.
    void word_stamps_unit_by_unit() {
        SessionUnderTest s(drafts());
        write_file(folder->filePath("l.txt"), "夜明け\nHello world\n");
        s.session.open_file(folder->filePath("l.txt"));
        s.session.set_word_mode(true);
        QCOMPARE(s.session.stamp_word(0, 1000), std::optional<int>(0));
        QCOMPARE(s.session.stamp_word(0, 1400), std::optional<int>(0));
        QCOMPARE(s.session.stamp_word(0, 1800), std::optional<int>(0));
        s.session.end_word(0, 2300);
        QCOMPARE(s.lines().at(0), "[00:01.00]<00:01.00>夜<00:01.40>明<00:01.80>け<00:02.30>");
        // The line is done: the next Enter stamps the next line's first unit.
        QCOMPARE(s.session.stamp_word(0, 3000), std::optional<int>(1));
        QCOMPARE(s.selected, std::optional<int>(1));
        QCOMPARE(s.lines().at(1), "[00:03.00]<00:03.00>Hello world");
        s.session.unstamp_word(1);
        QCOMPARE(s.lines().at(1), "[00:03.00]Hello world");
        s.session.undo();
        QCOMPARE(s.status, "単語のタイムスタンプの取り消しを元に戻しました");
        QCOMPARE(s.lines().at(1), "[00:03.00]<00:03.00>Hello world");
        // A nudge moves the last stamped unit, and with the first its line tag.
        QCOMPARE(s.session.nudge_word(1, -100), std::optional<qint64>(2900));
        QCOMPARE(s.lines().at(1), "[00:02.90]<00:02.90>Hello world");
    }

    // Each word tag format the settings offer writes the stamped units, and
    // the file read back times the same units (line tags only drops them).
    void saved_in_every_word_tag_format_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("first_line");
        QTest::newRow("as read (compact)")
            << ""
            << "[00:01.00]<00:01.00>夜<00:01.40>明<00:01.80>け<00:02.30>";
        QTest::newRow("A2") << "a2"
                            << "[00:01.00] <00:01.00> 夜<00:01.40> 明<00:01.80> け<00:02.30>";
        QTest::newRow("line tag first") << "line_tag_first"
                                        << "[00:01.00]夜<00:01.40>明<00:01.80>け<00:02.30>";
        QTest::newRow("square inline") << "square_inline"
                                       << "[00:01:00]夜[00:01:40]明[00:01:80]け[00:02:30]";
        QTest::newRow("line tags only") << "line_tags_only"
                                        << "[00:01.00]夜明け";
    }
    void saved_in_every_word_tag_format() {
        QFETCH(QString, format);
        QFETCH(QString, first_line);
        IsolatedSettings::store().setValue(settings_keys::WORD_TAG_FORMAT.name, format);
        SessionUnderTest s(drafts());
        write_file(folder->filePath("l.txt"), "夜明け\n[00:05.00]次\n");
        s.session.open_file(folder->filePath("l.txt"));
        s.session.set_track_path(folder->filePath("song.mp3"));
        for (const qint64 ms : {1000, 1400, 1800})
            s.session.stamp_word(0, ms);
        s.session.end_word(0, 2300);
        QVERIFY(s.session.save());
        IsolatedSettings::store().remove(settings_keys::WORD_TAG_FORMAT.name);
        const auto read = parse_lrc_or_txt(folder->filePath("song.lrc"));
        QVERIFY(read.has_value());
        QCOMPARE(read->lines.first(), first_line);
        QCOMPARE(read->lines.at(1), "[00:05.00]次");
        if (format != "line_tags_only")
            QCOMPARE(units_for_timing(read->lines.first()), s.session.words_of(0));
    }

    // A unit stamped after the next line's start is kept as stamped, and
    // the save names its line.
    void save_names_units_out_of_order() {
        SessionUnderTest s(drafts());
        write_file(folder->filePath("l.txt"), "夜明け\n[00:02.00]次\n");
        s.session.open_file(folder->filePath("l.txt"));
        s.session.set_track_path(folder->filePath("song.mp3"));
        s.session.stamp_word(0, 1000);
        s.session.stamp_word(0, 2500);
        QVERIFY(s.session.save());
        QVERIFY2(s.status.endsWith("(1 行目の単語の時間が前後しています)"), qPrintable(s.status));
        QCOMPARE(s.lines().at(0), "[00:01.00]<00:01.00>夜<00:02.50>明け");
    }

    // A line timed by units moves as a whole when its line tag is nudged.
    void line_nudge_moves_its_units() {
        SessionUnderTest s(drafts());
        write_file(folder->filePath("l.lrc"), "[00:12.00]<00:12.00>夜<00:12.40>明\n");
        s.session.open_file(folder->filePath("l.lrc"));
        QCOMPARE(s.session.nudge(0, 100), std::optional<qint64>(12100));
        QCOMPARE(s.lines().at(0), "[00:12.10]<00:12.10>夜<00:12.50>明");
    }

    void declined_draft_is_removed() {
        {
            DraftStore left(drafts());
            QVERIFY(left.save({{}, {"left behind"}, 0, {}}).has_value());
        } // the store lets go of its lock, as a crashed run's lock is let go
        SessionUnderTest s(drafts());
        press_next_box_button(QMessageBox::No);
        s.session.offer_recovery();
        QCOMPARE(s.lines(), QStringList());
        QCOMPARE(QDir(drafts()).entryList({"*.kdraft"}, QDir::Files), QStringList());
    }

    // The track a draft names is asked for before its lines come back, so
    // that the draft kept afterwards names it again.
    void restored_draft_asks_for_its_track_first() {
        const QString track = folder->filePath("song.wav");
        write_file(track, "RIFF");
        {
            DraftStore left(drafts());
            QVERIFY(left.save({{}, {"[00:01.00]kept"}, 0, track}).has_value());
        }
        SessionUnderTest s(drafts());
        QStringList order;
        QObject::connect(&s.session, &LyricSession::track_wanted, &s.session,
                         [&](const QString& path) {
                             order << "track:" + path;
                             s.session.set_track_path(path);
                         });
        QObject::connect(&s.session, &LyricSession::lines_changed, &s.session,
                         [&] { order << "lines"; });
        press_next_box_button(QMessageBox::Yes);
        s.session.offer_recovery();
        QCOMPARE(order.first(), "track:" + track);
        QCOMPARE(s.lines(), QStringList{"[00:01.00]kept"});
        QCOMPARE(s.selected, std::optional<int>(0));
        QCOMPARE(s.status, "前回の作業を復元しました");
        QVERIFY(s.session.unsaved());
    }

    void unreadable_drafts_are_told_and_skipped_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("message"); // its start; %1 is the draft's path
        QTest::addColumn<bool>("kept");
        QTest::newRow("damaged") << "damaged"
                                 << "前回の作業の下書きが壊れていたため、復元できませんでした"
                                 << false;
        QTest::newRow("newer") << "newer"
                               << "新しい版の Kantrel が残した下書きのため、復元できませんでした"
                               << true;
        QTest::newRow("a folder in its place")
            << "folder"
            << "前回の作業の下書きを読み込めませんでした: %1" << true;
        // Refused by its size before a byte is read: set aside, never offered.
        QTest::newRow("larger than any draft written")
            << "huge"
            << "前回の作業の下書きが大きすぎるため" << false;
    }
    void unreadable_drafts_are_told_and_skipped() {
        QFETCH(QString, left);
        QFETCH(QString, message);
        QFETCH(bool, kept);
        QDir().mkpath(drafts());
        const QString path = QDir(drafts()).filePath("old.kdraft");
        QByteArray bytes = draft_bytes({{}, {"x"}, std::nullopt, {}});
        if (left == "damaged") {
            bytes[40] = char(bytes[40] ^ 1);
            write_file(path, bytes);
        } else if (left == "newer") {
            bytes[QByteArray("KANTREL-DRAFT\n").size() + 3] = 9;
            write_file(path, bytes);
        } else if (left == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            write_file(path, bytes);
            QFile huge(path);
            QVERIFY(huge.resize(largest_draft_bytes() + 1)); // sparse: costs no disk
        }

        SessionUnderTest s(drafts());
        s.session.stamp_gap(-1, 0);
        s.session.offer_recovery(); // no question comes: it would hang here
        const QString expected =
            message.contains("%1") ? message.arg(QDir::toNativeSeparators(path)) : message;
        QVERIFY2(s.status.startsWith(expected), qPrintable(s.status));
        QCOMPARE(s.lines(), QStringList{"[00:00.00]"});
        QCOMPARE(QFileInfo::exists(path), kept);
    }

    void unwritable_data_folder_is_told_once() {
        const QString blocked = folder->filePath("blocked");
        write_file(blocked, {});
        SessionUnderTest s(blocked + "/drafts");
        for (int i = 0; i < 10; ++i)
            s.session.stamp_gap(-1, i * 1000);
        QVERIFY2(s.status.startsWith("作業の下書きを保存できませんでした: "), qPrintable(s.status));
        s.status.clear();
        for (int i = 0; i < 10; ++i)
            s.session.undo();
        QCOMPARE(s.status, "間奏タイムスタンプを元に戻しました"); // not told again
        QCOMPARE(s.lines(), QStringList());
    }
};

QTEST_MAIN(TestLyricSession)
#include "test_lyric_session.moc"
