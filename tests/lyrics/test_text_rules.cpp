/*
 * Tests the shared text rules: the exact set of code points `is_lyric_whitespace` accepts,
 * `trim_leading_whitespace` and `is_blank` on edge strings, and how `split_lines` treats CR, LF,
 * CR LF and the other Unicode line breaks.
 */
#include "lyrics/text_rules.h"

#include <QTest>

class TestTextRules : public QObject {
    Q_OBJECT

  private slots:
    void whitespace_set();
    void trimming_and_blankness_data();
    void trimming_and_blankness();
    void split_lines_cases_data();
    void split_lines_cases();
};

void TestTextRules::whitespace_set() {
    QList<char32_t> expected;
    // Expected set: tab through CR, the four separators 0x1C–0x1F and space, NEL, no-break space,
    // Ogham space mark, the U+2000–U+200A spaces, line and paragraph separators, narrow no-break
    // space, medium mathematical space and ideographic space.
    for (char32_t c = 0x09; c <= 0x0D; ++c)
        expected << c;
    for (char32_t c = 0x1C; c <= 0x20; ++c)
        expected << c;
    expected << 0x85 << 0xA0 << 0x1680;
    for (char32_t c = 0x2000; c <= 0x200A; ++c)
        expected << c;
    expected << 0x2028 << 0x2029 << 0x202F << 0x205F << 0x3000;

    QList<char32_t> found;
    // Every code point up to U+10FFFF is tried, so the set must be exactly this list with nothing
    // extra.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (is_lyric_whitespace(c))
            found << c;
    }
    QCOMPARE(found, expected);
}

void TestTextRules::trimming_and_blankness_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << QString() << QString() << true;
    // A string counts as blank when it holds only set members, and U+001F is one of them.
    QTest::newRow("mixed whitespace only")
        << QStringLiteral(u"\t \u3000\u00A0\u2028\u001F") << QString() << true;
    // Only leading whitespace goes; the trailing space and ideographic space stay.
    QTest::newRow("trailing whitespace stays")
        << QStringLiteral(u" \u3000歌詞 \u3000") << QStringLiteral(u"歌詞 \u3000") << false;
    // U+200B is not in the set, so trimming stops at it.
    QTest::newRow("zero-width space is text")
        << QStringLiteral(u" \u200B x") << QStringLiteral(u"\u200B x") << false;
    QTest::newRow("byte-order mark is text")
        << QStringLiteral(u"\uFEFF[ti:x]") << QStringLiteral(u"\uFEFF[ti:x]") << false;
    // Trimming works by code point, so the surrogate pair after the space stays whole.
    QTest::newRow("character outside the BMP kept whole")
        << QStringLiteral(u" \U0001F3B5a") << QStringLiteral(u"\U0001F3B5a") << false;
}

void TestTextRules::trimming_and_blankness() {
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QFETCH(bool, blank);
    QCOMPARE(trim_leading_whitespace(text), trimmed);
    QCOMPARE(is_blank(text), blank);
}

void TestTextRules::split_lines_cases_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty text has no lines") << QString() << QStringList();
    QTest::newRow("no break") << QStringLiteral("a") << QStringList{"a"};
    // A final break ends the last line and does not start an empty one.
    QTest::newRow("final LF makes no empty line")
        << QStringLiteral("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb\r\n") << QStringList{"a", "b"};
    // Only CR followed by LF pairs up; LF then CR is two breaks, with an empty line between them.
    QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("empty lines between breaks stay")
        << QStringLiteral("a\n\n\r\n\rb") << QStringList{"a", "", "", "", "b"};
    // One break still yields the single empty line it ends.
    QTest::newRow("lone break") << QStringLiteral("\n") << QStringList{""};
    QTest::newRow("two breaks") << QStringLiteral("\n\n") << QStringList{"", ""};
    QTest::newRow("final CR") << QStringLiteral("a\r") << QStringList{"a"};
    QTest::newRow("every other break")
        << QStringLiteral(u"1\u000B2\u000C3\u001C4\u001D5\u001E6\u00857\u20288\u20299")
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    QTest::newRow("unit separator and tab are no breaks")
        << QStringLiteral(u"a\u001Fb\tc") << QStringList{QStringLiteral(u"a\u001Fb\tc")};
    QTest::newRow("surrogate pairs stay whole")
        << QStringLiteral(u"\U0001F3B5\n\U0001F3B6")
        << QStringList{QStringLiteral(u"\U0001F3B5"), QStringLiteral(u"\U0001F3B6")};
}

void TestTextRules::split_lines_cases() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(split_lines(text), lines);
}

QTEST_APPLESS_MAIN(TestTextRules)
#include "test_text_rules.moc"
