// The program's player when the sound server takes the connection and never
// answers: loading the first track costs one bounded attempt, the track plays
// through libVLC's own output, and the user is told why.

#include "playback/audio_engine.h"
#include "playback/audio_player.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/unanswering_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

class TestUnansweredSoundServer : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString track;
    std::unique_ptr<UnansweringServer> server;

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        track = dir.filePath("tone.wav");
        QVERIFY(write_sine_wav(track, 3.0, 44100, 440.0, 8000));
        server = std::make_unique<UnansweringServer>(dir.filePath("native"));
        QVERIFY(server->listening());
        // Every client in the process, libVLC's and ALSA's included, finds
        // only the stand-in, and none starts a server of its own.
        QFile config(dir.filePath("client.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("autospawn = no\n");
        config.close();
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config.fileName()));
        qputenv("PULSE_SERVER", server->address());
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    }

    void loading_costs_one_bounded_attempt_and_plays_on() {
        QElapsedTimer waited;
        waited.start();
        // libVLC makes its output with the player: none may wait on the server.
        AudioPlayer player;
        QCOMPARE_LT(waited.elapsed(), 1500);
        waited.restart();
        QVERIFY(!player.load(track));
        // Two seconds for the server to answer, and a little for libVLC.
        QCOMPARE_LT(waited.elapsed(), 2500);
        QCOMPARE(player.take_sound_notice(), std::optional(SoundNotice::ServerUnanswered));
        QCOMPARE(player.take_sound_notice(), std::nullopt);

        // The output chosen instead does not wait on the server either: the
        // track plays at once (silently on a machine without a sound card).
        waited.restart();
        player.play_pause();
        while (player.get_time_ms() < 500 && waited.elapsed() < 3000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QCOMPARE_GE(player.get_time_ms(), 500);
        QCOMPARE_LT(waited.elapsed(), 2000);
    }
};

QTEST_GUILESS_MAIN(TestUnansweredSoundServer)
#include "test_unanswered_sound_server.moc"
