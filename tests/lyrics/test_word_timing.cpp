// A line as it is timed unit by unit: the units Enter stamps in turn.

#include "lyrics/word_line_format.h"
#include "lyrics/word_timing.h"

#include <QTest>

namespace {

// "夜@12000|明|け": the units' texts with their starts, for a compact table.
QString shown(const WordLine& line) {
    QStringList units;
    for (const WordUnit& unit : line.units)
        units << unit.text + (unit.start_ms ? "@" + QString::number(*unit.start_ms) : QString()) +
                     (unit.end_ms ? "~" + QString::number(*unit.end_ms) : QString());
    return units.join(u'|');
}

} // namespace

class TestWordTiming : public QObject {
    Q_OBJECT

  private slots:
    void units_for_timing_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("units");
        QTest::addColumn<qsizetype>("next");
        QTest::newRow("plain Japanese, untimed") << "夜明け"
                                                 << "夜|明|け" << qsizetype(0);
        QTest::newRow("plain line under its tag") << "[00:12.00]Hello world"
                                                  << "Hello |world" << qsizetype(0);
        // Written after the first stamp, the rest is part of the first unit.
        QTest::newRow("half timed: the rest split again") << "[00:12.00]<00:12.00>夜<00:12.40>明け"
                                                          << "夜@12000|明@12400|け" << qsizetype(2);
        QTest::newRow("all timed, closing tag")
            << "[00:12.00]<00:12.00>夜<00:12.40>明<00:12.80>"
               "け<00:13.30>"
            << "夜@12000|明@12400|け@12800~13300" << qsizetype(3);
        QTest::newRow("small kana stay with their character") << "[00:01.00]<00:01.00>きょう"
                                                              << "きょ@1000|う" << qsizetype(1);
        QTest::newRow("empty line") << "[00:05.00]"
                                    << "" << qsizetype(0);
    }
    void units_for_timing() {
        QFETCH(QString, line);
        QFETCH(QString, units);
        QFETCH(qsizetype, next);
        const WordLine timed = ::units_for_timing(line);
        QCOMPARE(shown(timed), units);
        QCOMPARE(next_unit_to_stamp(timed), next);
    }

    // Stamping unit after unit and writing the line each time, as the lyric
    // session does, keeps every unit apart and ends with the whole line timed.
    void stamping_in_turn_keeps_the_units() {
        QString line = "[00:10.00]夜明けの街";
        const WordTagStyle style = default_word_tag_style(WordTagDialect::compact);
        for (qint64 ms = 12000;; ms += 400) {
            WordLine timed = ::units_for_timing(line);
            const qsizetype next = next_unit_to_stamp(timed);
            if (next == timed.units.size())
                break;
            timed = stamp_unit_start(timed, next, ms);
            if (next == 0)
                timed.line_tags_ms = {ms};
            line = write_word_line(timed, style);
        }
        QCOMPARE(line, "[00:12.00]<00:12.00>夜<00:12.40>明<00:12.80>け<00:13.20>の<00:13.60>街");
    }
};

QTEST_APPLESS_MAIN(TestWordTiming)
#include "test_word_timing.moc"
