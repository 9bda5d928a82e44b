/*
 * Tests that ruby readings on kanji survive a write and a read of a lyric file. Writing puts each
 * line's base units in the body as compact word tags and appends the `@Ruby` lines for all lines
 * after the body. Reading sends every line that parses as a ruby tag to the tag list and every
 * other line through `units_for_timing`, then applies all tags to the body at once. The round-trip
 * rows compare whole `WordLine` lists, and a data-driven test checks how single `@Ruby` lines are
 * parsed, including their optional time fields.
 */
#include "lyrics/ruby_tags.h"

#include "lyrics/word_line_format.h"
#include "lyrics/word_timing.h"

#include <QTest>

namespace {

// Builds one `WordUnit`. `continues` defaults to false, so only callers that pass true mark a unit
// as adding more reading to the base before it.
WordUnit unit(const QString& text, const QString& ruby, std::optional<qint64> start,
              bool continues = false) {
    WordUnit u;
    u.text = text;
    u.ruby = ruby;
    u.start_ms = start;
    u.continues_base = continues;
    return u;
}

// 東京の今日 sung mora by mora from `at`, every mora 200 ms apart.
WordLine tokyo_today(qint64 at, qint64 step = 200) {
    // With at = 12000 and step = 200 the unit starts run 12000, 12200, … 13200, and the line's end
    // is 13400.
    WordLine line;
    line.line_tags_ms = {at};
    line.units = {unit("東", "と", at),
                  unit("", "う", at + step, true),
                  unit("京", "きょ", at + 2 * step),
                  unit("", "う", at + 3 * step, true),
                  unit("の", "", at + 4 * step),
                  unit("今日", "きょ", at + 5 * step),
                  unit("、", "う", at + 6 * step, true)};
    // Only the last unit gets an end time; 12000 + 7 × 200 = 13400 becomes the closing
    // `<00:13.40>` of the written body.
    line.units.last().end_ms = at + 7 * step;
    return line;
}

// The file as written: the body in compact word tags, then the ruby lines.
QStringList written_file(const QList<WordLine>& lines) {
    QStringList file;
    // Body lines keep the input order; the ruby lines for all of them come after, once.
    for (const WordLine& line : lines)
        file << write_word_line(base_units(line), default_word_tag_style(WordTagDialect::compact));
    return file + ruby_tag_lines(lines);
}

QList<WordLine> read_file(const QStringList& file) {
    QList<WordLine> body;
    QList<RubyTag> tags;
    for (const QString& line : file) {
        // A line is tried as a ruby tag first, and any line that does not parse as one is read as
        // lyric body.
        if (const auto tag = parse_ruby_tag_line(line))
            tags << *tag;
        else
            body << units_for_timing(line);
    }
    // Tags are applied only after every line is read, because the ruby lines follow the body.
    return apply_ruby_tags(body, tags);
}

} // namespace

class TestRubyTags : public QObject {
    Q_OBJECT

  private slots:
    void inner_times_count_from_the_base();
    void round_trip_data();
    void round_trip();
    void tag_lines_data();
    void tag_lines();
};

void TestRubyTags::inner_times_count_from_the_base() {
    // Continuing units fold into their base, so 京 shows at 12000 + 2 × 200 = 12.40 and `今日、` at
    // 13.00. Each reading's inner time is relative to its base: う starts 200 ms after と, written
    // `[00:00:20]`.
    const QStringList file = written_file({tokyo_today(12000)});
    // A reader without ruby sees each kanji timed at its first mora.
    QCOMPARE(file.value(0),
             "[00:12.00]<00:12.00>東<00:12.40>京<00:12.80>の<00:13.00>今日、<00:13.40>");
    QCOMPARE(file.mid(1), (QStringList{"@Ruby1=東,と[00:00:20]う", "@Ruby2=京,きょ[00:00:20]う",
                                       "@Ruby3=今日,きょ[00:00:20]う"}));
}

void TestRubyTags::round_trip_data() {
    QTest::addColumn<QList<WordLine>>("lines");
    QTest::newRow("one line") << QList<WordLine>{tokyo_today(12000)};
    // Inner times are relative, so two lines with the same steps at 12000 and 30000 share one tag
    // per base.
    QTest::newRow("same timing twice: one tag each")
        << QList<WordLine>{tokyo_today(12000), tokyo_today(30000)};
    // A 300 ms step in the middle line makes its inner times differ from the other two lines.
    QTest::newRow("timing differs: time ranges")
        << QList<WordLine>{tokyo_today(12000), tokyo_today(30000, 300), tokyo_today(50000)};
    // Clearing every unit time and the line tag checks that readings round-trip with no times at
    // all.
    WordLine untimed = tokyo_today(0);
    for (WordUnit& u : untimed.units) {
        u.start_ms.reset();
        u.end_ms.reset();
    }
    untimed.line_tags_ms.clear();
    QTest::newRow("a line not timed yet") << QList<WordLine>{untimed};
    // 今日 is read こ-ん-に-ち over 61000 to 61300 and ends at 61400, so the same base has another
    // reading in this line than in its neighbours.
    WordLine two_readings = tokyo_today(60000);
    two_readings.units[5] = unit("今日", "こ", 61000);
    two_readings.units[6] = unit("", "ん", 61100, true);
    two_readings.units.insert(7, unit("", "に", 61200, true));
    two_readings.units.insert(8, unit("、", "ち", 61300, true));
    two_readings.units.last().end_ms = 61400;
    QTest::newRow("one base read two ways")
        << QList<WordLine>{tokyo_today(12000), two_readings, tokyo_today(90000)};
}

void TestRubyTags::round_trip() {
    QFETCH(QList<WordLine>, lines);
    const QStringList file = written_file(lines);
    // Comparing the whole lists checks that text, readings, times and continuation flags all come
    // back unchanged.
    QCOMPARE(read_file(file), lines);
}

void TestRubyTags::tag_lines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    // -1 marks an absent time, matching the `value_or(-1)` in `tag_lines`.
    QTest::newRow("plain") << "@Ruby1=為替,かわせ" << true << "為替"
                           << "かわせ" << -1LL << -1LL;
    // An empty third field gives no start time; `[01:00:00]` gives an end of 60000 ms.
    QTest::newRow("end only") << "@Ruby1=為替,かわせ,,[01:00:00]" << true << "為替"
                              << "かわせ" << -1LL << 60000LL;
    // The prefix is matched without regard to case and any index is taken; `[00:38:45]` reads as
    // 38 s + 45 hundredths = 38450 ms.
    QTest::newRow("both, lower case") << "@ruby12=時,とき,[00:38:45],[01:04:49]" << true << "時"
                                      << "とき" << 38450LL << 64490LL;
    // The reading keeps its inner time tags as raw text.
    QTest::newRow("reading with inner tags")
        << "@Ruby1=浜,は[00:00:94]ま,,[00:20:44]" << true << "浜"
        << "は[00:00:94]ま" << -1LL << 20440LL;
    // A tag with an empty base is rejected, and so is any `@` line other than a ruby line.
    QTest::newRow("no base") << "@Ruby1=,かわせ" << false << ""
                             << "" << -1LL << -1LL;
    QTest::newRow("another @ line") << "@Emoji=★,star.png" << false << ""
                                    << "" << -1LL << -1LL;
}

void TestRubyTags::tag_lines() {
    QFETCH(QString, line);
    QFETCH(bool, valid);
    const std::optional<RubyTag> tag = parse_ruby_tag_line(line);
    QCOMPARE(tag.has_value(), valid);
    // Invalid rows stop here, since their remaining columns carry no meaning.
    if (!valid)
        return;
    QFETCH(QString, base);
    QFETCH(QString, reading);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QCOMPARE(tag->base, base);
    QCOMPARE(tag->reading, reading);
    QCOMPARE(tag->from_ms.value_or(-1), from);
    QCOMPARE(tag->to_ms.value_or(-1), to);
}

QTEST_GUILESS_MAIN(TestRubyTags)
#include "test_ruby_tags.moc"
