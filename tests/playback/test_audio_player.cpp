#include "playback/audio_player.h"
#include "tests/support/fake_engine.h"

#include <QTemporaryFile>
#include <QtTest>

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

    void step(int ms) {
        engine->advance(std::chrono::milliseconds(ms), false);
        if (stalled)
            return;
        position += ms * rate;
        since_update += ms;
        if (since_update >= 250) {
            since_update -= 250;
            engine->time = std::llround(position);
        }
    }
};

} // namespace

class TestAudioPlayer : public QObject {
    Q_OBJECT

    FakeEngine* fake = nullptr;
    std::unique_ptr<AudioPlayer> player;

    // Starts playing at 0; the clock sees the engine's fresh answer at once
    // unless `observe_start` is false.
    CoarseTrack start_playing(bool observe_start = true) {
        player->load("/music/track.mp3");
        fake->time = 0;
        fake->length = 60000;
        player->play_pause();
        if (observe_start)
            player->get_time_ms();
        fake->calls.clear();
        return CoarseTrack{fake};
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

    void play_pause_after_end_restarts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("end_answer");
        QTest::addColumn<QStringList>("expected");
        const QString path = "/music/曲 1.wav";
        QTest::addRow("at the reported end")
            << path << qint64(18551)
            << QStringList({"stop", "set_media:" + path, "play", "set_time:18551"});
        QTest::addRow("negative position starts at 0")
            << path << qint64(-1)
            << QStringList({"stop", "set_media:" + path, "play", "set_time:0"});
        QTest::addRow("empty path gives no new media")
            << QString() << qint64(5000) << QStringList({"stop"});
    }
    void play_pause_after_end_restarts() {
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

    // The clock.

    void clock_fills_in_between_engine_updates_data() {
        QTest::addColumn<double>("rate");
        QTest::addRow("normal speed") << 1.0;
        QTest::addRow("half speed") << 0.5;
        QTest::addRow("double speed") << 2.0;
        QTest::addRow("five times") << 5.0;
    }
    void clock_fills_in_between_engine_updates() {
        QFETCH(double, rate);
        player->set_rate(rate);
        CoarseTrack track = start_playing();
        track.rate = rate;
        QCOMPARE(player->get_time_ms(), 0);
        for (int i = 0; i < 300; ++i) {
            track.step(7);
            const qint64 got = player->get_time_ms();
            QVERIFY2(std::abs(got - track.position) <= 1,
                     qPrintable(QString("at %1 ms of wall time: %2 instead of %3")
                                    .arg((i + 1) * 7)
                                    .arg(got)
                                    .arg(track.position)));
        }
    }

    void clock_corrects_a_stale_first_answer() {
        CoarseTrack track = start_playing(false);
        track.step(100); // the engine still answers 0, although 100 ms have played
        QCOMPARE(player->get_time_ms(), 0);
        track.step(100);
        QCOMPARE(player->get_time_ms(), 100); // behind, but moving
        track.step(60);                       // the engine's answer becomes 250 at 250 ms
        QCOMPARE(player->get_time_ms(), 260);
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

    void clock_passes_the_engine_answer_through_while_not_playing() {
        CoarseTrack track = start_playing();
        for (int i = 0; i < 20; ++i) {
            track.step(10);
            player->get_time_ms();
        }
        QCOMPARE(player->get_time_ms(), 200);
        player->play_pause(); // paused: the engine still answers its last update
        QCOMPARE(player->get_time_ms(), 0);
        player->set_time_ms(30000);
        QCOMPARE(player->get_time_ms(), 30000);
        fake->advance(1s);
        QCOMPARE(player->get_time_ms(), 30000);
    }

    void clock_reanchors_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("answer_after");
        QTest::addColumn<double>("rate_after");
        QTest::addRow("seek back") << "seek" << qint64(200) << 1.0;
        QTest::addRow("seek ahead") << "seek" << qint64(40000) << 1.0;
        QTest::addRow("rate change") << "rate" << qint64(2000) << 2.0;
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
        for (int i = 0; i < 50; ++i) {
            track.step(10);
            QCOMPARE(player->get_time_ms(), std::llround(track.position));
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
