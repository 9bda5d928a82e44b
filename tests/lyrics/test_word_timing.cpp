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
        QTest::addColumn<QStringList>("user_units");
        QTest::newRow("plain Japanese, untimed") << "夜明け"
                                                 << "夜|明|け" << qsizetype(0) << QStringList();
        QTest::newRow("plain line under its tag")
            << "[00:12.00]Hello world"
            << "Hello |world" << qsizetype(0) << QStringList();
        // Written after the first stamp, the rest is part of the first unit.
        QTest::newRow("half timed: the rest split again")
            << "[00:12.00]<00:12.00>夜<00:12.40>明け"
            << "夜@12000|明@12400|け" << qsizetype(2) << QStringList();
        QTest::newRow("all timed, closing tag")
            << "[00:12.00]<00:12.00>夜<00:12.40>明<00:12.80>"
               "け<00:13.30>"
            << "夜@12000|明@12400|け@12800~13300" << qsizetype(3) << QStringList();
        QTest::newRow("small kana stay with their character")
            << "[00:01.00]<00:01.00>きょう"
            << "きょ@1000|う" << qsizetype(1) << QStringList();
        QTest::newRow("empty line") << "[00:05.00]"
                                    << "" << qsizetype(0) << QStringList();
        // The user's own cut of the text, kept beside the line.
        QTest::newRow("user's cut of an untimed line")
            << "[00:10.00]夜明けの街"
            << "夜明け|の|街" << qsizetype(0) << QStringList{"夜明け", "の", "街"};
        QTest::newRow("user's cut of the untimed rest only")
            << "[00:12.00]<00:12.00>夜<00:12.40>明けの街"
            << "夜@12000|明け@12400|の街" << qsizetype(2) << QStringList{"夜", "明け", "の街"};
        QTest::newRow("a cut inside the last stamped unit")
            << "[00:12.00]<00:12.00>夜明けの"
            << "夜@12000|明け|の" << qsizetype(1) << QStringList{"夜", "明け", "の"};
        QTest::newRow("a cut of another text is no cut")
            << "夜明け"
            << "夜|明|け" << qsizetype(0) << QStringList{"朝", "日"};
        QTest::newRow("Latin words joined by the user")
            << "Hello big world"
            << "Hello big |world" << qsizetype(0) << QStringList{"Hello big ", "world"};
    }
    void units_for_timing() {
        QFETCH(QString, line);
        QFETCH(QString, units);
        QFETCH(qsizetype, next);
        QFETCH(QStringList, user_units);
        const WordLine timed = ::units_for_timing(line, user_units);
        QCOMPARE(shown(timed), units);
        QCOMPARE(next_unit_to_stamp(timed), next);
    }

    // Stamping unit after unit and writing the line each time, as the lyric
    // session does, keeps every unit apart and ends with the whole line timed.
    // The wipe: a unit lasts to its end, else to the next start; a unit
    // with nothing after it to go by is sung at once.
    void sung_share_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<double>("line_share");
        QTest::addColumn<double>("second_unit");
        QTest::newRow("before the line") << qint64(500) << 0.0 << 0.0;
        QTest::newRow("half through the first") << qint64(1200) << 0.25 << 0.0;
        QTest::newRow("second unit begun") << qint64(1400) << 0.5 << 0.0;
        QTest::newRow("in the gap after the second") << qint64(1700) << 1.0 << 1.0;
        QTest::newRow("long past") << qint64(9000) << 1.0 << 1.0;
    }
    void sung_share() {
        QFETCH(qint64, position);
        QFETCH(double, line_share);
        QFETCH(double, second_unit);
        // 夜 1000–1400, 明け 1400–1600 and a gap to the next line.
        const WordLine line = ::units_for_timing("[00:01.00]<00:01.00>夜<00:01.40>明け<00:01.60>");
        QCOMPARE(line.units.size(), 2);
        QCOMPARE(line_sung_share(line, position), line_share);
        QCOMPARE(unit_sung_share(line, 1, position), second_unit);
    }

    // The user's cut holds through every write, though no tag marks it
    // until its unit is stamped.
    void stamping_in_turn_keeps_the_units_data() {
        QTest::addColumn<QStringList>("user_units");
        QTest::addColumn<QString>("written");
        QTest::newRow("cut by the rules")
            << QStringList()
            << "[00:12.00]<00:12.00>夜<00:12.40>明<00:12.80>け<00:13.20>の<00:13.60>街";
        QTest::newRow("cut by the user") << QStringList{"夜明け", "の", "街"}
                                         << "[00:12.00]<00:12.00>夜明け<00:12.40>の<00:12.80>街";
    }
    void stamping_in_turn_keeps_the_units() {
        QFETCH(QStringList, user_units);
        QFETCH(QString, written);
        QString line = "[00:10.00]夜明けの街";
        const WordTagStyle style = default_word_tag_style(WordTagDialect::compact);
        for (qint64 ms = 12000;; ms += 400) {
            WordLine timed = ::units_for_timing(line, user_units);
            const qsizetype next = next_unit_to_stamp(timed);
            if (next == timed.units.size())
                break;
            timed = stamp_unit_start(timed, next, ms);
            if (next == 0)
                timed.line_tags_ms = {ms};
            line = write_word_line(timed, style);
        }
        QCOMPARE(line, written);
    }
};

QTEST_APPLESS_MAIN(TestWordTiming)
#include "test_word_timing.moc"
