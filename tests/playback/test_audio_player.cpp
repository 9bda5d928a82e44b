#include "playback/audio_player.h"
#include "tests/support/fake_engine.h"

#include <QTemporaryFile>
#include <QtTest>

#include <array>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Everything written to standard output (the file descriptor, so that C stdio
// is caught too) while `action` runs.
QString captured_stdout(const std::function<void()>& action) {
    QTemporaryFile file;
    if (!file.open())
        qFatal("no temporary file");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
    action();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

// A track playing under the fake engine the way libVLC plays it: the position
// moves with wall time and rate, but the engine's answer only catches up with
// it every 250 ms.
struct CoarseTrack {
    FakeEngine* engine;
    double position = 0;
    double rate = 1.0;
    int since_update = 0;
    bool stalled = false;
    int refresh_ms = 250;

    void step(int ms) {
        engine->advance(std::chrono::milliseconds(ms), false);
        if (stalled)
            return;
        position += ms * rate;
        since_update += ms;
        if (since_update >= refresh_ms) {
            since_update -= refresh_ms;
            engine->time = std::llround(position);
        }
    }
};

} // namespace

class TestAudioPlayer : public QObject {
    Q_OBJECT

    FakeEngine* fake = nullptr;
    std::unique_ptr<AudioPlayer> player;

    // Starts playing at 0, the engine answering 0 until its first update.
    CoarseTrack start_playing() {
        player->load("/music/track.mp3");
        fake->time = 0;
        fake->length = 60000;
        player->play_pause();
        player->get_time_ms();
        fake->calls.clear();
        return CoarseTrack{fake};
    }

    // Starts playing the way `start` says: at once ("play"), or after two
    // seconds of playing by a seek to 150000 ("seek") or by a pause of three
    // seconds ("resume"), the clock read every `read_every` ms (at `phase`)
    // meanwhile. Returns where the sound starts from.
    double start_playing_by(LibvlcLikeTrack& track, const QString& start, int read_every = 1,
                            int phase = 0) {
        player->play_pause();
        if (start == "play")
            return 0;
        track.restart(0);
        for (int ms = 0; ms < 2000; ++ms) {
            track.step_ms();
            if (ms % read_every == phase)
                player->get_time_ms();
        }
        if (start == "seek") {
            player->set_time_ms(150000);
            return 150000;
        }
        player->play_pause();
        fake->advance(3s);
        const double from = double(fake->time); // it resumes from its last answer
        player->play_pause();
        return from;
    }

  private slots:
    void init() {
        auto engine = std::make_unique<FakeEngine>();
        fake = engine.get();
        player = std::make_unique<AudioPlayer>(std::move(engine));
    }

    void before_any_file() {
        QCOMPARE(player->get_time_ms(), -1);
        QCOMPARE(player->get_duration_ms(), -1);
        QCOMPARE(player->get_rate(), 1.0);
        QVERIFY(!player->is_playing());
        QCOMPARE(&player->media_player(), fake);
    }

    void engine_answers_pass_through_data() {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("answer");
        QTest::addRow("no media") << false << qint64(-1);
        QTest::addRow("no media while the engine says playing") << true << qint64(-1);
        QTest::addRow("zero stays zero") << false << qint64(0);
        QTest::addRow("paused somewhere") << false << qint64(83210);
    }
    void engine_answers_pass_through() {
        QFETCH(bool, playing);
        QFETCH(qint64, answer);
        fake->playing = playing;
        fake->time = answer;
        fake->length = answer;
        QCOMPARE(player->get_time_ms(), answer);
        QCOMPARE(player->get_duration_ms(), answer);
    }

    void load_opens_paused_and_keeps_rate() {
        player->set_rate(1.5);
        fake->calls.clear();
        const QString path = "/音楽/my song 01.flac";
        player->load(path);
        QCOMPARE(fake->calls, QStringList({"set_media:" + path, "play", "set_pause:1"}));
        QVERIFY(!player->is_playing());
        QCOMPARE(player->get_rate(), 1.5);
    }

    void play_pause_toggles_once_per_request() {
        player->load("/music/track.mp3");
        fake->calls.clear();
        player->play_pause();
        QVERIFY(player->is_playing());
        player->play_pause();
        QVERIFY(!player->is_playing());
        player->play_pause();
        QCOMPARE(fake->calls, QStringList({"play", "pause", "play"}));
    }

    void play_pause_without_file_only_asks_to_play() {
        player->play_pause();
        QCOMPARE(fake->calls, QStringList({"play"}));
        QVERIFY(!player->is_playing());
    }

    void play_pause_after_end_restarts_from_the_start_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("end_answer");
        QTest::addColumn<QStringList>("expected");
        const QString path = "/music/曲 1.wav";
        QTest::addRow("ended short of the length")
            << path << qint64(18551) << QStringList({"stop", "set_media:" + path, "play"});
        QTest::addRow("negative position")
            << path << qint64(-1) << QStringList({"stop", "set_media:" + path, "play"});
        QTest::addRow("empty path gives no new media")
            << QString() << qint64(5000) << QStringList({"stop"});
    }
    void play_pause_after_end_restarts_from_the_start() {
        QFETCH(QString, path);
        QFETCH(qint64, end_answer);
        QFETCH(QStringList, expected);
        player->load(path);
        fake->playing = false;
        fake->scripted_state = EngineState::Ended;
        fake->time = end_answer;
        fake->calls.clear();
        player->play_pause();
        QCOMPARE(fake->calls, expected);
    }

    void play_pause_after_end_without_any_load() {
        fake->scripted_state = EngineState::Ended;
        player->play_pause();
        QCOMPARE(fake->calls, QStringList({"stop"}));
    }

    void the_end_of_the_track_reads_as_its_length() {
        CoarseTrack track = start_playing();
        fake->length = 10670;
        fake->time = 9454; // libVLC's last update, its caching time short of the end
        for (int i = 0; i < 30; ++i)
            track.step(10);
        fake->playing = false;
        fake->scripted_state = EngineState::Ended;
        QCOMPARE(player->get_time_ms(), 10670);
        QCOMPARE(player->get_time_ms(), 10670);
    }

    void accepted_rate_is_kept_exactly() {
        const QString out = captured_stdout([&] { player->set_rate(1.3); });
        QCOMPARE(out, QString());
        QCOMPARE(fake->calls, QStringList({"set_rate:1.3"}));
        QCOMPARE(player->get_rate(), 1.3); // the double asked for, not the engine's float
    }

    void refused_rate_prints_one_line_and_keeps_rate() {
        player->set_rate(2.0);
        fake->rate_answer = -1;
        const QString out = captured_stdout([&] { player->set_rate(4.5); });
        QCOMPARE(out, QString("再生速度の変更に失敗しました\n"));
        QCOMPARE(player->get_rate(), 2.0);
    }

    // Failures.

    void refused_file_keeps_the_track_before_data() {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("code");
        QTest::addRow("missing file") << false << int(PlaybackError::Code::FileUnreadable);
        QTest::addRow("readable file") << true << int(PlaybackError::Code::NotPlayable);
    }
    void refused_file_keeps_the_track_before() {
        QFETCH(bool, readable);
        QFETCH(int, code);
        QTemporaryFile file;
        QVERIFY(file.open());
        const QString path = readable ? file.fileName() : "/no/such/folder/x.mp3";
        QVERIFY(!player->load("/music/first.mp3"));
        fake->media_answer = false;
        fake->calls.clear();
        const auto error = player->load(path);
        QVERIFY(error);
        QCOMPARE(int(error->code), code);
        QCOMPARE(error->detail, path);
        QCOMPARE(fake->calls, QStringList({"set_media:" + path})); // nothing else was touched

        // The track before is the one a restart after the end plays again.
        fake->media_answer = true;
        fake->scripted_state = EngineState::Ended;
        fake->calls.clear();
        player->play_pause();
        QCOMPARE(fake->calls, QStringList({"stop", "set_media:/music/first.mp3", "play"}));
    }

    void engine_failures_are_reported_once_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code"); // -1: nothing to report
        // Each script: the engine's state while opening and its length, then
        // (after ";") a state met later while the track is open.
        QTest::addRow("opens and plays") << "paused 5000" << -1;
        QTest::addRow("ends while opening") << "ended -1" << int(PlaybackError::Code::NotPlayable);
        QTest::addRow("fails while opening") << "error -1" << int(PlaybackError::Code::NotPlayable);
        QTest::addRow("opens with no length")
            << "paused 0" << int(PlaybackError::Code::NotPlayable);
        QTest::addRow("fails while open")
            << "paused 5000;error" << int(PlaybackError::Code::PlaybackFailed);
        QTest::addRow("plays to its end") << "paused 5000;ended" << -1;
    }
    void engine_failures_are_reported_once() {
        QFETCH(QString, script);
        QFETCH(int, code);
        const QString path = "/music/broken.mp3";
        const auto state_named = [](const QString& name) {
            return name == "paused"  ? EngineState::Paused
                   : name == "ended" ? EngineState::Ended
                                     : EngineState::Error;
        };
        QVERIFY(!player->load(path));
        fake->scripted_state = EngineState::Opening;
        QVERIFY(!player->take_error()); // still opening: nothing known yet

        const QStringList parts = script.split(';');
        const QStringList opening = parts[0].split(' ');
        fake->scripted_state = state_named(opening[0]);
        fake->length = opening[1].toLongLong();
        std::optional<PlaybackError> seen;
        for (int i = 0; i < 30 && !seen; ++i) { // 1.5 s of ticks
            seen = player->take_error();
            fake->advance(50ms);
        }
        if (parts.size() > 1) {
            QVERIFY(!seen);
            fake->scripted_state = state_named(parts[1]);
            seen = player->take_error();
        }
        QCOMPARE(seen.has_value(), code >= 0);
        if (seen) {
            QCOMPARE(int(seen->code), code);
            QCOMPARE(seen->detail, path);
        }
        for (int i = 0; i < 5; ++i) {
            fake->advance(50ms);
            QVERIFY(!player->take_error());
        }
    }

    // The clock.

    // Every rate the speed buttons reach, from each way playing (re)starts, with
    // the sound starting early and late after the request.
    void clock_follows_the_sound_from_the_first_moving_answer_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("sound_delay");
        for (int quarter = 2; quarter <= 20; ++quarter) {
            const double rate = quarter * 0.25;
            for (const QString start : {"play", "seek", "resume"})
                for (int delay : {6, 57, 340})
                    QTest::newRow(qPrintable(QString("%1x %2, sound after %3 ms")
                                                 .arg(rate, 0, 'f', 2)
                                                 .arg(start)
                                                 .arg(delay)))
                        << rate << start << delay;
        }
    }
    void clock_follows_the_sound_from_the_first_moving_answer() {
        QFETCH(double, rate);
        QFETCH(QString, start);
        QFETCH(int, sound_delay);
        player->load("/music/track.mp3");
        fake->length = 600000;
        player->set_rate(rate);
        LibvlcLikeTrack track{fake, rate, sound_delay};
        // The load played a moment before pausing: the engine answers 40 where
        // the sound will start from 0.
        fake->time = 40;
        track.restart(start_playing_by(track, start));
        const qint64 standing = fake->time;

        bool moved = false;
        for (int ms = 1; ms <= 3000; ++ms) {
            track.step_ms();
            const qint64 got = player->get_time_ms();
            moved = moved || fake->time != standing;
            if (!moved) {
                QCOMPARE(got, standing);
                continue;
            }
            // Seen within a millisecond of each refresh, the origin is exact
            // to that millisecond of wall time.
            QVERIFY2(std::abs(double(got) - track.heard) <= rate + 1,
                     qPrintable(QString("%1 ms after the request: %2 while %3 is played")
                                    .arg(ms)
                                    .arg(got)
                                    .arg(track.heard)));
        }
        QVERIFY(moved);
    }

    // Read only at the window's tick, every 50 ms and out of step with the
    // engine's refreshes, the clock of an engine that dates its refreshes
    // still shows the sound played at the moment it is read, from the very
    // first moving answer on, whichever way playing (re)started.
    void clock_read_at_the_tick_shows_the_sound_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("phase");
        for (double rate : {0.5, 1.0, 2.0})
            for (const QString start : {"play", "seek", "resume"})
                for (int phase : {0, 13, 37, 49})
                    QTest::newRow(qPrintable(QString("%1x %2, tick phase %3")
                                                 .arg(rate, 0, 'f', 2)
                                                 .arg(start)
                                                 .arg(phase)))
                        << rate << start << phase;
    }
    void clock_read_at_the_tick_shows_the_sound() {
        QFETCH(double, rate);
        QFETCH(QString, start);
        QFETCH(int, phase);
        constexpr int TICK = 50;
        player->load("/music/track.wav");
        fake->length = 600000;
        player->set_rate(rate);
        LibvlcLikeTrack track{fake, rate, 30};
        track.tells_moments = true;
        fake->time = 0;
        track.restart(start_playing_by(track, start, TICK, phase));
        const qint64 standing = fake->time;
        int compared = 0;
        for (int ms = 1; ms <= 3000; ++ms) {
            track.step_ms();
            if (ms % TICK != phase)
                continue;
            const qint64 got = player->get_time_ms();
            if (fake->time == standing)
                continue;
            ++compared;
            QVERIFY2(std::abs(double(got) - track.heard) <= rate + 1,
                     qPrintable(QString("%1 ms after the request: %2 while %3 is played")
                                    .arg(ms)
                                    .arg(got)
                                    .arg(track.heard)));
        }
        QVERIFY(compared > 40);
    }

    // An engine whose position runs ahead of the sound: the clock shows the
    // sound, from the first moving answer on, without stepping back below
    // the standing answer it showed before; paused, it shows the engine's
    // answer, where playing will resume.
    void clock_shows_the_heard_moment_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("lead");
        QTest::addColumn<qint64>("from");
        QTest::newRow("1.0x from the start") << 1.0 << 40.0 << qint64(0);
        QTest::newRow("2.0x after a seek") << 2.0 << 157.0 << qint64(30000);
        QTest::newRow("0.5x after a seek") << 0.5 << 70.0 << qint64(30000);
    }
    void clock_shows_the_heard_moment() {
        QFETCH(double, rate);
        QFETCH(double, lead);
        QFETCH(qint64, from);
        player->load("/music/track.mp3");
        fake->length = 600000;
        fake->lead = lead;
        player->set_rate(rate);
        fake->time = 0;
        LibvlcLikeTrack track{fake, rate, 20};
        if (from > 0)
            player->set_time_ms(from);
        player->play_pause();
        track.restart(double(from));
        qint64 previous = player->get_time_ms();
        QCOMPARE(previous, from);
        for (int ms = 1; ms <= 2000; ++ms) {
            track.step_ms();
            const qint64 got = player->get_time_ms();
            QVERIFY(got >= previous);
            previous = got;
            if (fake->time != from)
                QVERIFY2(
                    std::abs(double(got) - std::max(track.heard - lead, double(from))) <= rate + 1,
                    qPrintable(
                        QString("%1 while the sound is at %2").arg(got).arg(track.heard - lead)));
        }
        player->play_pause();
        QCOMPARE(player->get_time_ms(), fake->time);
    }

    // After a seek made while playing, the engine's answer stands on the new
    // place for a quarter second; an output that says when the sound from
    // there is heard lets the clock run meanwhile, less what time-stretching
    // holds back. A moment from before the seek is the flushed sound's.
    void clock_runs_from_the_heard_moment_after_a_seek_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("heard_after");     // ms after the seek, negative: before it
        QTest::addColumn<QList<qint64>>("shown"); // at 0, 50, 100 and 200 ms after the seek
        QTest::newRow("1.0x") << 1.0 << 30 << QList<qint64>{30000, 30020, 30070, 30170};
        QTest::newRow("2.0x, stretched") << 2.0 << 30 << QList<qint64>{30000, 30000, 30100, 30300};
        QTest::newRow("0.5x, stretched") << 0.5 << 30 << QList<qint64>{30000, 30000, 30000, 30045};
        QTest::newRow("a moment before the seek")
            << 1.0 << -300 << QList<qint64>{30000, 30000, 30000, 30000};
    }
    void clock_runs_from_the_heard_moment_after_a_seek() {
        QFETCH(double, rate);
        QFETCH(int, heard_after);
        QFETCH(QList<qint64>, shown);
        player->load("/music/track.mp3");
        fake->length = 600000;
        player->set_rate(rate);
        // Time-stretching holds back 40 ms of track more than 1.0x does.
        fake->stretch_lead = 40;
        player->play_pause();
        fake->time = 12000;
        fake->advance(1000ms, false);
        player->get_time_ms();
        player->set_time_ms(30000);
        fake->heard_since_flush = fake->clock + std::chrono::milliseconds(heard_after);
        int at = 0;
        for (int i = 0; i < 4; ++i) {
            const int next = std::array{0, 50, 100, 200}[std::size_t(i)];
            fake->advance(std::chrono::milliseconds(next - at), false);
            at = next;
            QCOMPARE(player->get_time_ms(), shown[i]);
        }
    }

    // Every way playing starts again (a seek while playing, a pause and
    // resume) takes the engine's lead off anew.
    void the_lead_holds_after_a_seek_and_a_resume() {
        player->load("/music/track.mp3");
        fake->length = 600000;
        fake->lead = 100;
        LibvlcLikeTrack track{fake, 1.0, 20};
        fake->time = 0;
        const auto play_for = [&](int ms, double lead) {
            const qint64 standing = fake->time;
            for (int i = 0; i < ms; ++i) {
                track.step_ms();
                const qint64 got = player->get_time_ms();
                if (fake->time != standing && i > 400)
                    QVERIFY2(std::abs(double(got) - (track.heard - lead)) <= 2,
                             qPrintable(QString("%1 for %2").arg(got).arg(track.heard - lead)));
            }
        };
        player->play_pause();
        track.restart(0);
        play_for(1000, 100);
        player->set_time_ms(30000);
        track.restart(30000);
        play_for(1000, 100);
        player->play_pause();
        player->play_pause();
        track.restart(double(fake->time));
        play_for(1000, 100);
    }

    void clock_stops_at_a_stall_and_never_steps_back() {
        CoarseTrack track = start_playing();
        for (int i = 0; i < 100; ++i) { // reach 1000 with a fresh answer
            track.step(10);
            player->get_time_ms();
        }
        QCOMPARE(fake->time, 1000);
        track.stalled = true;
        qint64 previous = player->get_time_ms();
        for (int i = 0; i < 200; ++i) { // two seconds without progress
            track.step(10);
            const qint64 got = player->get_time_ms();
            QVERIFY(got >= previous);
            previous = got;
        }
        QVERIFY2(previous <= 1000 + 400, qPrintable(QString::number(previous)));
        QVERIFY(previous > 1000);

        // Playing resumes from where it stalled; the clock holds until it is
        // caught up with, then follows the engine again.
        track.stalled = false;
        for (int i = 0; i < 100; ++i) {
            track.step(10);
            const qint64 got = player->get_time_ms();
            QVERIFY2(got >= previous, qPrintable(QString("%1 after %2").arg(got).arg(previous)));
            previous = got;
        }
        QVERIFY(std::abs(previous - track.position) <= 1);
    }

    // An engine whose output tells how far its sound goes: the clock follows
    // the sound across refreshes a second apart (an Ogg file's), and at a
    // stall stops where the sound stops, not a fixed lead past the answer.
    void clock_runs_as_far_as_the_sound_goes() {
        CoarseTrack track = start_playing();
        track.refresh_ms = 1000;
        for (int i = 0; i < 350; ++i) {
            track.step(10);
            fake->sound_until = fake->clock + 2s; // decoded two seconds ahead
            const qint64 got = player->get_time_ms();
            if (fake->time > 0)
                QVERIFY2(std::abs(double(got) - track.position) <= 1,
                         qPrintable(QString("%1 while %2 is played").arg(got).arg(track.position)));
        }
        track.stalled = true; // the decoder starves: no sound comes after this
        const double sound_ends_at = track.position + 2000;
        for (int i = 0; i < 400; ++i) {
            track.step(10);
            player->get_time_ms();
        }
        QVERIFY(std::abs(double(player->get_time_ms()) - sound_ends_at) <= 1);
    }

    void clock_passes_the_engine_answer_through_while_not_playing() {
        CoarseTrack track = start_playing();
        for (int i = 0; i < 30; ++i) {
            track.step(10);
            player->get_time_ms();
        }
        QCOMPARE(player->get_time_ms(), 300);
        player->play_pause(); // paused: the engine still answers its last update
        QCOMPARE(player->get_time_ms(), 250);
        player->set_time_ms(30000);
        QCOMPARE(player->get_time_ms(), 30000);
        fake->advance(1s);
        QCOMPARE(player->get_time_ms(), 30000);
    }

    void clock_reanchors_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("answer_after");
        QTest::addColumn<double>("rate_after");
        QTest::addRow("seek back a little") << "seek" << qint64(1900) << 1.0;
        QTest::addRow("seek back") << "seek" << qint64(200) << 1.0;
        QTest::addRow("seek ahead") << "seek" << qint64(40000) << 1.0;
        // The engine is moved to the moment heard, so that what it decoded
        // at the old rate is not played on.
        QTest::addRow("rate change") << "rate" << qint64(2100) << 2.0;
        QTest::addRow("pause and play") << "pause" << qint64(2000) << 1.0;
        QTest::addRow("new file") << "load" << qint64(0) << 1.0;
    }
    void clock_reanchors() {
        QFETCH(QString, action);
        QFETCH(qint64, answer_after);
        QFETCH(double, rate_after);
        CoarseTrack track = start_playing();
        for (int i = 0; i < 200; ++i) {
            track.step(10);
            player->get_time_ms();
        }
        QCOMPARE(player->get_time_ms(), 2000);
        track.step(100); // interpolated to 2100 with the engine still at 2000
        QCOMPARE(player->get_time_ms(), 2100);

        if (action == "seek") {
            player->set_time_ms(answer_after);
        } else if (action == "rate") {
            player->set_rate(rate_after);
        } else if (action == "pause") {
            player->play_pause();
            fake->advance(5s);
            player->play_pause();
        } else {
            player->load("/music/other.mp3");
            fake->time = 0;
            player->play_pause();
        }
        track.position = static_cast<double>(answer_after);
        track.rate = rate_after;
        track.since_update = 0;
        QCOMPARE(player->get_time_ms(), answer_after);
        for (int i = 1; i <= 50; ++i) {
            track.step(10);
            // The answer standing after the change holds until the engine's
            // first refresh (at 250 ms), then the clock follows it exactly.
            const qint64 expected = i * 10 < 250 ? answer_after : std::llround(track.position);
            QCOMPARE(player->get_time_ms(), expected);
        }
    }

    void clock_never_passes_the_length() {
        CoarseTrack track = start_playing();
        fake->length = 1100;
        qint64 got = 0;
        for (int i = 0; i < 150; ++i) {
            track.step(10);
            got = player->get_time_ms();
        }
        QCOMPARE(got, 1100);
    }
};

QTEST_GUILESS_MAIN(TestAudioPlayer)
#include "test_audio_player.moc"
