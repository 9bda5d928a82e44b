/*
 * Checks what PlaybackSession emits when it is driven through FakeEngine-based engines.
 * SessionUnderTest owns a LyricDocument, a LineTimeIndex over it and the session. The session
 * takes ownership of the engine, while the harness keeps a raw pointer so it can go on scripting
 * the engine's length, time, playing flag and state. Each signal is caught into a field. Tests set
 * engine fields, then call tick(), seek_to_share(), skip_seconds() or hold_row(), and compare the
 * caught row, clock text, position or the engine's recorded set_time calls.
 */
#include "app/playback_session.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "tests/support/fake_engine.h"
#include "tests/support/window_harness.h"

#include <QTest>

#include <deque>

namespace {

// Answers each length and time query from its own queue; the last answer
// repeats once a queue runs dry.
class SequencedEngine : public FakeEngine {
  public:
    // Both queues are mutable because the const overrides pop from them. Each starts with a single
    // -1, so every query answers -1 until a test assigns its own answers.
    mutable std::deque<qint64> lengths{-1};
    mutable std::deque<qint64> times{-1};

    qint64 length_ms() const override { return next(lengths); }
    qint64 time_ms() const override { return next(times); }

  private:
    // This pops only while more than one answer is left, so a queue that holds answers keeps its
    // last one and front() stays valid. For example, {10000, 0} answers 10000 and then 0 on every
    // later call.
    static qint64 next(std::deque<qint64>& answers) {
        const qint64 answer = answers.front();
        if (answers.size() > 1)
            answers.pop_front();
        return answer;
    }
};

// A playback session over a scripted engine and a document of its own, with
// no window: what it says is caught from its signals.
struct SessionUnderTest {
    // Members are built in declaration order: document and times first, then engine, then session,
    // which is why times can be passed to the session here. engine takes the raw pointer before
    // owned is moved into the session, so the harness scripts the very engine the session owns.
    explicit SessionUnderTest(std::unique_ptr<FakeEngine> owned = std::make_unique<FakeEngine>())
        : engine(owned.get()), session(std::move(owned), times) {
        // Each connection uses the session as its context, so it ends with the session. The bool
        // argument of playing_row is ignored.
        QObject::connect(&session, &PlaybackSession::playing_row, &session,
                         [this](std::optional<int> row, bool) { playing = row; });
        QObject::connect(&session, &PlaybackSession::clock_changed, &session,
                         [this](const QString& text) { clock = text; });
        QObject::connect(&session, &PlaybackSession::position_changed, &session,
                         [this](const PlaybackPosition& at) { position = at; });
    }
    // The length is set after opening, so it replaces whatever the engine held during open_track.
    // A refused track ends the whole run with qFatal instead of failing a single case.
    void open_track(qint64 length = 60000) {
        if (!session.open_track(QStringLiteral("x.mp3")))
            qFatal("the stand-in engine refused the track");
        engine->length = length;
    }
    // This scripts one playing reading at ms and runs exactly one tick, so the caught signals
    // reflect that single reading.
    void play_at(qint64 ms) {
        engine->playing = true;
        engine->scripted_state = EngineState::Playing;
        engine->time = ms;
        session.tick();
    }
    // Only recorded engine calls containing set_time: are kept, in call order. filter matches the
    // text anywhere in each entry.
    QStringList seeks() const { return engine->calls.filter("set_time:"); }

    LyricDocument document;
    LineTimeIndex times{&document};
    FakeEngine* engine;
    PlaybackSession session;
    std::optional<int> playing;
    std::optional<PlaybackPosition> position;
    QString clock;
};

// Row 1 has no tag, and row 3 is tagged earlier than row 2 although it comes later. This lets
// current_line check untagged rows and tags out of order.
const QStringList SONG = {
    "[00:01.00]first", // 0
    "untagged",        // 1
    "[00:05.00]third", // 2
    "[00:03.00]early", // 3: out of order
    "[00:10.00]last",  // 4
};

// This maps the tables' -1 to no row, so int columns can stand for std::nullopt.
std::optional<int> row_or_none(int row) {
    return row < 0 ? std::nullopt : std::optional<int>(row);
}

} // namespace

class TestPlaybackSession : public QObject {
    Q_OBJECT

    IsolatedSettings isolated;

  private slots:
    // The end of a track shows its end whatever the engine said last: its
    // last position short of the length, at it or past it, read before the
    // end or not at all, and its time after the end kept or gone (-1).
    void end_of_track_shows_the_end_data() {
        QTest::addColumn<qint64>("last_time");
        QTest::addColumn<bool>("last_time_seen");
        QTest::addColumn<qint64>("time_after_end");
        // The track is 10670 ms long. 9290 falls short of it, 10670 equals it and 10900 passes it.
        // Each is tried seen and unseen, with the time after the end either kept or -1, giving 3 ×
        // 2 × 2 = 12 rows.
        for (const qint64 last : {9290, 10670, 10900}) {
            for (const bool seen : {true, false}) {
                for (const qint64 after : {last, qint64(-1)}) {
                    QTest::addRow("last %lld, %s, then %lld", last, seen ? "seen" : "unseen", after)
                        << last << seen << after;
                }
            }
        }
    }
    void end_of_track_shows_the_end() {
        QFETCH(qint64, last_time);
        QFETCH(bool, last_time_seen);
        QFETCH(qint64, time_after_end);
        SessionUnderTest s;
        // The expected position is 10670 in every row, so it comes from the length, whatever time
        // the engine last reported.
        s.open_track(10670);
        s.play_at(9000);
        if (last_time_seen) {
            s.engine->time = last_time;
            s.session.tick();
        }
        s.engine->playing = false;
        s.engine->scripted_state = EngineState::Ended;
        s.engine->time = time_after_end;
        // Three ticks after the end check that the end stays shown, not just for one tick.
        for (int tick = 0; tick < 3; ++tick) {
            s.session.tick();
            QCOMPARE(s.clock, "00:10 / 00:10");
            QVERIFY(s.position);
            QCOMPARE(s.position->fraction, 1.0);
            QCOMPARE(s.position->position_ms, 10670);
        }
    }

    void seek_to_share_stays_within_the_track_data() {
        QTest::addColumn<bool>("track");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("expected");
        const bool track = true;
        QTest::newRow("no track open") << false << qint64(3000) << 500 << QStringList();
        QTest::newRow("duration 0") << track << qint64(0) << 500 << QStringList();
        QTest::newRow("duration unknown") << track << qint64(-1) << 500 << QStringList();
        // A share of 1000 reaches the full 3000 ms. The three rows above, with no track, duration
        // 0 or duration -1, each expect no seek at all.
        QTest::newRow("end reaches the duration")
            << track << qint64(3000) << 1000 << QStringList{"set_time:3000"};
        QTest::newRow("start") << track << qint64(3000) << 0 << QStringList{"set_time:0"};
        QTest::newRow("half of an odd duration cut down")
            << track << qint64(1001) << 500 << QStringList{"set_time:500"};
        // The share is divided by 1000 before it is multiplied by the duration, and the result is
        // cut down. 9 / 1000 × 3000 lands just under 27 in floating point and gives 26, where
        // integer 9 × 3000 / 1000 would give 27.
        QTest::newRow("divide before scaling")
            << track << qint64(3000) << 9 << QStringList{"set_time:26"};
    }
    void seek_to_share_stays_within_the_track() {
        QFETCH(bool, track);
        QFETCH(qint64, duration);
        QFETCH(int, value);
        QFETCH(QStringList, expected);
        SessionUnderTest s;
        if (track)
            s.open_track();
        s.engine->length = duration;
        // A current time of 100 shows that the sought times come only from the share.
        s.engine->time = 100;
        s.session.seek_to_share(value);
        QCOMPARE(s.seeks(), expected);
    }

    void skip_stays_inside_the_track_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        // A skip moves from the engine's time by seconds × 1000, with a floor of 0. With a
        // positive duration it is capped at duration − 1, so 8000 + 5000 stops at 9999.
        QTest::newRow("back past the start") << qint64(3000) << qint64(10000) << -5 << "set_time:0";
        QTest::newRow("forward past the end stops 1 ms short")
            << qint64(8000) << qint64(10000) << 5 << "set_time:9999";
        QTest::newRow("forward in the middle")
            << qint64(2000) << qint64(10000) << 5 << "set_time:7000";
        // A duration of 0 counts as unknown, so 1000 + 5000 = 6000 is sought with no cap.
        QTest::newRow("unknown duration sets no ceiling")
            << qint64(1000) << qint64(0) << 5 << "set_time:6000";
        // With time and length both -1, forward lands at -1 + 5000 = 4999, and back is floored at
        // 0.
        QTest::newRow("no media forward") << qint64(-1) << qint64(-1) << 5 << "set_time:4999";
        QTest::newRow("no media back") << qint64(-1) << qint64(-1) << -5 << "set_time:0";
    }
    void skip_stays_inside_the_track() {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        SessionUnderTest s;
        s.engine->time = position;
        s.engine->length = duration;
        s.session.skip_seconds(seconds);
        QCOMPARE(s.seeks(), QStringList{expected});
    }

    // The position goes out with the first pair of readings, the clock with
    // the second, and a second duration of 0 or less shows as 00:00.
    void clock_reads_the_player_again() {
        auto owned = std::make_unique<SequencedEngine>();
        SequencedEngine* engine = owned.get();
        SessionUnderTest s(std::move(owned));
        s.open_track();
        // In the first pair, 5000 of 10000 gives fraction 0.5. The second pair reads 65000, shown
        // as 01:05, and a length of 0.
        engine->lengths = {10000, 0};
        engine->times = {5000, 65000};
        s.session.tick();
        QVERIFY(s.position);
        QCOMPARE(s.position->fraction, 0.5);
        QCOMPARE(s.position->duration_ms, 10000);
        QCOMPARE(s.clock, "01:05 / 00:00");
    }

    // next_tick also tells whether the hold outlived the first tick: without
    // it, every row below would show a line other than the held one.
    void current_line_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("next_tick");
        // At 500 ms no tag has started yet, so no row shows on either tick.
        QTest::newRow("before the first tag") << qint64(500) << -1 << -1 << -1;
        QTest::newRow("exactly at a tag") << qint64(1000) << -1 << 0 << 0;
        QTest::newRow("untagged row skipped") << qint64(2000) << -1 << 0 << 0;
        // At 4000 ms row 0 (1000) and row 3 (3000) have started. Row 3 wins because it comes later
        // in the list.
        QTest::newRow("out of order, last in the list wins") << qint64(4000) << -1 << 3 << 3;
        // At 6000 ms rows 0, 3 and 2 (5000) have all started. Row 3 is still chosen over row 2
        // because it is later in the list.
        QTest::newRow("later tag earlier in the list loses") << qint64(6000) << -1 << 3 << 3;
        QTest::newRow("after the last tag") << qint64(20000) << -1 << 4 << 4;
        QTest::newRow("held before the next line starts") << qint64(4000) << 1 << 1 << 1;
        // Row 1's hold ends once row 2 starts at 5000 ms. The first tick still shows row 1, and
        // only the next tick shows row 3.
        QTest::newRow("held row shown in the tick that ends the hold")
            << qint64(5000) << 1 << 1 << 3;
        QTest::newRow("row 0 can be held") << qint64(9000) << 0 << 0 << 0;
        // Row 1, which follows row 0, has no tag, so even at 20000 ms the hold on row 0 stays.
        QTest::newRow("next row without a tag never ends the hold") << qint64(20000) << 0 << 0 << 0;
        // Row 7 lies past the five rows, so nothing shows and the hold stays.
        QTest::newRow("hold past the end shows nothing and stays") << qint64(6000) << 7 << -1 << -1;
        // The held last row shows at 1000 ms, before its own tag, and no later row exists to end
        // the hold.
        QTest::newRow("held last row") << qint64(1000) << 4 << 4 << 4;
    }
    void current_line() {
        QFETCH(qint64, position);
        QFETCH(int, held);
        QFETCH(int, current);
        QFETCH(int, next_tick);
        SessionUnderTest s;
        s.open_track();
        s.document.replace_all({}, SONG);
        // A -1 in the table means no row is held.
        if (held >= 0)
            s.session.hold_row(held);
        s.play_at(position);
        QCOMPARE(s.playing, row_or_none(current));
        // A second tick at the same engine reading shows whether the hold survived the first one.
        s.session.tick();
        QCOMPARE(s.playing, row_or_none(next_tick));
    }

    // Where the sound goes changes without the clock showing it: each piece
    // of news is said once, in words that name what happened, and a tick
    // with no news says nothing.
    void sound_news_is_said_once_data() {
        QTest::addColumn<SoundNotice>("notice");
        QTest::addColumn<QString>("said");
        QTest::newRow("server unanswered") << SoundNotice::ServerUnanswered << "応答しない";
        QTest::newRow("sound lost") << SoundNotice::SoundLost << "音が出ていません";
        QTest::newRow("sound back") << SoundNotice::SoundBack << "再接続しました";
    }
    void sound_news_is_said_once() {
        QFETCH(SoundNotice, notice);
        QFETCH(QString, said);
        SessionUnderTest t;
        QStringList statuses;
        QObject::connect(&t.session, &PlaybackSession::status, &t.session,
                         [&](const QString& text) { statuses << text; });
        t.open_track();
        t.engine->sound_news.push_back(notice);
        // The notice is queued once and the two ticks come 50 ms apart. The second tick must add
        // no status, so exactly one status is expected.
        t.play_at(1000);
        t.play_at(1050);
        QCOMPARE(statuses.size(), 1);
        // Only a fragment of the wording is checked, and the full status is printed on failure.
        QVERIFY2(statuses.front().contains(said), qPrintable(statuses.front()));
    }

    void pausing_shows_no_line_and_leaves_the_hold() {
        SessionUnderTest s;
        s.open_track();
        s.document.replace_all({}, SONG);
        // At 2000 ms row 0 is current, because row 1 has no tag.
        s.play_at(2000);
        QCOMPARE(s.playing, std::optional<int>(0));
        s.session.hold_row(1);
        s.engine->playing = false;
        s.engine->time = 7000; // past the next line's start
        s.session.tick();
        QCOMPARE(s.playing, std::nullopt);
        // Still held: playing on shows the held row once more, in the tick
        // that ends the hold, where row 3 would be current otherwise.
        s.play_at(7000);
        QCOMPARE(s.playing, std::optional<int>(1));
        s.session.tick();
        QCOMPARE(s.playing, std::optional<int>(3));
    }
};

QTEST_MAIN(TestPlaybackSession)
#include "test_playback_session.moc"
