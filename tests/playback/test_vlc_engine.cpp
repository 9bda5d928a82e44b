/*
 * Drives the libVLC-backed AudioPlayer end to end on generated files: WAV tones under a plain path
 * and under a path with spaces and Japanese, FLAC and WAV tones of set lengths, a silent
 * constant-bitrate mp3 with no seek index, and inputs that are missing or not sound. Each test
 * builds its own player over a VlcEngine with the dummy output and waits for the Paused state
 * after load. It then checks the clock, duration, state and errors that the player and its engine
 * report. All files live in one temporary directory owned by the test object.
 */
#include "playback/audio_player.h"
#include "playback/vlc_engine.h"
#include "tests/support/audio_fixtures.h"
#include "tests/waveform/sound_file_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <stdexcept>

namespace {

// The length of both tones written in initTestCase; durations read back must fall within 50 ms of
// it.
constexpr int TRACK_MS = 3000;

std::unique_ptr<AudioPlayer> silent_player() {
    // No sound card is needed: the dummy output plays in real time and silently.
    return std::make_unique<AudioPlayer>(
        std::make_unique<VlcEngine>(QStringList{"--quiet", "--aout=adummy", "--no-video"}));
}

// Silent MPEG-1 layer III frames at 128 kbit/s and 44.1 kHz with no Xing/Info
// header: a constant-bitrate file whose only seek index is its bitrate. Like an
// encoder's, the frames are 417 bytes, or 418 with the padding bit, so that
// they average 128 kbit/s exactly.
QByteArray padded_silent_mp3(int ms) {
    // Bytes per frame at this bitrate: 144 × 128000 / 44100 ≈ 417.96. Each frame adds the 0.96
    // fraction to owed, and once owed reaches 1 the frame gets one padding byte: frame one owes
    // 0.96 and stays 417, frame two owes 1.92 and becomes 418, leaving 0.92.
    const double exact = 144.0 * 128000 / 44100;
    QByteArray bytes;
    double owed = 0;
    // An MPEG-1 layer III frame holds 1152 samples, so 60000 ms gives 60000 × 44100 / 1152 / 1000
    // = 2296 frames, about 59.98 s.
    for (qint64 frame = 0; frame < qint64(ms) * 44100 / 1152 / 1000; ++frame) {
        owed += exact - 417;
        const bool padded = owed >= 1;
        if (padded)
            owed -= 1;
        // Every byte after the four-byte header is zero; only the third header byte differs
        // between a padded frame and an unpadded one.
        QByteArray header(padded ? 418 : 417, '\0');
        header[0] = char(0xFF);
        header[1] = char(0xFB);
        header[2] = char(padded ? 0x92 : 0x90);
        header[3] = char(0xC0);
        bytes += header;
    }
    return bytes;
}

} // namespace

class TestVlcEngine : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Both are written in initTestCase and loaded by several tests; awkward_path lies in a folder
    // named with spaces and Japanese, and its file name adds a '#'.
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

    // The test expects an option libVLC does not know to make the VlcEngine constructor throw
    // std::runtime_error.
    void refused_instance_throws() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 VlcEngine(QStringList{"--no-such-option-at-all"}));
    }

    // With nothing loaded, time and duration both read −1 and nothing plays, both for the
    // dummy-output player and for the default one.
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
        // The duration may miss the 3000 ms written by 50 ms, but the position right after load
        // must be exactly 0.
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
        // Polls every 5 ms until 700 ms of track have played or 10 s have passed, failing at once
        // if a read is below the one before.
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
        // After 400 ms paused the position must not have moved at all.
        QTest::qWait(400);
        QCOMPARE(player->get_time_ms(), held);

        player->set_time_ms(2000); // a seek while paused shows at once
        QCOMPARE(player->get_time_ms(), 2000);
    }

    // Each position libVLC moves to while playing comes with the moment it
    // moved there: never ahead of now, and later for each later position.
    void every_position_played_is_dated() {
        auto player = silent_player();
        player->load(plain_path);
        QTRY_VERIFY_WITH_TIMEOUT(player->media_player().state() == EngineState::Paused, 10000);
        AudioEngine& engine = player->media_player();
        player->play_pause();
        QTRY_VERIFY_WITH_TIMEOUT(player->is_playing(), 10000);
        qint64 last = engine.time_ms();
        std::optional<std::chrono::steady_clock::time_point> last_moment;
        int dated = 0;
        QElapsedTimer watch;
        watch.start();
        // Reads equal to the last one are skipped, and three distinct positions must arrive within
        // 10 s, each with a moment from moment_of_answer; an empty optional fails.
        while (dated < 3 && watch.elapsed() < 10000) {
            QTest::qWait(5);
            const qint64 answer = engine.time_ms();
            if (answer == last)
                continue;
            last = answer;
            const auto moment = engine.moment_of_answer(answer);
            QVERIFY2(moment, qPrintable(QString("%1 has no moment").arg(answer)));
            QVERIFY(*moment <= std::chrono::steady_clock::now());
            QVERIFY(!last_moment || *moment > *last_moment);
            last_moment = moment;
            ++dated;
        }
        QCOMPARE(dated, 3);
    }

    // The end of the track reads as its length, the clock never steps back on
    // the way there, and the next play starts the track over.
    void end_of_track_reads_as_length_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("start");
        // 8536 ms is 80 per cent of 10670, so about 2.1 s plays before the end.
        QTest::addRow("10.67 s flac from 80 per cent")
            << "end.flac" << qint64(10670) << qint64(8536);
        QTest::addRow("1.5 s wav from the start") << "short.wav" << qint64(1500) << qint64(0);
    }
    void end_of_track_reads_as_length() {
        QFETCH(QString, file);
        QFETCH(qint64, length);
        QFETCH(qint64, start);
        const QString path = dir.filePath(file);
        const int rate = 22050;
        // length × rate / 1000 mono samples: 10670 ms at 22050 Hz gives 235273 samples of a 440 Hz
        // sine at amplitude 0.1.
        std::vector<float> tone(std::size_t(length * rate / 1000));
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(0.1 * std::sin(2 * M_PI * 440.0 * double(i) / rate));
        const int format = file.endsWith(".flac") ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                                  : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        QVERIFY(write_sound_file(path, tone, 1, rate, format));

        auto player = silent_player();
        // An empty optional from load means no error was reported straight away.
        QVERIFY(!player->load(path));
        QTRY_VERIFY_WITH_TIMEOUT(player->media_player().state() == EngineState::Paused, 10000);
        QVERIFY(std::abs(player->get_duration_ms() - length) <= 20);
        if (start > 0)
            player->set_time_ms(start);
        player->play_pause();
        qint64 previous = player->get_time_ms();
        QElapsedTimer watch;
        watch.start();
        while (player->media_player().state() != EngineState::Ended && watch.elapsed() < 15000) {
            QTest::qWait(5);
            const qint64 now = player->get_time_ms();
            QVERIFY2(now >= previous, qPrintable(QString("%1 after %2").arg(now).arg(previous)));
            previous = now;
        }
        QCOMPARE(player->media_player().state(), EngineState::Ended);
        // At the end, time must equal the duration exactly, and both must lie within 20 ms of the
        // length written.
        QCOMPARE(player->get_time_ms(), player->get_duration_ms());
        QVERIFY(std::abs(player->get_time_ms() - length) <= 20);

        // After play is pressed from Ended and 300 ms pass, the clock must read under 800 ms, far
        // below where either row stopped.
        player->play_pause();
        QTRY_VERIFY_WITH_TIMEOUT(player->is_playing(), 10000);
        QTest::qWait(300);
        QVERIFY(player->is_playing() || player->media_player().state() == EngineState::Ended);
        const qint64 restarted = player->get_time_ms();
        QVERIFY2(restarted < 800 || (length < 800 && restarted == length),
                 qPrintable(QString::number(restarted)));
    }

    // An mp3 without a seek index (no Xing/Info header), seeked after the
    // player sat paused: the place it plays from and its length hold.
    void mp3_without_seek_index_plays_from_the_seek_data() {
        QTest::addColumn<QList<qint64>>("seeks");
        QTest::addRow("middle, then back") << QList<qint64>{30000, 10000};
        QTest::addRow("near the end, then back") << QList<qint64>{58000, 59000, 10000};
        QTest::addRow("one seek") << QList<qint64>{40000};
    }
    void mp3_without_seek_index_plays_from_the_seek() {
        QFETCH(QList<qint64>, seeks);
        const QString path = dir.filePath("no index.mp3");
        QVERIFY(write_bytes(path, padded_silent_mp3(60000)));
        const qint64 length = 60000;
        // Three fresh players each load, wait 2 s paused, seek and play the same file, and each is
        // checked on its own.
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto player = silent_player();
            QVERIFY(!player->load(path));
            QTRY_VERIFY_WITH_TIMEOUT(player->media_player().state() == EngineState::Paused, 10000);
            QTest::qWait(2000); // seeks went astray only after a while paused
            // Each seek is followed by 100 ms and a check that the duration still reads 60000
            // within 50 ms.
            for (qint64 seek : seeks) {
                player->set_time_ms(seek);
                QTest::qWait(100);
                QVERIFY(std::abs(player->get_duration_ms() - length) <= 50);
            }
            player->play_pause();
            QElapsedTimer watch;
            watch.start();
            QTRY_VERIFY_WITH_TIMEOUT(player->is_playing(), 10000);
            QTest::qWait(600);
            const qint64 at = player->get_time_ms();
            const qint64 played = watch.elapsed();
            // The position must lie between the last seek minus 50 and the last seek plus the wall
            // time since play plus 50: after seeking to 10000 with 700 ms gone, 9950 to 10750
            // passes.
            QVERIFY2(at >= seeks.last() - 50 && at <= seeks.last() + played + 50,
                     qPrintable(QString("attempt %1: %2 ms after playing from %3 the clock says %4")
                                    .arg(attempt)
                                    .arg(played)
                                    .arg(seeks.last())
                                    .arg(at)));
            QVERIFY(std::abs(player->get_duration_ms() - length) <= 50);
        }
    }

    void unplayable_files_are_reported_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        // Empty bytes leave bad.mp3 absent, because it is removed and not written again, and must
        // report FileUnreadable; a four-byte pattern repeated to 200000 bytes, or a line of text,
        // must report NotPlayable.
        QTest::addRow("missing") << QByteArray() << int(PlaybackError::Code::FileUnreadable);
        QTest::addRow("random bytes named .mp3")
            << QByteArray("\x13\x57\x9b\xdf", 4).repeated(50000)
            << int(PlaybackError::Code::NotPlayable);
        QTest::addRow("text named .mp3")
            << QByteArray("not a sound at all\n") << int(PlaybackError::Code::NotPlayable);
    }
    void unplayable_files_are_reported() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        auto player = silent_player();
        // A playable track is loaded first with no error pending, so any error seen later comes
        // from loading bad.mp3 over it.
        QVERIFY(!player->load(plain_path));
        QTRY_VERIFY_WITH_TIMEOUT(player->media_player().state() == EngineState::Paused, 10000);
        QVERIFY(!player->take_error());

        const QString path = dir.filePath("bad.mp3");
        QFile::remove(path);
        if (!bytes.isEmpty())
            QVERIFY(write_bytes(path, bytes));
        // The error may come back from load itself, or later through take_error, which is polled
        // every 50 ms for up to 15 s.
        std::optional<PlaybackError> error = player->load(path);
        QElapsedTimer watch;
        watch.start();
        while (!error && watch.elapsed() < 15000) {
            QTest::qWait(50);
            error = player->take_error();
        }
        QVERIFY(error);
        QCOMPARE(int(error->code), code);
        // The error's detail must be the path that failed.
        QCOMPARE(error->detail, path);
    }
};

QTEST_GUILESS_MAIN(TestVlcEngine)
#include "test_vlc_engine.moc"
