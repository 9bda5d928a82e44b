/*
 * Tests three tap-timing helpers. compensated_stamp moves a heard track position back by a
 * reaction time scaled to the playback rate. tap_stats matches presses to clicks and reports their
 * mean lateness, spread and count in wall time. write_click_track renders a WAV file with a burst
 * at each click.
 */
#include "playback/tap_timing.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

class TestTapTiming : public QObject {
    Q_OBJECT

  private slots:
    void stamp_moves_back_by_the_reaction_in_track_time_data() {
        QTest::addColumn<qint64>("heard");
        QTest::addColumn<int>("reaction");
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("stamped");
        // The reaction is in wall ms and covers reaction × rate of track time: 150 at 2.0 is 300,
        // so 10000 becomes 9700, and −40 at 1.25 is −50, so 10000 becomes 10050.
        QTest::newRow("no compensation") << qint64(10000) << 0 << 1.0 << qint64(10000);
        QTest::newRow("normal speed") << qint64(10000) << 150 << 1.0 << qint64(9850);
        QTest::newRow("double speed covers twice the track")
            << qint64(10000) << 150 << 2.0 << qint64(9700);
        QTest::newRow("half speed") << qint64(10000) << 150 << 0.5 << qint64(9925);
        QTest::newRow("early presser moves forward")
            << qint64(10000) << -40 << 1.25 << qint64(10050);
        // 100 − 150 would be −50, so the result is clamped at 0, while −1 (no track position)
        // passes through unchanged.
        QTest::newRow("never below the start") << qint64(100) << 150 << 1.0 << qint64(0);
        QTest::newRow("no track stays no track") << qint64(-1) << 150 << 1.0 << qint64(-1);
    }
    void stamp_moves_back_by_the_reaction_in_track_time() {
        QFETCH(qint64, heard);
        QFETCH(int, reaction);
        QFETCH(double, rate);
        QFETCH(qint64, stamped);
        QCOMPARE(compensated_stamp(heard, reaction, rate), stamped);
    }

    // Synthetic presses at known lateness against clicks a second apart.
    void presses_sum_up_in_wall_time_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QList<int>>("lateness"); // wall ms, one per click
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("spread");
        QTest::addColumn<int>("count");
        QTest::newRow("steady") << 1.0 << QList<int>{120, 120, 120, 120, 120, 120, 120, 120}
                                << 120.0 << 0.0 << 8;
        QTest::newRow("spread out")
            << 1.0 << QList<int>{100, 140, 100, 140, 100, 140, 100, 140} << 120.0 << 20.0 << 8;
        QTest::newRow("early presses")
            << 1.0 << QList<int>{-30, -50, -30, -50, -30, -50, -30, -50} << -40.0 << 10.0 << 8;
        QTest::newRow("at double speed")
            << 2.0 << QList<int>{90, 110, 90, 110, 90, 110, 90, 110} << 100.0 << 10.0 << 8;
        QTest::newRow("a missed click leaves too few")
            << 1.0 << QList<int>{120, 120, 120, 120, 120, 120, 120} << 0.0 << 0.0 << 0;
    }
    void presses_sum_up_in_wall_time() {
        QFETCH(double, rate);
        QFETCH(QList<int>, lateness);
        QFETCH(double, mean);
        QFETCH(double, spread);
        QFETCH(int, count);
        // Sixteen clicks at 1500, 2500, … 16500 ms, but presses answer only every second click
        // (clicks[2i]), so unanswered clicks lie between them.
        std::vector<qint64> clicks;
        for (int i = 0; i < 16; ++i)
            clicks.push_back(1500 + 1000 * i);
        std::vector<qint64> presses;
        for (int i = 0; i < lateness.size(); ++i)
            presses.push_back(clicks[std::size_t(i) * 2] + std::llround(lateness[i] * rate));
        const auto stats = tap_stats(presses, clicks, rate);
        // The row with seven presses gets no result, while the rows with eight get one.
        QCOMPARE(stats.has_value(), count > 0);
        if (!stats)
            return;
        QCOMPARE(stats->count, count);
        // The tolerance of just over half a millisecond absorbs the llround above; 100 and 140
        // alternating give a mean of 120 and a spread of 20.
        QVERIFY(std::abs(stats->mean_ms - mean) < 0.51);
        QVERIFY(std::abs(stats->spread_ms - spread) < 0.51);
    }

    void stray_presses_are_not_matched() {
        const std::vector<qint64> clicks{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
        std::vector<qint64> presses;
        for (qint64 c : clicks)
            presses.push_back(c + 100);
        // The expected mean stays exactly 100, so neither stray press may be counted.
        presses.push_back(2500);  // half-way between two clicks: answers neither
        presses.push_back(20000); // long after the last
        const auto stats = tap_stats(presses, clicks, 1.0);
        QVERIFY(stats);
        QCOMPARE(stats->count, 8);
        QCOMPARE(stats->mean_ms, 100.0);
    }

    void click_track_has_a_burst_at_each_click() {
        QTemporaryDir dir;
        const QString path = dir.filePath("clicks.wav");
        QVERIFY(write_click_track(path, {500, 1500}, 2000));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A 44-byte header and 88200 two-byte samples: two seconds at 44.1 samples per millisecond
        // in one 16-bit channel.
        QCOMPARE(bytes.size(), 44 + 2 * 88200);
        const auto sample = [&](int ms) {
            // Converts milliseconds to a sample index: 500 × 441 / 10 = 22050, so that sample
            // starts at byte 44 + 44100.
            return qFromLittleEndian<qint16>(bytes.constData() + 44 + 2 * (ms * 441 / 10));
        };
        // Silence 1 ms before the first click and again at 1000 ms means each burst starts on its
        // click and is over within 500 ms.
        QCOMPARE(sample(499), 0);
        QVERIFY(sample(500) > 15000);
        QCOMPARE(sample(1000), 0);
        QVERIFY(sample(1500) > 15000);
    }
};

QTEST_GUILESS_MAIN(TestTapTiming)
#include "test_tap_timing.moc"
