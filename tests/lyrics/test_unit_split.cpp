/*
 * Tests how lyric text is cut into word units, and the bar-marked edit text that stands for units.
 * Table cases fix split_into_units for Latin words, which keep the spaces after them, and for
 * Japanese, which is cut per character, with small kana, long marks and closing punctuation joined
 * to the character before. A random test checks that no character is lost and no unit is empty.
 * Other table cases fix how units_from_marked_text reads bars, and a random test checks that
 * marked_text_from_units followed by units_from_marked_text gives the units back.
 */
#include "lyrics/unit_split.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Only unit texts are compared here; split checks the times on their own.
QStringList texts_of(const QList<WordUnit>& units) {
    QStringList texts;
    for (const WordUnit& u : units)
        texts << u.text;
    return texts;
}

} // namespace

class TestUnitSplit : public QObject {
    Q_OBJECT

  private slots:
    void split_data();
    void split();
    void split_keeps_every_character();
    void from_marks_data();
    void from_marks();
    void marks_come_back();
};

void TestUnitSplit::split_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("units");
    QTest::newRow("words take the space after them")
        << "Every night in my dreams" << QStringList{"Every ", "night ", "in ", "my ", "dreams"};
    QTest::newRow("runs of spaces stay with the word")
        << "a  b\t c " << QStringList{"a  ", "b\t ", "c "};
    QTest::newRow("spaces at the start go with the first word")
        << "  hello world" << QStringList{"  hello ", "world"};
    QTest::newRow("punctuation inside a word")
        << "don't (stop), now!" << QStringList{"don't ", "(stop), ", "now!"};
    QTest::newRow("opening bracket after a space goes forward")
        << "say (hello)" << QStringList{"say ", "(hello)"};
    // Each kanji and kana is its own unit unless a joining rule below applies.
    QTest::newRow("Japanese by character")
        << "夜明けの空" << QStringList{"夜", "明", "け", "の", "空"};
    QTest::newRow("small kana join the character before")
        << "きょうしゃしん" << QStringList{"きょ", "う", "しゃ", "し", "ん"};
    QTest::newRow("small katakana and the long mark")
        << "ジャンプ・フィーバー" << QStringList{"ジャ", "ン", "プ・", "フィー", "バー"};
    QTest::newRow("small tsu joins the character before") << "まって" << QStringList{"まっ", "て"};
    QTest::newRow("wave dash stretches the note") << "あ～い〜" << QStringList{"あ～", "い〜"};
    QTest::newRow("ヶ is a mora of its own") << "一ヶ月" << QStringList{"一", "ヶ", "月"};
    QTest::newRow("closing punctuation joins the character before")
        << "夜、明けた。" << QStringList{"夜、", "明", "け", "た。"};
    QTest::newRow("quotes and brackets")
        << "「夜」『朝』（昼）" << QStringList{"「夜」", "『朝』", "（昼）"};
    QTest::newRow("exclamation and question") << "え！？" << QStringList{"え！？"};
    QTest::newRow("Japanese opening bracket breaks a Latin word")
        << "Sky「夜」" << QStringList{"Sky", "「夜」"};
    QTest::newRow("Latin inside Japanese")
        << "夜明けのSky line" << QStringList{"夜", "明", "け", "の", "Sky ", "line"};
    // A run of digits stays one unit, and the kanji after it is a unit of its own.
    QTest::newRow("digits are a word") << "2024年" << QStringList{"2024", "年"};
    QTest::newRow("ideographic space goes with the character before")
        << "夜　明" << QStringList{"夜　", "明"};
    // 𠮷 is a surrogate pair in QString's UTF-16, so cutting by code unit would break it in two.
    QTest::newRow("outside the BMP") << "𠮷野家" << QStringList{"𠮷", "野", "家"};
    // U+3099 is the combining voiced sound mark, so か with it is one character and must not be cut
    // apart.
    QTest::newRow("decomposed voiced kana is one character")
        << QString::fromUtf8("か\u3099き") << QStringList{QString::fromUtf8("か\u3099"), "き"};
    QTest::newRow("small kana at the start") << "ゃあ" << QStringList{"ゃ", "あ"};
    QTest::newRow("closing punctuation at the start goes forward") << "」あ" << QStringList{"」あ"};
    QTest::newRow("opening bracket at the end stays") << "あ「" << QStringList{"あ「"};
    QTest::newRow("only spaces") << "   " << QStringList{"   "};
    // Empty text gives no units at all, not one empty unit.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestUnitSplit::split() {
    QFETCH(QString, text);
    QFETCH(QStringList, units);
    const QList<WordUnit> split = split_into_units(text);
    QCOMPARE(texts_of(split), units);
    // A fresh split carries no times: start_ms and end_ms are both unset.
    for (const WordUnit& u : split)
        QVERIFY(!u.start_ms && !u.end_ms);
}

void TestUnitSplit::split_keeps_every_character() {
    // The pieces mix Latin letters, spaces, a tab, kana, punctuation, brackets, a character
    // outside the BMP and a lone combining mark. Random strings of them reach cases such as a mark
    // with no base character.
    static const QStringList pieces{"a",  "Z",  " ",  "  ",     "\t", "夜", "ゃ",
                                    "ー", "っ", "、", "。",     "「", "」", "(",
                                    ")",  "'",  "𠮷", "\u3099", "　", "!",  "9"};
    // With a fixed seed every run tests the same 5000 strings. bounded(12) gives 0 to 11 pieces,
    // so empty text is among them.
    QRandomGenerator random(42u);
    for (int i = 0; i < 5000; ++i) {
        QString text;
        for (int n = random.bounded(12); n > 0; --n)
            text += pieces[random.bounded(int(pieces.size()))];
        const QList<WordUnit> units = split_into_units(text);
        // Joined back together, the units must be the input exactly.
        QCOMPARE(texts_of(units).join(QString()), text);
        for (const WordUnit& u : units)
            QVERIFY2(!u.text.isEmpty(), qPrintable(text));
    }
}

void TestUnitSplit::from_marks_data() {
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QStringList>("units");
    QTest::newRow("a bar cuts") << "夜|明け" << QStringList{"夜", "明け"};
    QTest::newRow("no bar, one unit") << "夜明け" << QStringList{"夜明け"};
    // Bars are read in pairs: "||" is a literal bar, and a bar left over is a cut. So "a|||b"
    // gives "a|", then a cut, then "b".
    QTest::newRow("two bars are a bar") << "a||b" << QStringList{"a|b"};
    QTest::newRow("three bars: a bar, then a cut") << "a|||b" << QStringList{"a|", "b"};
    QTest::newRow("four bars are two") << "a||||b" << QStringList{"a||b"};
    QTest::newRow("bar at the ends cuts nothing") << "|ab|" << QStringList{"ab"};
    // Only a space stands between the two cuts, so that space joins "a" and no blank unit is made.
    QTest::newRow("two cuts in a row leave no empty unit") << "a| |b" << QStringList{"a ", "b"};
    QTest::newRow("spaces between cuts join the unit before")
        << "Every |  |night" << QStringList{"Every   ", "night"};
    QTest::newRow("spaces before the first cut join the first unit")
        << "  |夜|明" << QStringList{"  夜", "明"};
    QTest::newRow("only a literal bar") << "||" << QStringList{"|"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestUnitSplit::from_marks() {
    QFETCH(QString, marked);
    QFETCH(QStringList, units);
    QCOMPARE(texts_of(units_from_marked_text(marked)), units);
}

// The edit text made from units reads back as the same units, for the
// units the split gives and the bars a user may type.
void TestUnitSplit::marks_come_back() {
    // "|" and "||" put literal bars into the text, and these must come back escaped from the
    // marked text.
    static const QStringList pieces{"a", " ", "夜", "ゃ", "、", "「", "|", "||", "𠮷", "x"};
    QRandomGenerator random(1207u);
    for (int i = 0; i < 5000; ++i) {
        QString text;
        for (int n = 1 + random.bounded(10); n > 0; --n)
            text += pieces[random.bounded(int(pieces.size()))];
        // A unit starting with a bar is the one shape the marks cannot say:
        // such bars go to the unit before, as they would come back.
        QList<WordUnit> units;
        // The first unit is kept as it is, even when it starts with a bar or is blank. A later
        // unit that is only spaces once its leading bars are gone is added to the unit before,
        // because the marks never read back a blank unit after a cut.
        for (WordUnit u : split_into_units(text)) {
            while (!units.isEmpty() && u.text.startsWith(u'|')) {
                units.last().text += u'|';
                u.text.remove(0, 1);
            }
            if (!units.isEmpty() && u.text.trimmed().isEmpty())
                units.last().text += u.text;
            else
                units.append(u);
        }
        const QString marked = marked_text_from_units(units);
        QVERIFY2(texts_of(units_from_marked_text(marked)) == texts_of(units), qPrintable(marked));
    }
    // Worked case: the split gives "a|b " and "c". The literal bar is doubled and one bar marks
    // the cut, giving "a||b |c".
    QCOMPARE(marked_text_from_units(split_into_units("a|b c")), "a||b |c");
}

QTEST_APPLESS_MAIN(TestUnitSplit)
#include "test_unit_split.moc"
