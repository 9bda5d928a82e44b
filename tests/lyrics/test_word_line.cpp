/*
 * Tests the edits on one word-timed line: stamping and clearing unit times, shifting, playing a
 * repeated line, moving the first unit to the line tag, splitting and merging units, and the check
 * unit_time_problems. Most cases read the line from its file text with parse_word_line and compare
 * results as written in the default style, so each expectation reads as the line a file would
 * hold. Stamps and shifts keep times between 0 and LAST_WORD_TIME_MS. Faults are listed by unit
 * index, and within one unit in the order before_previous, after_next_line, past_track_end.
 */
#include "lyrics/word_line.h"
#include "lyrics/word_line_format.h"
#include "lyrics/word_time_faults.h"

#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(QList<UnitTimeProblem>)

namespace {

WordUnit unit(const char* text, std::optional<qint64> start, std::optional<qint64> end = {}) {
    // WordUnit's fields go text, start, end, after_end; after_end is left empty here.
    return WordUnit{QString::fromUtf8(text), start, end, QString()};
}

// Read from text so that each case shows the line as a file holds it.
WordLine read(const char* text) {
    // parse_word_line gives no value for a line without word tags, so every text read here must
    // hold at least one word tag.
    const std::optional<ParsedWordLine> parsed = parse_word_line(QString::fromUtf8(text));
    Q_ASSERT(parsed);
    return parsed->line;
}

QString compact(const WordLine& line) {
    // A default WordTagStyle writes the compact dialect with two digits and '.', as the expected
    // texts below show.
    return write_word_line(line, WordTagStyle{});
}

} // namespace

class TestWordLine : public QObject {
    Q_OBJECT

  private slots:
    void stamps_keep_what_the_user_did();
    void stamps_are_held_to_readable_times();
    void clearing_gives_the_line_as_before();
    void shift_moves_units_not_line_tags();
    void repetitions_play_at_their_own_tag();
    void first_unit_takes_the_line_tag();
    void split_after_first_character_data();
    void split_after_first_character();
    void merge_with_next();
    void problems_data();
    void problems();
};

void TestWordLine::stamps_keep_what_the_user_did() {
    WordLine line = read("[00:01.00]<00:01.00>a <00:02.00>b <00:03.00>c");
    // Stamping a's end at 1500 writes a gap tag <00:01.50> right before b's own start tag
    // <00:00.50>.
    line = stamp_unit_start(line, 1, 500);
    line = stamp_unit_end(line, 0, 1500);
    line = stamp_unit_end(line, 2, 3500);
    // Out of order, written as stamped: reordering is for the user to do.
    QCOMPARE(compact(line), "[00:01.00]<00:01.00>a <00:01.50><00:00.50>b <00:03.00>c<00:03.50>");
    // The line ends at c's end stamp, 3500.
    QCOMPARE(line_end_ms(line), 3500);
    // Only a's end is cleared, so the gap tag goes away and b keeps its start of 500.
    line = clear_unit_end(line, 0);
    QCOMPARE(compact(line), "[00:01.00]<00:01.00>a <00:00.50>b <00:03.00>c<00:03.50>");
}

void TestWordLine::stamps_are_held_to_readable_times() {
    // No line tags and two untimed units: stamping needs no existing times.
    WordLine line{{}, {unit("a", {}), unit("b", {})}};
    // Out-of-range stamps are held to the bounds: -20 becomes 0, and LAST_WORD_TIME_MS + 1000
    // becomes LAST_WORD_TIME_MS.
    line = stamp_unit_start(line, 0, -20);
    line = stamp_unit_end(line, 1, LAST_WORD_TIME_MS + 1000);
    QCOMPARE(line.units[0].start_ms, 0);
    QCOMPARE(line.units[1].end_ms, LAST_WORD_TIME_MS);
}

void TestWordLine::clearing_gives_the_line_as_before() {
    // The line holds a gap of three spaces between 7.20 and 7.56.
    const WordLine line = read("[00:06.84] <00:06.84> Every <00:07.20>   <00:07.56> night");
    const WordLine cleared = clear_unit_times(line);
    QVERIFY(has_unit_times(line));
    QVERIFY(!has_unit_times(cleared));
    // Clearing removes only unit times; the line tags stay.
    QCOMPARE(cleared.line_tags_ms, line.line_tags_ms);
    // The gap's spaces were the tag's, not the text's: they go with it.
    QCOMPARE(write_word_line(cleared, WordTagStyle{WordTagDialect::a2}), "[00:06.84]Every night");
    // Text cleared of unit times parses as no word line, because no word tag is left in it.
    QVERIFY(!parse_word_line(write_word_line(cleared, WordTagStyle{WordTagDialect::a2})));
}

void TestWordLine::shift_moves_units_not_line_tags() {
    const WordLine line = read("[00:01.00]<00:01.00>a<00:01.50><00:02.00>b<00:03.00>");
    // Every start and end moves by 250, while the line tag [00:01.00] stays put.
    QCOMPARE(compact(shift_unit_times(line, 250)),
             "[00:01.00]<00:01.25>a<00:01.75><00:02.25>b<00:03.25>");
    // Held at 0 unit by unit, so later units keep their distance where they can.
    QCOMPARE(compact(shift_unit_times(line, -1800)),
             "[00:01.00]<00:00.00>a<00:00.00><00:00.20>b<00:01.20>");
    // Even the largest shifts end at the bounds, LAST_WORD_TIME_MS and 0.
    QCOMPARE(shift_unit_times(line, std::numeric_limits<qint64>::max()).units[0].start_ms,
             LAST_WORD_TIME_MS);
    QCOMPARE(shift_unit_times(line, std::numeric_limits<qint64>::min()).units[1].end_ms, 0);
}

void TestWordLine::repetitions_play_at_their_own_tag() {
    // The two line tags are 21.10 and 45.10, so the second repetition moves each unit by 45100 −
    // 21100 = 24000.
    const WordLine line = read("[00:21.10][00:45.10]<00:21.10>la <00:21.60>la<00:22.00>");
    const QList<WordUnit> first = units_at_repetition(line, 0);
    const QList<WordUnit> second = units_at_repetition(line, 1);
    // Repetition 0 plays the units as written.
    QCOMPARE(first, line.units);
    QCOMPARE(second[0].start_ms, 45100);
    QCOMPARE(second[1].start_ms, 45600);
    QCOMPARE(second[1].end_ms, 46000);
    // Index 2 has no line tag to play at, and gives the units unchanged.
    QCOMPARE(units_at_repetition(line, 2), line.units);
}

void TestWordLine::first_unit_takes_the_line_tag() {
    const WordLine line = read("[00:01.00]<00:01.20>a <00:01.50>b");
    // Unit 0's start of 1200 is set to the line tag, 1000. Only unit 0 changes.
    const WordLine aligned = first_unit_at_line_tag(line);
    QCOMPARE(aligned.units[0].start_ms, 1000);
    QCOMPARE(aligned.units[1], line.units[1]);
    // Now that unit 0 starts at the line tag, the line_tag_first dialect writes no tag for it.
    QCOMPARE(write_word_line(aligned, WordTagStyle{WordTagDialect::line_tag_first}),
             "[00:01.00]a <00:01.50>b");
    const WordLine untagged{{}, {unit("a", 300)}};
    // A line with no line tag comes back unchanged.
    QCOMPARE(first_unit_at_line_tag(untagged), untagged);
}

void TestWordLine::split_after_first_character_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("texts"); // empty: refused
    // The cut falls after the first character: "Hello " gives "H" and "ello ".
    QTest::newRow("word") << "Hello " << QStringList{"H", "ello "};
    QTest::newRow("kana") << "きょ" << QStringList{"き", "ょ"};
    QTest::newRow("decomposed voiced kana stays whole")
        << QString::fromUtf8("か\u3099き") << QStringList{QString::fromUtf8("か\u3099"), "き"};
    QTest::newRow("outside the BMP") << "𠮷野" << QStringList{"𠮷", "野"};
    QTest::newRow("one character") << "夜" << QStringList{};
    // A split is refused when the rest would be only spaces, and also when there is a single
    // character.
    QTest::newRow("rest only spaces") << "夜 " << QStringList{};
    QTest::newRow("one character outside the BMP") << "𠮷" << QStringList{};
}

void TestWordLine::split_after_first_character() {
    QFETCH(QString, text);
    QFETCH(QStringList, texts);
    // Unit 1 starts at 1200, ends at 1800 and has after_end " "; unit 0 is there to check that the
    // other units stay untouched.
    const WordLine line{{1000}, {unit("x", 1000), WordUnit{text, 1200, 1800, " "}}};
    const std::optional<WordLine> split = split_unit_after_first_character(line, 1);
    if (texts.isEmpty()) {
        QVERIFY(!split);
        return;
    }
    QVERIFY(split);
    QCOMPARE(split->units.size(), 3);
    // The end and its spaces belong to the end of the text, so to the rest.
    QCOMPARE(split->units[1], (WordUnit{texts[0], 1200, {}, {}}));
    QCOMPARE(split->units[2], (WordUnit{texts[1], {}, 1800, " "}));
    QCOMPARE(split->units[0], line.units[0]);
}

void TestWordLine::merge_with_next() {
    // 夜 runs from 1000 to 1200 and 明 from 1400 to 2000.
    const WordLine line = read("[00:01.00]<00:01.00>夜<00:01.20> <00:01.40>明<00:02.00>");
    const std::optional<WordLine> merged = merge_unit_with_next(line, 0);
    QVERIFY(merged);
    // The merged unit takes the first start (1000) and the last end (2000), and the text 夜明. The
    // inner times and the gap between the units are gone.
    QCOMPARE(merged->units, (QList<WordUnit>{WordUnit{"夜明", 1000, 2000, {}}}));
    // The last unit has nothing after it to merge with, so the merge is refused.
    QVERIFY(!merge_unit_with_next(line, 1));
    // A split undone by a merge is the line it was.
    const WordLine word{{}, {WordUnit{"Hello ", 100, 900, "  "}}};
    // A split followed by a merge gives back the unit, with its end and after_end "  ".
    QCOMPARE(merge_unit_with_next(*split_unit_after_first_character(word, 0), 0), word);
}

void TestWordLine::problems_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("next_line");
    QTest::addColumn<std::optional<qint64>>("track");
    QTest::addColumn<QList<UnitTimeProblem>>("expected");
    using F = UnitTimeFault;
    // none means no next line, or no known end of track, to check against.
    const std::optional<qint64> none;

    QTest::newRow("in order") << "[00:01.00]<00:01.00>a<00:01.50>b<00:02.00>"
                              << std::optional<qint64>(2000) << std::optional<qint64>(2000)
                              << QList<UnitTimeProblem>{};
    QTest::newRow("one stamp too late is reported once, where the order breaks")
        << "[00:01.00]<00:01.00>a<00:09.00>b<00:01.60>c<00:01.70>d" << none << none
        << QList<UnitTimeProblem>{{2, F::before_previous}};
    QTest::newRow("first unit before the line tag")
        << "[00:01.00]<00:00.90>a<00:01.50>b" << none << none
        << QList<UnitTimeProblem>{{0, F::before_previous}};
    // b starts at 1500 and ends at 1400, so the fault is b's, index 1.
    QTest::newRow("end before its own start") << "<00:01.00>a<00:01.50>b<00:01.40>" << none << none
                                              << QList<UnitTimeProblem>{{1, F::before_previous}};
    QTest::newRow("gap end after the next unit's start")
        << "<00:01.00>a<00:01.80><00:01.50>b" << none << none
        << QList<UnitTimeProblem>{{1, F::before_previous}};
    QTest::newRow("after the next line")
        << "[00:01.00]<00:01.00>a<00:01.50>b<00:02.10>" << std::optional<qint64>(2000) << none
        << QList<UnitTimeProblem>{{1, F::after_next_line}};
    QTest::newRow("ending at the next line's start is fine")
        << "[00:01.00]<00:01.00>a<00:02.00>" << std::optional<qint64>(2000) << none
        << QList<UnitTimeProblem>{};
    QTest::newRow("past the track's end, start and end reported once")
        << "[00:01.00]<00:01.00>a<00:03.00>b<00:04.00>" << none << std::optional<qint64>(2500)
        << QList<UnitTimeProblem>{{1, F::past_track_end}};
    QTest::newRow("several faults of one unit")
        << "[00:05.00]<00:05.00>a<00:01.00>b" << std::optional<qint64>(500)
        << std::optional<qint64>(800)
        << QList<UnitTimeProblem>{{0, F::after_next_line},
                                  {0, F::past_track_end},
                                  {1, F::before_previous},
                                  {1, F::after_next_line},
                                  {1, F::past_track_end}};
    QTest::newRow("untimed units are skipped, not zero")
        << "Hello <00:01.00>a<00:01.50>b" << none << none << QList<UnitTimeProblem>{};
}

void TestWordLine::problems() {
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, next_line);
    QFETCH(std::optional<qint64>, track);
    QFETCH(QList<UnitTimeProblem>, expected);
    const std::optional<ParsedWordLine> parsed = parse_word_line(text);
    QVERIFY(parsed);
    QCOMPARE(unit_time_problems(parsed->line, next_line, track), expected);
}

QTEST_APPLESS_MAIN(TestWordLine)
#include "test_word_line.moc"
