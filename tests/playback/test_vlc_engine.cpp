#include "playback/audio_player.h"
#include "playback/vlc_engine.h"
#include "tests/support/audio_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <stdexcept>

namespace {

constexpr int TRACK_MS = 3000;

std::unique_ptr<AudioPlayer> silent_player() {
    // No sound card is needed: the dummy output plays in real time and silently.
    return std::make_unique<AudioPlayer>(
        std::make_unique<VlcEngine>(QStringList{"--quiet", "--aout=adummy", "--no-video"}));
}

} // namespace

class TestVlcEngine : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString plain_path;
    QString awkward_path;

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        plain_path = dir.filePath("tone.wav");
        QVERIFY(QDir(dir.path()).mkpath("歌 の フォルダ"));
        awkward_path = dir.filePath("歌 の フォルダ/テスト 音声 #1.wav");
        QVERIFY(write_sine_wav(plain_path, TRACK_MS / 1000.0, 22050, 440.0, 3000));
        QVERIFY(write_sine_wav(awkward_path, TRACK_MS / 1000.0, 22050, 440.0, 3000));
    }

    void refused_instance_throws() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 VlcEngine(QStringList{"--no-such-option-at-all"}));
    }

    void nothing_loaded_answers_minus_one() {
        auto player = silent_player();
        QCOMPARE(player->get_time_ms(), -1);
        QCOMPARE(player->get_duration_ms(), -1);
        QVERIFY(!player->is_playing());

        AudioPlayer program_player; // the program's own instance, with "--quiet" only
        QCOMPARE(program_player.get_time_ms(), -1);
        QCOMPARE(program_player.get_duration_ms(), -1);
    }

    void load_leaves_track_paused_at_start_data() {
        QTest::addColumn<bool>("awkward");
        QTest::addRow("plain path") << false;
        QTest::addRow("spaces and Japanese in the path") << true;
    }
    void load_leaves_track_paused_at_start() {
        QFETCH(bool, awkward);
        auto player = silent_player();
        player->load(awkward ? awkward_path : plain_path);
        QTRY_VERIFY_WITH_TIMEOUT(player->media_player().state() == EngineState::Paused, 10000);
        QVERIFY(std::abs(player->get_duration_ms() - TRACK_MS) <= 50);
        QCOMPARE(player->get_time_ms(), 0);
        QVERIFY(!player->is_playing());
    }

    void play_advances_and_pause_holds() {
        auto player = silent_player();
        player->load(plain_path);
        QTRY_VERIFY_WITH_TIMEOUT(player->media_player().state() == EngineState::Paused, 10000);

        player->play_pause();
        QTRY_VERIFY_WITH_TIMEOUT(player->is_playing(), 10000);
        qint64 previous = player->get_time_ms();
        QElapsedTimer watch;
        watch.start();
        while (previous < 700 && watch.elapsed() < 10000) {
            QTest::qWait(5);
            const qint64 now = player->get_time_ms();
            QVERIFY2(now >= previous, qPrintable(QString("%1 after %2").arg(now).arg(previous)));
            previous = now;
        }
        QVERIFY(previous >= 700);

        player->play_pause();
        QTRY_VERIFY_WITH_TIMEOUT(!player->is_playing(), 10000);
        const qint64 held = player->get_time_ms();
        QVERIFY(held > 0);
        QTest::qWait(400);
        QCOMPARE(player->get_time_ms(), held);

        player->set_time_ms(2000); // a seek while paused shows at once
        QCOMPARE(player->get_time_ms(), 2000);
    }

    void play_pause_after_end_plays_again() {
        auto player = silent_player();
        player->load(plain_path);
        QTRY_VERIFY_WITH_TIMEOUT(player->media_player().state() == EngineState::Paused, 10000);
        player->set_time_ms(TRACK_MS - 1200);
        player->play_pause();
        QTRY_VERIFY_WITH_TIMEOUT(player->media_player().state() == EngineState::Ended, 15000);
        QVERIFY(!player->is_playing());

        // The engine ends about its caching time before the last sample, so the
        // restart plays only that last stretch: watch closely for it.
        player->play_pause();
        bool played_again = false;
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < 15000) {
            played_again = played_again || player->is_playing();
            if (played_again && player->media_player().state() == EngineState::Ended)
                break;
            QTest::qWait(5);
        }
        QVERIFY(played_again);
        QCOMPARE(player->media_player().state(), EngineState::Ended);
    }
};

QTEST_GUILESS_MAIN(TestVlcEngine)
#include "test_vlc_engine.moc"
