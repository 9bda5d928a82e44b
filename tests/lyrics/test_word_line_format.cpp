/*
 * Tests reading and writing word-timed lyric lines across tag dialects, with two or three fraction
 * digits and a '.' or ':' separator. Table cases fix what parse_word_line gives for a text and
 * which style it reports, what write_word_line writes for a line, which texts are no word line,
 * and how word_tag_style_of chooses one style for a file. A random round trip makes lines that a
 * dialect can hold, then writes, reads and writes them again, checking that both the line and the
 * text come back. The toString overloads make failed QCOMPAREs print the whole line or style.
 */
#include "lyrics/word_line_format.h"

#include <QRandomGenerator>
#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(WordLine)
Q_DECLARE_METATYPE(WordTagStyle)
Q_DECLARE_METATYPE(WordTagDialect)

namespace {

QString time_text(std::optional<qint64> ms) {
    // "-" marks an unset time in the failure output.
    return ms ? QString::number(*ms) : QStringLiteral("-");
}

} // namespace

// Failures print the whole line: which unit went wrong is the point.
char* toString(const WordLine& line) {
    // QTest frees what toString returns with delete[], hence qstrdup. Example output: tags(1000)
    // {"a " 1000..- ""}.
    QStringList parts;
    QStringList tags;
    for (const qint64 ms : line.line_tags_ms)
        tags << QString::number(ms);
    parts << "tags(" + tags.join(',') + ")";
    for (const WordUnit& u : line.units)
        parts << QString("{\"%1\" %2..%3 \"%4\"}")
                     .arg(u.text, time_text(u.start_ms), time_text(u.end_ms), u.after_end);
    return qstrdup(parts.join(' ').toUtf8().constData());
}

char* toString(const WordTagStyle& style) {
    // The dialect prints as its integer value.
    return qstrdup(QString("dialect %1, %2 digits, '%3'")
                       .arg(int(style.dialect))
                       .arg(style.fraction_digits)
                       .arg(style.separator)
                       .toUtf8()
                       .constData());
}

namespace {

WordUnit unit(const char* text, std::optional<qint64> start, std::optional<qint64> end = {},
              const char* after_end = "") {
    // The last two fields are the end and after_end, empty unless given.
    return WordUnit{QString::fromUtf8(text), start, end, QString::fromUtf8(after_end)};
}

WordLine word_line(std::vector<qint64> tags, QList<WordUnit> units) {
    return WordLine{std::move(tags), std::move(units)};
}

// By default a style has two digits and '.', the form most cases use.
WordTagStyle style(WordTagDialect dialect, int digits = 2, QChar separator = u'.') {
    return WordTagStyle{dialect, digits, separator};
}

// What a dialect can hold. A line outside these bounds is written as near as
// the dialect allows and is covered by the writing cases instead.
struct Limits {
    bool first_timed_by_line_tag; // square_inline, line_tag_first
    bool first_may_be_untimed;    // every dialect but a2, when there is no line tag
};

Limits limits_of(WordTagDialect d) {
    // Worked: square_inline gives {true, true}, compact gives {false, true}, and a2 gives {false,
    // false}.
    const bool by_tag = d == WordTagDialect::square_inline || d == WordTagDialect::line_tag_first;
    return {by_tag, d != WordTagDialect::a2};
}

// Texts that no reader could mistake for a tag or a gap: never blank and
// never starting with a space, but full of brackets, bars, spaces inside and
// characters outside the BMP. No digits, so no tag can form by chance.
QString random_text(QRandomGenerator& random) {
    static const QStringList first{"a", "Z", "é", "夜", "ゃ", "ー", "𠮷", "、", "[",
                                   "]", "<", ">", "|",  ":",  ".",  "(",  "x"};
    static const QStringList rest{"b", " ", "  ", "\t", "明", "け", "<", "[", "]", ">", "🎵", "　"};
    // One piece from first, then 0 to 3 pieces from rest. Since rest holds spaces only as later
    // pieces, spaces can sit inside or at the end of a text.
    QString text = first[random.bounded(int(first.size()))];
    for (int n = random.bounded(4); n > 0; --n)
        text += rest[random.bounded(int(rest.size()))];
    return text;
}

// Whole seconds, tenths, hundredths and (with three digits) milliseconds,
// the ends of the range, and anything in between, in no particular order:
// the writer must keep times out of order as they are.
qint64 random_time(QRandomGenerator& random, int digits) {
    // With two digits the top of the range drops by 9. Every two-digit time is cut below to a
    // multiple of 10 anyway.
    const qint64 last = digits == 3 ? LAST_WORD_TIME_MS : LAST_WORD_TIME_MS - 9;
    qint64 ms = 0;
    // Case 0 gives an end of the range, case 1 whole seconds, case 2 tenths, and cases 3 to 5 any
    // time. Half of the draws are therefore arbitrary.
    switch (random.bounded(6)) {
    case 0:
        ms = random.bounded(2) ? 0 : last;
        break;
    case 1:
        ms = random.bounded(6000) * 1000;
        break;
    case 2:
        ms = random.bounded(60000) * 100;
        break;
    default:
        ms = random.bounded(last + 1);
    }
    // With two digits a time is cut to whole hundredths, for example 1234 to 1230, so it is
    // written exactly and reads back as the same number.
    return digits == 3 ? ms : ms / 10 * 10;
}

WordLine random_line(QRandomGenerator& random, WordTagDialect dialect, int digits) {
    const Limits limits = limits_of(dialect);
    WordLine line;
    // 0 to 3 line tags, then 1 to 8 units, of which about a third get an end.
    for (int n = random.bounded(4); n > 0; --n)
        line.line_tags_ms.push_back(random_time(random, digits));
    for (int n = 1 + random.bounded(8); n > 0; --n) {
        WordUnit u;
        u.text = random_text(random);
        u.start_ms = random_time(random, digits);
        if (random.bounded(3) == 0) {
            u.end_ms = random_time(random, digits);
            // after_end is set only on units that have an end.
            static const QStringList after{"", " ", "   ", "　"};
            u.after_end = after[random.bounded(int(after.size()))];
        }
        line.units.append(u);
    }
    WordUnit& first = line.units.first();
    // The first unit is made to fit what the dialect can write. With no line tags, where the
    // dialect allows it, its start is cleared: always for the dialects timed by the line tag, a
    // quarter of the time for the others. With line tags, a dialect timed by the line tag starts
    // it at the first line tag.
    if (line.line_tags_ms.empty() && limits.first_may_be_untimed &&
        (limits.first_timed_by_line_tag || random.bounded(4) == 0))
        first.start_ms.reset();
    else if (!line.line_tags_ms.empty() && limits.first_timed_by_line_tag)
        first.start_ms = line.line_tags_ms.front();
    else if (line.line_tags_ms.empty() && dialect == WordTagDialect::square_inline)
        first.start_ms.reset();
    // One unit timed by the line tag alone is a line as before word timing.
    if (line.units.size() == 1 && !first.end_ms)
        first.end_ms = random_time(random, digits);
    return line;
}

} // namespace

class TestWordLineFormat : public QObject {
    Q_OBJECT

  private slots:
    void reading_data();
    void reading();
    void lines_without_word_tags_data();
    void lines_without_word_tags();
    void writing_data();
    void writing();
    void generated_lines_come_back_data();
    void generated_lines_come_back();
    void line_tags_only_leaves_no_word_tag();
    void file_style_data();
    void file_style();
};

void TestWordLineFormat::reading_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<WordLine>("line");
    QTest::addColumn<WordTagStyle>("found");
    // Written back in the style found, the line is the text again; not so
    // where the file used a form this program does not write (tenths).
    QTest::addColumn<bool>("comes_back");
    using D = WordTagDialect;

    QTest::newRow("a2 with closing tag")
        << "[00:12.00] <00:12.00> 夜 <00:12.40> 明 <00:12.80> け <00:13.30>"
        << word_line({12000}, {unit("夜 ", 12000), unit("明 ", 12400), unit("け ", 12800, 13300)})
        << style(D::a2) << true;
    QTest::newRow("compact without closing tag")
        << "[00:12.00]<00:12.00>Hello <00:12.50>world"
        << word_line({12000}, {unit("Hello ", 12000), unit("world", 12500)}) << style(D::compact)
        << true;
    QTest::newRow("first word without a tag is kept")
        << "[00:12.00]Hello <00:12.50>world<00:13.10>"
        << word_line({12000}, {unit("Hello ", 12000), unit("world", 12500, 13100)})
        << style(D::line_tag_first) << true;
    QTest::newRow("first word without any tag")
        << "Hello <00:12.50>world" << word_line({}, {unit("Hello ", {}), unit("world", 12500)})
        << style(D::line_tag_first) << true;
    QTest::newRow("gap keeps its spaces")
        << "[00:06.84] <00:06.84> Every <00:07.20>   <00:07.56> night"
        << word_line({6840}, {unit("Every ", 6840, 7200, "  "), unit("night", 7560)})
        << style(D::a2) << true;
    QTest::newRow("gap without spaces")
        << "<00:01.00>a<00:02.00><00:02.50>b"
        << word_line({}, {unit("a", 1000, 2000), unit("b", 2500)}) << style(D::compact) << true;
    QTest::newRow("closing tag ends the last word")
        << "[00:01.00]<00:01.00>a <00:01.50>b<00:02.00>"
        << word_line({1000}, {unit("a ", 1000), unit("b", 1500, 2000)}) << style(D::compact)
        << true;
    QTest::newRow("spaces after the closing tag")
        << "[00:01.00] <00:01.00> a <00:02.00>  "
        << word_line({1000}, {unit("a ", 1000, 2000, "  ")}) << style(D::a2) << true;
    QTest::newRow("square inline, colon")
        << "[00:01:00]夜[00:01:40]明[00:01:80]け[00:02:30]"
        << word_line({1000}, {unit("夜", 1000), unit("明", 1400), unit("け", 1800, 2300)})
        << style(D::square_inline, 2, u':') << true;
    QTest::newRow("square inline, dot")
        << "[00:01.00]夜[00:01.40]明" << word_line({1000}, {unit("夜", 1000), unit("明", 1400)})
        << style(D::square_inline) << true;
    QTest::newRow("square inline gap")
        << "[00:01:00]夜[00:01:40] [00:01:80]け"
        << word_line({1000}, {unit("夜", 1000, 1400, " "), unit("け", 1800)})
        << style(D::square_inline, 2, u':') << true;
    QTest::newRow("word tags without line tag")
        << "<00:11.22> hello <00:12.85> there"
        << word_line({}, {unit("hello ", 11220), unit("there", 12850)}) << style(D::a2) << true;
    QTest::newRow("repeated line tags are line tags")
        << "[00:21.10][00:45.10]<00:21.10>la <00:21.60>la"
        << word_line({21100, 45100}, {unit("la ", 21100), unit("la", 21600)}) << style(D::compact)
        << true;
    QTest::newRow("square inline after repeated line tags")
        << "[00:01.00][00:31.00]夜[00:01.40]明"
        << word_line({1000, 31000}, {unit("夜", 1000), unit("明", 1400)}) << style(D::square_inline)
        << true;
    QTest::newRow("spaces inside the line are kept")
        << "[00:01.00]<00:01.00>  two  spaces <00:02.00>\tx"
        << word_line({1000}, {unit("  two  spaces ", 1000), unit("\tx", 2000)}) << style(D::compact)
        << true;
    QTest::newRow("bracket right after a tag is text")
        << "[00:01.00]<00:01.00>[laughs] ha <00:02.00>ha"
        << word_line({1000}, {unit("[laughs] ha ", 1000), unit("ha", 2000)}) << style(D::compact)
        << true;
    QTest::newRow("square tag among angle tags is text")
        << "[00:01.00]<00:01.00>a[00:01.50]b <00:02.00>c"
        << word_line({1000}, {unit("a[00:01.50]b ", 1000), unit("c", 2000)}) << style(D::compact)
        << true;
    QTest::newRow("unreadable angle tag is text")
        << "[00:01.00]<00:01.00>a <1:2.3> <00:02.00>b"
        << word_line({1000}, {unit("a <1:2.3> ", 1000), unit("b", 2000)}) << style(D::compact)
        << true;
    QTest::newRow("tenths are tenths")
        << "[01:00.7]<01:00.7>a<01:01.2>b"
        << word_line({60700}, {unit("a", 60700), unit("b", 61200)}) << style(D::compact) << false;
    QTest::newRow("milliseconds are not tenths")
        << "[00:01.00]<00:01.005>a <00:01.50>b"
        << word_line({1000}, {unit("a ", 1005), unit("b", 1500)}) << style(D::compact, 3) << false;
    QTest::newRow("milliseconds throughout")
        << "[00:01.000]<00:01.005>a <00:01.500>b"
        << word_line({1000}, {unit("a ", 1005), unit("b", 1500)}) << style(D::compact, 3) << true;
    QTest::newRow("times out of order are kept as written")
        << "[00:05.00]<00:05.00>a<00:04.00>b<00:03.00>"
        << word_line({5000}, {unit("a", 5000), unit("b", 4000, 3000)}) << style(D::compact) << true;
    QTest::newRow("character outside the BMP")
        << "[00:01.00]<00:01.00>𠮷<00:01.50>野"
        << word_line({1000}, {unit("𠮷", 1000), unit("野", 1500)}) << style(D::compact) << true;
}

void TestWordLineFormat::reading() {
    QFETCH(QString, text);
    QFETCH(WordLine, line);
    QFETCH(WordTagStyle, found);
    QFETCH(bool, comes_back);
    const std::optional<ParsedWordLine> parsed = parse_word_line(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->line, line);
    QCOMPARE(parsed->style, found);
    // Rows marked false only skip this last rewrite; their reading is still checked.
    if (comes_back)
        QCOMPARE(write_word_line(parsed->line, parsed->style), text);
}

void TestWordLineFormat::lines_without_word_tags_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain timed line") << "[00:12.00]plain line";
    QTest::newRow("untimed line") << "plain";
    QTest::newRow("empty line") << "";
    QTest::newRow("repeated line tags") << "[00:12.00][00:30.00]chorus";
    QTest::newRow("angle brackets in text") << "[00:12.00]a < b > c";
    QTest::newRow("unreadable word tag") << "[00:12.00]<1:2.3>x";
    QTest::newRow("bracket text after the line tag") << "[00:12.00][instrumental]";
    // Headers hold tag-like text that must not be read as word tags.
    QTest::newRow("artist header") << "[ar:<00:01.00>x]";
    QTest::newRow("title header with square tags") << "[ti:夜[00:01.00]明]";
    QTest::newRow("offset header") << "[offset:+100]";
    QTest::newRow("unknown header") << "[length:03:20.00]";
}

void TestWordLineFormat::lines_without_word_tags() {
    QFETCH(QString, text);
    QVERIFY(!parse_word_line(text));
    // On its own, such a line gives word_tag_style_of no style either.
    QVERIFY(!word_tag_style_of({text}));
}

void TestWordLineFormat::writing_data() {
    QTest::addColumn<WordLine>("line");
    QTest::addColumn<WordTagStyle>("written_as");
    QTest::addColumn<QString>("text");
    using D = WordTagDialect;
    const WordLine hello = word_line({12000}, {unit("Hello ", 12000), unit("world", 12500, 13100)});
    const WordLine gap = word_line({6840}, {unit("Every ", 6840, 7200), unit("night", 7560)});

    QTest::newRow("a2") << hello << style(D::a2)
                        << "[00:12.00] <00:12.00> Hello <00:12.50> world<00:13.10>";
    QTest::newRow("compact") << hello << style(D::compact)
                             << "[00:12.00]<00:12.00>Hello <00:12.50>world<00:13.10>";
    QTest::newRow("line tag first")
        << hello << style(D::line_tag_first) << "[00:12.00]Hello <00:12.50>world<00:13.10>";
    // default_word_tag_style for square_inline writes ':' with two digits.
    QTest::newRow("square inline") << hello << default_word_tag_style(D::square_inline)
                                   << "[00:12:00]Hello [00:12:50]world[00:13:10]";
    // Only the first line tag and the joined text remain; the word times are gone.
    QTest::newRow("line tags only") << hello << style(D::line_tags_only) << "[00:12.00]Hello world";
    QTest::newRow("milliseconds") << hello << style(D::compact, 3)
                                  << "[00:12.000]<00:12.000>Hello <00:12.500>world<00:13.100>";
    QTest::newRow("gap in a2") << gap << style(D::a2)
                               << "[00:06.84] <00:06.84> Every <00:07.20> <00:07.56> night";
    QTest::newRow("gap in compact")
        << gap << style(D::compact) << "[00:06.84]<00:06.84>Every <00:07.20><00:07.56>night";
    QTest::newRow("repeated line tags")
        << word_line({21100, 45100}, {unit("la ", 21100), unit("la", 21600)}) << style(D::compact)
        << "[00:21.10][00:45.10]<00:21.10>la <00:21.60>la";
    QTest::newRow("stamped line without end: no closing tag")
        << word_line({}, {unit("夜", 1000), unit("明", 1400)}) << style(D::compact)
        << "<00:01.00>夜<00:01.40>明";
    QTest::newRow("first unit away from the line tag keeps its own tag")
        << word_line({1000}, {unit("a ", 1200), unit("b", 1500)}) << style(D::line_tag_first)
        << "[00:01.00]<00:01.20>a <00:01.50>b";
    // With no unit times, no word tag is written in any form.
    QTest::newRow("no unit times: the line as before")
        << word_line({1000}, {unit("a ", {}), unit("b", {})}) << style(D::a2) << "[00:01.00]a b";
    // With no line tag, the first unit's start, 1500, becomes the line tag.
    QTest::newRow("line tags only, the first unit gives the tag")
        << word_line({}, {unit("a ", 1500), unit("b", 2000)}) << style(D::line_tags_only)
        << "[00:01.50]a b";
    QTest::newRow("hundredths round half to even")
        << word_line({}, {unit("a", 1005), unit("b", 1015)}) << style(D::compact)
        << "<00:01.00>a<00:01.02>b";
    QTest::newRow("latest time does not round into a third minute digit")
        << word_line({}, {unit("a", LAST_WORD_TIME_MS)}) << style(D::compact) << "<99:59.99>a";
    QTest::newRow("latest time in milliseconds")
        << word_line({}, {unit("a", LAST_WORD_TIME_MS)}) << style(D::compact, 3) << "<99:59.999>a";
    QTest::newRow("negative time written as 0")
        << word_line({}, {unit("a", -40)}) << style(D::compact) << "<00:00.00>a";
}

void TestWordLineFormat::writing() {
    QFETCH(WordLine, line);
    QFETCH(WordTagStyle, written_as);
    QFETCH(QString, text);
    QCOMPARE(write_word_line(line, written_as), text);
}

void TestWordLineFormat::generated_lines_come_back_data() {
    QTest::addColumn<WordTagStyle>("written_as");
    using D = WordTagDialect;
    // 4 dialects, 2 digit counts and 2 separators give 16 rows. line_tags_only drops word times,
    // so it is tested on its own further down.
    for (const D d : {D::a2, D::compact, D::line_tag_first, D::square_inline}) {
        for (const int digits : {2, 3}) {
            for (const QChar separator : {QChar(u'.'), QChar(u':')}) {
                QTest::addRow("dialect %d, %d digits, '%c'", int(d), digits,
                              char(separator.unicode()))
                    << style(d, digits, separator);
            }
        }
    }
}

// Written and read again, a line is the same line, and written again in the
// style it was read in, the same text: a file comes back as it went.
void TestWordLineFormat::generated_lines_come_back() {
    QFETCH(WordTagStyle, written_as);
    // The seed depends on the dialect and the digit count but not on the separator, so both
    // separators of a pair get the same lines.
    QRandomGenerator random(20261207u + uint(written_as.dialect) * 10 +
                            uint(written_as.fraction_digits));
    for (int i = 0; i < 3000; ++i) {
        const WordLine line = random_line(random, written_as.dialect, written_as.fraction_digits);
        const QString text = write_word_line(line, written_as);
        const std::optional<ParsedWordLine> parsed = parse_word_line(text);
        QVERIFY2(parsed, qPrintable(text));
        QVERIFY2(parsed->line == line, qPrintable(text));
        // The dialect is not compared. Only digits and separator must match, and the rewrite in
        // the found style must equal the text.
        QCOMPARE(parsed->style.fraction_digits, written_as.fraction_digits);
        QCOMPARE(parsed->style.separator, written_as.separator);
        QCOMPARE(write_word_line(parsed->line, parsed->style), text);
    }
}

void TestWordLineFormat::line_tags_only_leaves_no_word_tag() {
    QRandomGenerator random(7u);
    for (int i = 0; i < 1000; ++i) {
        // Lines are made for compact with two digits and then written with line tags only.
        const WordLine line = random_line(random, WordTagDialect::compact, 2);
        const QString text = write_word_line(line, style(WordTagDialect::line_tags_only));
        QVERIFY2(!parse_word_line(text), qPrintable(text));
        // The written text must end with the units' joined text, so no word is lost along with the
        // tags.
        QVERIFY2(text.endsWith(line_text(line)), qPrintable(text));
    }
}

void TestWordLineFormat::file_style_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<std::optional<WordTagStyle>>("found");
    using D = WordTagDialect;
    // With no word tags there is no style, even when a line tag has three digits.
    QTest::newRow("no word tags") << QStringList{"[ar:someone]", "[00:01.00]a", "[00:02.000]b", ""}
                                  << std::optional<WordTagStyle>();
    // Two compact lines outnumber one line_tag_first line; the plain line counts for neither.
    QTest::newRow("most lines win")
        << QStringList{"[00:01.00]a<00:01.50>b", "[00:02.00]<00:02.00>c <00:02.50>d",
                       "[00:03.00]<00:03.00>e <00:03.50>f", "[00:04.00]plain"}
        << std::optional(style(D::compact));
    // One line each: the dialect of the earlier line is taken.
    QTest::newRow("a tie goes to the earlier")
        << QStringList{"[00:01.00]a<00:01.50>b", "[00:02.00]<00:02.00>c <00:02.50>d"}
        << std::optional(style(D::line_tag_first));
    QTest::newRow("milliseconds in any line")
        << QStringList{"[00:01.00]<00:01.00>a", "[00:02.00]<00:02.005>b"}
        << std::optional(style(D::compact, 3));
    QTest::newRow("separator of the dialect found")
        << QStringList{"[00:01:00]夜[00:01:40]明", "[00:02:00]夜[00:02:40]明",
                       "[00:03.00]<00:03.00>x"}
        << std::optional(style(D::square_inline, 2, u':'));
}

void TestWordLineFormat::file_style() {
    QFETCH(QStringList, lines);
    QFETCH(std::optional<WordTagStyle>, found);
    QCOMPARE(word_tag_style_of(lines), found);
}

QTEST_APPLESS_MAIN(TestWordLineFormat)
#include "test_word_line_format.moc"
