/*
 * Tests three ways of moving the time tags in a lyric line. `nudge_first_tag` moves only the
 * leftmost readable tag. It returns the new text, the new time in ms and whether the time was
 * clamped at 0 or at 99:59.99, or no value when the line has no readable tag. `shift_tags` moves
 * every tag in a line, each clamped on its own. `shift_tags_from` applies that shift to the rows
 * from a given index to the end. Each tag keeps its written form: fraction width, separator and
 * minute width. The fraction widens only when the new time needs finer digits.
 */
#include "lyrics/tag_shift.h"

#include <QTest>

#include <optional>

class TestTagShift : public QObject {
    Q_OBJECT

  private slots:
    void nudge_data();
    void nudge();
    void shift_data();
    void shift();
    void shift_from_a_row();
};

// Registers `std::optional<QString>` so it can be used as a QTest data column.
Q_DECLARE_METATYPE(std::optional<QString>)

void TestTagShift::nudge_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("delta");
    QTest::addColumn<std::optional<QString>>("expected"); // no value: no tag to move
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("clamped");
    const std::optional<QString> none;
    // Wraps a UTF-8 literal as an engaged optional; `none` stands for the rows where no tag is
    // found.
    const auto is = [](const char* text) { return std::optional(QString::fromUtf8(text)); };

    // `[01:23.45]` is 83450 ms, and +10 gives 83460, written `[01:23.46]`.
    QTest::newRow("later by 10") << "[01:23.45]歌詞" << 10LL << is("[01:23.46]歌詞") << 83460LL
                                 << false;
    QTest::newRow("earlier by 10")
        << "[01:23.45]歌詞" << -10LL << is("[01:23.44]歌詞") << 83440LL << false;
    QTest::newRow("later by 100") << "[01:23.45]歌詞" << 100LL << is("[01:23.55]歌詞") << 83550LL
                                  << false;
    QTest::newRow("carries into the minute")
        << "[00:59.99]a" << 10LL << is("[01:00.00]a") << 60000LL << false;
    QTest::newRow("borrows from the minute")
        << "[01:00.00]a" << -10LL << is("[00:59.99]a") << 59990LL << false;
    // 50 − 100 would be −50, so the time stops at 0 and the row reports clamped.
    QTest::newRow("stops at 0") << "[00:00.05]a" << -100LL << is("[00:00.00]a") << 0LL << true;
    // The text does not change, but the requested move was still cut short, so clamped is true.
    QTest::newRow("already at 0") << "[00:00.00]a" << -10LL << is("[00:00.00]a") << 0LL << true;
    QTest::newRow("0 moves later") << "[00:00.00]a" << 10LL << is("[00:00.01]a") << 10LL << false;
    // 5999950 + 100 = 6000050 passes 5999990, the largest time with two minute digits, so the time
    // clamps there.
    QTest::newRow("stops at the last readable time")
        << "[99:59.95]a" << 100LL << is("[99:59.99]a") << 5999990LL << true;
    // 83400 + 100 = 83500 can still be written in tenths; +10 gives 83410, which needs hundredths.
    QTest::newRow("tenths by 100 stay tenths")
        << "[01:23.4]x" << 100LL << is("[01:23.5]x") << 83500LL << false;
    QTest::newRow("tenths by 10 widen to hundredths")
        << "[01:23.4]x" << 10LL << is("[01:23.41]x") << 83410LL << false;
    QTest::newRow("tenths earlier by 10")
        << "[01:23.4]x" << -10LL << is("[01:23.39]x") << 83390LL << false;
    // 100 − 200 clamps to 0, which tenths can still show as `.0`.
    QTest::newRow("tenths to 0 stay tenths")
        << "[00:00.1]x" << -200LL << is("[00:00.0]x") << 0LL << true;
    QTest::newRow("milliseconds stay milliseconds")
        << "[01:23.456]x" << 10LL << is("[01:23.466]x") << 83466LL << false;
    QTest::newRow("milliseconds earlier by 100")
        << "[01:23.456]x" << -100LL << is("[01:23.356]x") << 83356LL << false;
    QTest::newRow("milliseconds to 0")
        << "[00:00.004]x" << -10LL << is("[00:00.000]x") << 0LL << true;
    QTest::newRow("colon before the fraction stays")
        << "[01:23:45]x" << 10LL << is("[01:23:46]x") << 83460LL << false;
    QTest::newRow("one minute digit stays one")
        << "[1:23.45]x" << 10LL << is("[1:23.46]x") << 83460LL << false;
    // 599990 + 10 = 600000 needs two minute digits, so the minute field grows.
    QTest::newRow("one minute digit grows at ten minutes")
        << "[9:59.99]x" << 10LL << is("[10:00.00]x") << 600000LL << false;
    QTest::newRow("only the first of two tags")
        << "[00:10.00][00:20.00]x" << 10LL << is("[00:10.01][00:20.00]x") << 10010LL << false;
    QTest::newRow("tag after text")
        << "intro [00:10.00] x" << -100LL << is("intro [00:09.90] x") << 9900LL << false;
    // Full-width digits are read, but the tag is written back with ASCII digits.
    QTest::newRow("full-width digits are read")
        << "[０１:２３.４５]x" << 10LL << is("[01:23.46]x") << 83460LL << false;
    // A lone surrogate before the tag is carried through unchanged.
    QTest::newRow("lone surrogate before the tag")
        << QString(QChar(0xD800)) + "[00:01.00]x" << 10LL
        << std::optional(QString(QChar(0xD800)) + "[00:01.01]x") << 1010LL << false;
    QTest::newRow("no tag") << "歌詞だけ" << 10LL << none << 0LL << false;
    QTest::newRow("empty line") << "" << 10LL << none << 0LL << false;
    // A one-digit seconds field is no readable tag, so nothing is moved.
    QTest::newRow("unreadable tag") << "[1:2.3]x" << 10LL << none << 0LL << false;
}

void TestTagShift::nudge() {
    QFETCH(QString, line);
    QFETCH(qint64, delta);
    QFETCH(std::optional<QString>, expected);
    QFETCH(qint64, ms);
    QFETCH(bool, clamped);
    const std::optional<NudgedLine> nudged = nudge_first_tag(line, delta);
    QCOMPARE(nudged.has_value(), expected.has_value());
    // With no tag there is no text, time or clamp flag to check.
    if (!nudged)
        return;
    QCOMPARE(nudged->text, *expected);
    QCOMPARE(nudged->ms, ms);
    QCOMPARE(nudged->clamped, clamped);
}

void TestTagShift::shift_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("delta");
    QTest::addColumn<QString>("expected");

    QTest::newRow("every tag of a repeated line")
        << "[00:10.00][01:20.00]サビ" << 1500LL << "[00:11.50][01:21.50]サビ";
    // 500 − 1000 clamps to 0 while 3000 − 1000 = 2000, so one tag's clamp does not hold back the
    // others.
    QTest::newRow("each tag stops at 0 on its own")
        << "[00:00.50][00:03.00]x" << -1000LL << "[00:00.00][00:02.00]x";
    // `[1:03:00]` is 63000 ms, and +500 = 63500 is written `[1:03:50]` with its colon and single
    // minute digit kept.
    QTest::newRow("forms kept per tag")
        << "[00:01.5][00:02.250][1:03:00]x" << 500LL << "[00:02.0][00:02.750][1:03:50]x";
    // 1015 ms is 101.5 hundredths, which rounds to the even 102, written `.02`.
    QTest::newRow("typed amount rounds half to even") << "[00:01.00]x" << 15LL << "[00:01.02]x";
    QTest::newRow("typed amount on milliseconds is exact")
        << "[00:01.000]x" << 15LL << "[00:01.015]x";
    QTest::newRow("no tags") << "ただの行" << 1000LL << "ただの行";
    // 30000 − 30001 clamps to 0.
    QTest::newRow("gap line") << "[00:30.00]" << -30001LL << "[00:00.00]";
    QTest::newRow("zero amount") << "[00:01.5]x" << 0LL << "[00:01.5]x";
}

void TestTagShift::shift() {
    QFETCH(QString, line);
    QFETCH(qint64, delta);
    QFETCH(QString, expected);
    QCOMPARE(shift_tags(line, delta), expected);
}

void TestTagShift::shift_from_a_row() {
    const QStringList lines{"[00:01.00]a", "[00:02.00]b", "c", "[00:04.00]d"};
    // From row 1: 2000 − 2500 clamps to 0, the untagged "c" passes through, and 4000 − 2500 =
    // 1500. Row 0 is not in the result.
    QCOMPARE(shift_tags_from(lines, 1, -2500), (QStringList{"[00:00.00]b", "c", "[00:01.50]d"}));
    QCOMPARE(shift_tags_from(lines, 3, 100), QStringList{"[00:04.10]d"});
    // A start index past the end or below zero gives an empty list.
    QCOMPARE(shift_tags_from(lines, 4, 100), QStringList());
    QCOMPARE(shift_tags_from(lines, -1, 100), QStringList());
    // Untouched lines are the document's own text, not copies of it.
    QVERIFY(shift_tags_from(lines, 2, 100).first().isSharedWith(lines[2]));
}

QTEST_GUILESS_MAIN(TestTagShift)
#include "test_tag_shift.moc"
