/*
 * Checks the pure functions that prepare lyrics for lrclib. lint_for_lrclib returns a list of
 * LintProblem entries, each with a kind and a zero-based line index, and lint_text turns each
 * entry into the message the user sees. with_end_line and suggested_end_ms produce the timed
 * closing line, and synced_text and plain_text build the two texts that are sent. identify_track
 * chooses title, artist, album and duration from tags, the LRC header and the file name. The
 * table-driven tests pair each _data function with a fetching function that runs once per row.
 */
#include "app/lrclib_lint.h"
#include "app/lrclib_payload.h"
#include "lyrics/lrc_text.h"
#include "waveform/track_tags.h"

#include <QTest>

using Kind = LintProblem::Kind;
// QTest columns and QFETCH need the list type registered as a metatype.
Q_DECLARE_METATYPE(QList<LintProblem>)

class TestLrclibLint : public QObject {
    Q_OBJECT

  private slots:
    void lint_data();
    void lint();
    void missing_track_facts_are_named();
    void end_line_fix_passes_the_check();
    void suggested_end_data();
    void suggested_end();
    void synced_text_forms();
    void plain_text_drops_tags_and_closing_blanks();
    void track_identity_falls_back_in_order();
};

void TestLrclibLint::lint_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<LintProblem>>("problems");

    QTest::newRow("clean") << QStringList{"[00:01.00]one", "[00:02.00]", "[00:03.00]two",
                                          "[00:04.00]"}
                           << QList<LintProblem>{};
    // The Japanese full stop and comma are not flagged, even though the ASCII ones are.
    QTest::newRow("japanese endings are fine")
        << QStringList{"[00:01.00]夜が明ける。", "[00:02.00]そして、", "[00:03.00]"}
        << QList<LintProblem>{};
    QTest::newRow("ellipsis is fine")
        << QStringList{"[00:01.00]and then...", "[00:02.00]"} << QList<LintProblem>{};
    QTest::newRow("untimed line") << QStringList{"[00:01.00]one", "two", "[00:03.00]"}
                                  << QList<LintProblem>{{Kind::untimed_line, 1}};
    QTest::newRow("tag not at the start") << QStringList{"one [00:01.00]", "[00:03.00]"}
                                          << QList<LintProblem>{{Kind::untimed_line, 0}};
    // Two dots count as a bad ending, while three count as an ellipsis, as the previous row shows.
    QTest::newRow("full stop and comma")
        << QStringList{"[00:01.00]one.", "[00:02.00]two,", "[00:03.00]two..", "[00:04.00]"}
        << QList<LintProblem>{{Kind::bad_ending, 0}, {Kind::bad_ending, 1}, {Kind::bad_ending, 2}};
    // The ending is judged on the text with word tags removed, so a trailing tag cannot hide the
    // full stop.
    QTest::newRow("ending hidden behind a word tag")
        << QStringList{"[00:01.00]<00:01.00>one <00:01.50>two.<00:02.00>", "[00:03.00]"}
        << QList<LintProblem>{{Kind::bad_ending, 0}};
    // Only the first line whose form differs is reported, so the third line adds no entry.
    QTest::newRow("mixed fraction digits told once")
        << QStringList{"[00:01.00]one", "[00:02.000]two", "[00:03.000]three", "[00:04.00]"}
        << QList<LintProblem>{{Kind::mixed_time_format, 1}};
    QTest::newRow("mixed separators") << QStringList{"[00:01.00]one", "[00:02:00]"}
                                      << QList<LintProblem>{{Kind::mixed_time_format, 1}};
    // In a run of empty timed lines, the second one is the one reported, at index 2.
    QTest::newRow("two empty lines")
        << QStringList{"[00:01.00]one", "[00:02.00]", "[00:03.00]", "[00:04.00]two", "[00:05.00]"}
        << QList<LintProblem>{{Kind::double_empty, 2}};
    QTest::newRow("no closing line")
        << QStringList{"[00:01.00]one", "[00:02.00]two"} << QList<LintProblem>{{Kind::no_end_line}};
    // An untimed empty last line is reported as untimed and also does not count as a closing line.
    QTest::newRow("closing line untimed")
        << QStringList{"[00:01.00]one", ""}
        << QList<LintProblem>{{Kind::untimed_line, 1}, {Kind::no_end_line}};
    QTest::newRow("no lines at all") << QStringList{} << QList<LintProblem>{{Kind::no_end_line}};
}

void TestLrclibLint::lint() {
    QFETCH(QStringList, lines);
    QFETCH(QList<LintProblem>, problems);
    // Title, artist and duration are filled in, so only problems in the lines show up here.
    const QList<LintProblem> found = lint_for_lrclib({lines, "title", "artist", 200});
    QStringList told;
    for (const LintProblem& problem : found)
        told << lint_text(problem);
    // The whole list is compared in order, and on failure the message shows the texts for what was
    // found.
    QVERIFY2(found == problems, qPrintable(told.join(u" / ")));
}

void TestLrclibLint::missing_track_facts_are_named() {
    // A title of only a space counts as missing, and so does a zero duration; the kinds come back
    // as title, artist, duration.
    const auto found = lint_for_lrclib({{"[00:01.00]a", "[00:02.00]"}, " ", "", 0});
    QCOMPARE(found, (QList<LintProblem>{{Kind::no_title}, {Kind::no_artist}, {Kind::no_duration}}));
    QCOMPARE(lint_text(found[0]), "曲名がありません");
}

void TestLrclibLint::end_line_fix_passes_the_check() {
    // The empty and blank lines at the end are dropped, and 5250 ms becomes a closing tag in
    // hundredths, "[00:05.25]".
    const QStringList fixed = with_end_line({"[00:01.00]one", "[00:02.00]two", "", "  "}, 5250);
    QCOMPARE(fixed, (QStringList{"[00:01.00]one", "[00:02.00]two", "[00:05.25]"}));
    QVERIFY(lint_for_lrclib({fixed, "t", "a", 10}).isEmpty());
}

void TestLrclibLint::suggested_end_data() {
    QTest::addColumn<qint64>("playhead");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("end");
    QTest::newRow("playhead past the last line") << qint64(9000) << qint64(60000) << qint64(9000);
    // The untimed line is ignored, so the last time is 00:04, and 7000 is three seconds after it.
    QTest::newRow("playhead before it") << qint64(1000) << qint64(60000) << qint64(7000);
    // The same three seconds would give 7000, but the track is 5500 ms long and the result stops
    // there.
    QTest::newRow("not past the track's end") << qint64(0) << qint64(5500) << qint64(5500);
}

void TestLrclibLint::suggested_end() {
    QFETCH(qint64, playhead);
    QFETCH(qint64, duration);
    QFETCH(qint64, end);
    QCOMPARE(suggested_end_ms({"[00:01.00]a", "[00:04.00]b", "untimed"}, playhead, duration), end);
}

void TestLrclibLint::synced_text_forms() {
    const QStringList lines{"[00:01.00]<00:01.00>夜<00:01.40>明け<00:02.00>", "[00:03.00]plain",
                            "[00:04.00]"};
    // The line form drops word tags; the word form keeps every line exactly as given.
    QCOMPARE(synced_text(lines, SyncedForm::line_lrc),
             "[00:01.00]夜明け\n[00:03.00]plain\n[00:04.00]");
    QCOMPARE(synced_text(lines, SyncedForm::word_tags), lines.join(u'\n'));
}

void TestLrclibLint::plain_text_drops_tags_and_closing_blanks() {
    // The tags go, the empty line between two lines stays as an empty line, and the blanks at the
    // end are dropped.
    QCOMPARE(plain_text({"[00:01.00]<00:01.00>one <00:01.50>two", "[00:02.00]", "[00:03.00]three",
                         "[00:04.00]", ""}),
             "one two\n\nthree");
}

void TestLrclibLint::track_identity_falls_back_in_order() {
    TrackTags tags;
    tags.artist = "tag artist";
    tags.duration = 180;
    LrcHeader header;
    header.ti = "header title";
    header.ar = "header artist";
    header.al = "header album";
    // The tags give no title, so the header title is used; for the artist, where both sources give
    // one, the tag wins.
    const LrclibQuery query = identify_track(tags, header, "/music/song name.flac");
    QCOMPARE(query.track_name, "header title");
    QCOMPARE(query.artist_name, "tag artist");
    QCOMPARE(query.album_name, "header album");
    QCOMPARE(query.duration, 180.0);
    // With neither tags nor header, the title is the file name without its folder and extension.
    QCOMPARE(identify_track({}, {}, "/music/song name.flac").track_name, "song name");
}

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestLrclibLint)
#include "test_lrclib_lint.moc"
