// What the export formats share: where lines and words start and end once
// the ends the LRC file leaves open are closed, and what had to move.

#include "lyrics/timed_lines.h"

#include <QTest>

class TestTimedLines : public QObject {
    Q_OBJECT

  private slots:
    void header_offset_moves_every_time_data() {
        QTest::addColumn<QString>("offset");
        QTest::addColumn<qint64>("first_start");
        QTest::addColumn<qint64>("first_word_end");
        // Players show a line sooner by a positive offset.
        QTest::newRow("positive shows sooner") << "+500" << qint64(500) << qint64(1000);
        QTest::newRow("negative shows later") << "-250" << qint64(1250) << qint64(1750);
        QTest::newRow("never before the start") << "5000" << qint64(0) << qint64(0);
        QTest::newRow("unreadable is none") << "half a second" << qint64(1000) << qint64(1500);
    }
    void header_offset_moves_every_time() {
        QFETCH(QString, offset);
        QFETCH(qint64, first_start);
        QFETCH(qint64, first_word_end);
        const TimedLines timed =
            timed_lines({"[00:01.00]<00:01.00>a<00:01.50>b<00:02.00>"}, offset, std::nullopt);
        QCOMPARE(timed.lines.size(), 1);
        QCOMPARE(timed.lines[0].start_ms, first_start);
        QCOMPARE(timed.lines[0].units[0].end_ms, first_word_end);
    }

    // Each moved word is counted once, so the user hears how many differ.
    void moved_words_are_counted() {
        const TimedLines timed =
            timed_lines({"[00:01.00]<00:00.50>early<00:01.50>in<00:02.00>",
                         "[00:03.00]<00:03.00>a<00:04.00> <00:03.50>b<00:05.00>"},
                        QString(), std::nullopt);
        QCOMPARE(timed.clamped_units, 2);
        QCOMPARE(timed.lines[0].units[0].start_ms, 1000);
        QCOMPARE(timed.lines[1].units[0].end_ms, 3500);
        QVERIFY(timed.word_timed);
    }

    // Lines at the same moment (a duet written as two lines) end at the next
    // later line, not at each other.
    void lines_at_the_same_time_end_together() {
        const TimedLines timed =
            timed_lines({"[00:01.00]one", "[00:01.00]two", "[00:03.00]three"}, {}, std::nullopt);
        QCOMPARE(timed.lines.size(), 3);
        QCOMPARE(timed.lines[0].end_ms, 3000);
        QCOMPARE(timed.lines[1].end_ms, 3000);
        QVERIFY(!timed.word_timed);
    }
};

QTEST_APPLESS_MAIN(TestTimedLines)
#include "test_timed_lines.moc"
