// The program's own sound output, heard the way a user hears it: a private
// PulseAudio server with a null sink plays what AudioPlayer (with its default
// engine) sends, and the sink's monitor is recorded and dated. The track is a
// click track whose gaps between clicks all differ, so a gap heard tells
// which part of the track is playing.

#include "playback/audio_engine.h"
#include "playback/audio_player.h"
#include "tests/support/audio_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int TRACK_RATE = 44100; // not the output's rate: the engine converts
constexpr int RECORD_RATE = 48000;
constexpr int CHUNK_FRAMES = 96; // the recorder reads 2 ms at a time

// Clicks from 300 ms on, the gap after click k being 150 + 20k ms: 16 clicks,
// the last at 4650 ms, in a 5-second track.
constexpr int CLICKS = 16;
constexpr double FIRST_CLICK_MS = 300;
constexpr double TRACK_MS = 5000;
constexpr double gap_after(int k) {
    return 150.0 + 20.0 * k;
}
double click_ms(int k) {
    double at = FIRST_CLICK_MS;
    for (int i = 0; i < k; ++i)
        at += gap_after(i);
    return at;
}
// Gaps differ by 20 ms; a heard gap further than this from every gap of the
// track is none of them. A wrong output rate is off by at least 13 ms.
constexpr double GAP_TOLERANCE_MS = 4;

// Nothing plays: the null sink's monitor gives exact zeros.
constexpr int SILENT = 50;
// A click is written at 20000; after the engine's conversion it stays far above this.
constexpr int AUDIBLE = 1000;
constexpr int LOUD = 6000;
// How long the server is stopped in the middle of playing.
constexpr int STALL_MS = 4000;
// A volume change is to be heard within this.
constexpr double VOLUME_DELAY_MS = 200;

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Polls without an event loop (libVLC needs none); false when time ran out.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const double deadline = now_ms() + timeout_ms;
    while (!condition()) {
        if (now_ms() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A silent WAV from the fixture writer, with 4 ms bursts of 3 kHz written
// over its samples at the clicks' positions.
bool write_click_track(const QString& path, int clicks = CLICKS, double track_ms = TRACK_MS) {
    if (!write_sine_wav(path, track_ms / 1000.0, TRACK_RATE, 440.0, 0))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const int length = TRACK_RATE / 250;
    QByteArray burst(length * 2, '\0');
    for (int i = 0; i < length; ++i) {
        const auto value =
            i == 0 ? qint16(20000)
                   : qint16(std::lround(20000 * std::sin(2 * M_PI * 3000.0 * i / TRACK_RATE)));
        qToLittleEndian(value, burst.data() + 2 * i);
    }
    constexpr int HEADER_BYTES = 44;
    for (int k = 0; k < clicks; ++k) {
        const qint64 first = std::llround(click_ms(k) * TRACK_RATE / 1000.0);
        if (!file.seek(HEADER_BYTES + 2 * first) || file.write(burst) != burst.size())
            return false;
    }
    return true;
}

// A 1 kHz tone from each start to its end, silence between: a short one
// near the start of the track, where a start that skips shows first, and a
// long one a second in.
constexpr double TONE_TRACK_MS = 3000;
struct Tone {
    double from_ms;
    double to_ms;
};
constexpr Tone TONES[] = {{200, 300}, {1000, TONE_TRACK_MS}};
// From play to the first sound, beyond where it lies in the track: the
// server's buffer and the engine's start (about 10 ms here).
constexpr double START_DELAY_MS = 100;
bool write_tones(const QString& path) {
    std::vector<qint16> samples(std::size_t(TONE_TRACK_MS * TRACK_RATE / 1000));
    for (const Tone& tone : TONES) {
        const auto first = std::size_t(tone.from_ms * TRACK_RATE / 1000);
        const auto last = std::min(samples.size(), std::size_t(tone.to_ms * TRACK_RATE / 1000));
        for (std::size_t i = first; i < last; ++i)
            samples[i] = qint16(
                std::lround(16000 * std::sin(2 * M_PI * 1000.0 * double(i - first) / TRACK_RATE)));
    }
    return write_wav(path, samples, TRACK_RATE);
}

// A track long enough to play on through a stall of the server.
constexpr int LONG_CLICKS = 40;
constexpr double LONG_TRACK_MS = 22000;

// The click of the track whose following gap this is.
std::optional<int> click_before_gap(double gap_ms, int clicks = CLICKS) {
    for (int k = 0; k + 1 < clicks; ++k)
        if (std::abs(gap_ms - gap_after(k)) <= GAP_TOLERANCE_MS)
            return k;
    return std::nullopt;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// What the monitor recorded so far. Each read was dated when it returned,
// less the latency the server reported for it; the date of a sample comes
// from the reads around it, so that a read that returned late moves nothing.
class Recording {
  public:
    Recording(std::vector<qint16> samples, const std::vector<double>& origins)
        : samples(std::move(samples)) {
        const std::size_t half = 100; // 0.2 s either side
        for (std::size_t i = 0; i < origins.size(); ++i) {
            const std::size_t first = i > half ? i - half : 0;
            const std::size_t last = std::min(origins.size(), i + half + 1);
            chunk_start.push_back(
                median({origins.begin() + long(first), origins.begin() + long(last)}) +
                double(i * CHUNK_FRAMES) * 1000.0 / RECORD_RATE);
        }
    }

    // The steady-clock moment sample n was heard.
    double heard_at(std::size_t n) const {
        return chunk_start[n / CHUNK_FRAMES] + double(n % CHUNK_FRAMES) * 1000.0 / RECORD_RATE;
    }
    double ends_at() const { return samples.empty() ? 0 : heard_at(samples.size() - 1); }

    // Sample indices where a click starts, heard between the two moments: the
    // first sound after 100 ms without any, that grows loud within 10 ms.
    std::vector<std::size_t> clicks(double from_ms, double to_ms) const {
        std::vector<std::size_t> found;
        std::optional<std::size_t> last_sound;
        const std::size_t quiet_needed = RECORD_RATE / 10;
        const std::size_t rise = RECORD_RATE / 100;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (std::abs(int(samples[i])) < AUDIBLE)
                continue;
            if (!last_sound || i - *last_sound > quiet_needed) {
                const std::size_t end = std::min(samples.size(), i + rise);
                const bool loud =
                    std::any_of(samples.begin() + long(i), samples.begin() + long(end),
                                [](qint16 s) { return std::abs(int(s)) >= LOUD; });
                const double at = heard_at(i);
                if (loud && at >= from_ms && at < to_ms)
                    found.push_back(i);
            }
            last_sound = i;
        }
        return found;
    }

    // When the first sound between the two moments was heard.
    std::optional<double> first_sound(double from_ms, double to_ms) const {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double at = heard_at(i);
            if (at >= from_ms && at < to_ms && std::abs(int(samples[i])) >= AUDIBLE)
                return at;
        }
        return std::nullopt;
    }

    int loudest(double from_ms, double to_ms) const {
        int peak = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double at = heard_at(i);
            if (at >= from_ms && at < to_ms)
                peak = std::max(peak, std::abs(int(samples[i])));
        }
        return peak;
    }

    // The gaps, in ms of samples recorded, between successive clicks.
    static std::vector<double> gaps(const std::vector<std::size_t>& clicks) {
        std::vector<double> result;
        for (std::size_t i = 1; i < clicks.size(); ++i)
            result.push_back(double(clicks[i] - clicks[i - 1]) * 1000.0 / RECORD_RATE);
        return result;
    }

  private:
    std::vector<qint16> samples;
    std::vector<double> chunk_start;
};

// Records a sink's monitor, mono, from construction to destruction.
class MonitorRecorder {
  public:
    explicit MonitorRecorder(const QByteArray& sink) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, RECORD_RATE, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = CHUNK_FRAMES * 2;
        int error = 0;
        stream = pa_simple_new(nullptr, "kantrel-test", PA_STREAM_RECORD, sink + ".monitor",
                               "recorder", &format, nullptr, &attr, &error);
        if (!stream) {
            failure = pa_strerror(error);
            return;
        }
        // Silence played all along keeps the sink running between players,
        // so that the monitor's flow (and the dates read from it) never
        // stalls when a player comes or goes.
        pa_buffer_attr keep_attr{};
        keep_attr.maxlength = std::uint32_t(-1);
        keep_attr.tlength = RECORD_RATE / 50 * 2; // 20 ms
        keep_attr.prebuf = std::uint32_t(-1);
        keep_attr.minreq = std::uint32_t(-1);
        keeper = pa_simple_new(nullptr, "kantrel-test", PA_STREAM_PLAYBACK, sink, "keep running",
                               &format, nullptr, &keep_attr, &error);
        if (!keeper) {
            failure = pa_strerror(error);
            return;
        }
        keeping = std::thread([this] {
            const std::vector<qint16> silence(CHUNK_FRAMES * 5);
            int error = 0;
            while (!stop &&
                   pa_simple_write(keeper, silence.data(), silence.size() * 2, &error) == 0) {
            }
        });
        worker = std::thread([this] { run(); });
        // A null sink nobody listened to renders in blocks of seconds: the
        // monitor's first data comes late and in bursts, and for a second or
        // so the server reports a latency far beyond the truth. Everything is
        // dropped until a quarter of a second has come in small steps, with a
        // small latency and every read placing sample 0 at the same moment.
        const double deadline = now_ms() + 5000;
        while (now_ms() < deadline) {
            sleep_ms(250);
            std::lock_guard lock(mutex);
            const auto [low, high] = std::minmax_element(origins.begin(), origins.end());
            const bool steady = origins.size() >= 100 && *high - *low < 15 &&
                                *std::max_element(latencies.begin(), latencies.end()) < 50;
            samples.clear();
            origins.clear();
            latencies.clear();
            if (steady)
                return;
        }
        failure = "the monitor gave no sound";
    }
    ~MonitorRecorder() {
        stop = true;
        if (worker.joinable())
            worker.join();
        if (keeping.joinable())
            keeping.join();
        if (keeper)
            pa_simple_free(keeper);
        if (stream)
            pa_simple_free(stream);
    }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    const char* error() const { return failure; }

    // The recording once it holds what was heard up to `until_ms` (or after
    // two seconds, if the server fell behind).
    Recording through(double until_ms) {
        const double deadline = now_ms() + 2000;
        for (;;) {
            Recording recording = snapshot();
            if (recording.ends_at() >= until_ms || now_ms() > deadline)
                return recording;
            sleep_ms(10);
        }
    }

  private:
    Recording snapshot() {
        std::lock_guard lock(mutex);
        return Recording(samples, origins);
    }

    void run() {
        std::vector<qint16> chunk(CHUNK_FRAMES);
        while (!stop) {
            int error = 0;
            if (pa_simple_read(stream, chunk.data(), chunk.size() * 2, &error) < 0)
                return;
            const double arrived = now_ms();
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            std::lock_guard lock(mutex);
            samples.insert(samples.end(), chunk.begin(), chunk.end());
            origins.push_back(arrived - double(latency) / 1000.0 -
                              double(samples.size()) * 1000.0 / RECORD_RATE);
            latencies.push_back(double(latency) / 1000.0);
        }
    }

    pa_simple* stream = nullptr;
    pa_simple* keeper = nullptr;
    const char* failure = nullptr;
    std::thread worker;
    std::thread keeping;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::vector<qint16> samples;
    std::vector<double> origins;   // per read: the moment sample 0 was heard, as it saw it
    std::vector<double> latencies; // per read, ms
};

QString describe(const std::vector<double>& values) {
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'f', 1);
    return parts.join(' ');
}

} // namespace

class TestSoundServerOutput : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<QProcess> server; // its destructor ends the server, whatever happens
    QByteArray sink;
    QString track;
    QString tones;
    QString long_clicks;
    std::unique_ptr<MonitorRecorder> recorder; // goes before the server

    QByteArray pactl(const QStringList& arguments) {
        QProcess process;
        process.start("pactl", arguments);
        process.waitForFinished(5000);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
                   ? process.readAllStandardOutput()
                   : QByteArray();
    }

    // A player with the track loaded, standing at its start.
    std::unique_ptr<AudioPlayer> loaded_player(const QString& path = {}) {
        auto player = std::make_unique<AudioPlayer>();
        if (player->load(path.isEmpty() ? track : path))
            return nullptr;
        if (!wait_until([&] { return player->media_player().state() == EngineState::Paused; },
                        10000))
            return nullptr;
        return player;
    }

    // Plays until the position heard reaches `ms`; false if it never does.
    static bool play_until_heard(AudioPlayer& player, double ms) {
        player.play_pause();
        return wait_until([&] { return double(player.get_time_ms()) >= ms; }, 5000);
    }

    // The private server, with its sink and the recorder on its monitor.
    void start_server() {
        const QString dir = runtime->path();
        QStringList arguments{"-n",
                              "-F",
                              "/dev/null",
                              "--daemonize=no",
                              "--exit-idle-time=20", // if this process dies without ending it
                              "--log-target=stderr",
                              "--log-level=error",
                              "--load=module-native-protocol-unix auth-anonymous=1 socket=" + dir +
                                  "/native",
                              "--load=" + sink_module()};
        if (geteuid() == 0)
            arguments << "--system=no"
                      << "--disallow-exit=no";
        server = std::make_unique<QProcess>();
        server->setStandardErrorFile(dir + "/server.log", QIODevice::Append);
        server->start("pulseaudio", arguments);
        QVERIFY(server->waitForStarted(5000));
        const bool answered = wait_until([&] { return !pactl({"info"}).isEmpty(); }, 10000);
        if (!answered) {
            QFile log(dir + "/server.log");
            log.open(QIODevice::ReadOnly);
            QFAIL(qPrintable("the private sound server did not start: " + log.readAll()));
        }
        start_recorder();
    }
    void start_recorder() {
        recorder.reset();
        recorder = std::make_unique<MonitorRecorder>(sink);
        QVERIFY2(!recorder->error(), recorder->error());
    }
    QString sink_module() const {
        return "module-null-sink rate=48000 sink_name=" + QString::fromLatin1(sink);
    }
    bool program_stream_there() {
        return pactl({"list", "sink-inputs"}).contains("application.name = \"Kantrel\"");
    }

  private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
            QStandardPaths::findExecutable("pactl").isEmpty())
            QSKIP("needs pulseaudio and pactl (scripts/install_deps.sh installs them)");

        runtime = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kantrel-sound-test-XXXXXX");
        QVERIFY(runtime->isValid());
        const QString dir = runtime->path();
        sink = "kantrel_sound_test_" + QByteArray::number(QCoreApplication::applicationPid());
        track = dir + "/clicks.wav";
        QVERIFY(write_click_track(track));
        tones = dir + "/tones.wav";
        QVERIFY(write_tones(tones));
        long_clicks = dir + "/long_clicks.wav";
        QVERIFY(write_click_track(long_clicks, LONG_CLICKS, LONG_TRACK_MS));

        // Every client in this process (the player's output, the recorder,
        // pactl) talks to the private server only, and none starts one.
        QFile config(dir + "/client.conf");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("autospawn = no\n");
        config.close();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
        qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(dir + "/pulse"));
        qputenv("PULSE_STATE_PATH", QFile::encodeName(dir + "/state"));
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(dir + "/client.conf"));
        qputenv("HOME", QFile::encodeName(dir));
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir + "/native"));

        start_server();
    }

    void cleanupTestCase() {
        recorder.reset();
        if (server) {
            server->terminate();
            if (!server->waitForFinished(3000))
                server->kill();
            server.reset();
        }
    }

    // The whole track: every click heard, spaced as written (a wrong sample
    // rate or channel count spreads or squeezes them), through the program's
    // own stream; the end of the track is reached once the last sound was
    // heard, and playing again starts the sound again.
    void plays_the_track_to_its_end() {
        auto player = loaded_player();
        QVERIFY(player);
        AudioEngine& engine = player->media_player();

        const double started = now_ms();
        player->play_pause();
        QVERIFY(wait_until([&] { return player->is_playing(); }, 5000));
        QTRY_VERIFY_WITH_TIMEOUT(
            pactl({"list", "sink-inputs"}).contains("application.name = \"Kantrel\""), 3000);

        QVERIFY2(
            wait_until([&] { return engine.state() == EngineState::Ended; }, int(TRACK_MS) + 3000),
            "the end of the track was not reached");
        const double ended = now_ms();
        Recording recording = recorder->through(ended);
        const auto clicks = recording.clicks(started, ended + 1000);
        const auto gaps = Recording::gaps(clicks);
        QVERIFY2(
            clicks.size() == CLICKS,
            qPrintable(QString("%1 clicks heard, gaps %2").arg(clicks.size()).arg(describe(gaps))));
        for (int k = 0; k + 1 < CLICKS; ++k)
            QVERIFY2(std::abs(gaps[k] - gap_after(k)) <= GAP_TOLERANCE_MS,
                     qPrintable(QString("gap %1: %2 ms heard, %3 ms in the track")
                                    .arg(k)
                                    .arg(gaps[k])
                                    .arg(gap_after(k))));
        // The last click is 350 ms before the end of the track: the end comes
        // after it was heard, and not long after the track's length.
        const double last_heard = recording.heard_at(clicks.back());
        QVERIFY2(ended >= last_heard,
                 qPrintable(QString("ended %1 ms before the last click").arg(last_heard - ended)));
        QVERIFY2(ended - started <= TRACK_MS + 1500,
                 qPrintable(QString("ended %1 ms after play").arg(ended - started)));

        const double again = now_ms();
        player->play_pause();
        QVERIFY(wait_until([&] { return player->is_playing(); }, 5000));
        sleep_ms(1200);
        const auto replayed = recorder->through(now_ms()).clicks(again, now_ms());
        QVERIFY2(replayed.size() >= 2,
                 qPrintable(QString("%1 clicks heard after playing again").arg(replayed.size())));
    }

    // Paused in the middle of a gap: nothing is heard from 100 ms after the
    // pause until the resume, and the resume goes on with the very next click.
    void pause_silences_and_resume_goes_on() {
        auto player = loaded_player();
        QVERIFY(player);

        const double started = now_ms();
        QVERIFY(play_until_heard(*player, (click_ms(5) + click_ms(6)) / 2));
        const double paused = now_ms();
        player->play_pause();
        QVERIFY(wait_until([&] { return !player->is_playing(); }, 2000));
        sleep_ms(800);
        const double resumed = now_ms();
        player->play_pause();
        sleep_ms(1300);

        const Recording recording = recorder->through(now_ms());
        QCOMPARE_LT(recording.loudest(paused + 100, resumed), SILENT);

        const auto before = recording.clicks(started, paused);
        QCOMPARE(before.size(), std::size_t(6));
        const auto after = Recording::gaps(recording.clicks(resumed, now_ms()));
        QVERIFY2(after.size() >= 2, qPrintable("gaps after the resume: " + describe(after)));
        for (std::size_t i = 0; i < after.size(); ++i)
            QVERIFY2(click_before_gap(after[i]) == std::optional<int>(6 + int(i)),
                     qPrintable("gaps after the resume: " + describe(after)));
    }

    // A speed chosen while standing at the start, before the first play
    // (one, or one after another): each tone of the track is heard where it
    // lies, at that speed, from play on, and the clock shows its place then.
    // (Clicks would not do here: the time-stretcher drops or doubles a click
    // this short.)
    void speed_set_while_paused_starts_where_it_stands_data() {
        QTest::addColumn<QList<double>>("rates");
        QTest::newRow("1.0x untouched") << QList<double>{};
        QTest::newRow("0.5x") << QList<double>{0.5};
        QTest::newRow("0.75x") << QList<double>{0.75};
        QTest::newRow("1.5x") << QList<double>{1.5};
        QTest::newRow("2.0x") << QList<double>{2.0};
        QTest::newRow("1.5x then back to 1.0x") << QList<double>{1.5, 1.0};
        QTest::newRow("0.5x then 2.0x") << QList<double>{0.5, 2.0};
    }
    void speed_set_while_paused_starts_where_it_stands() {
        QFETCH(QList<double>, rates);
        auto player = loaded_player(tones);
        QVERIFY(player);
        for (double rate : rates) {
            player->set_rate(rate);
            sleep_ms(300); // a user types one speed, then the next
        }
        const double rate = player->get_rate();

        const double started = now_ms();
        player->play_pause();
        // The clock as the window reads it, to compare with what was heard.
        std::vector<std::pair<double, qint64>> shown;
        const double until = started + TONES[1].from_ms / rate + 1200;
        while (now_ms() < until) {
            shown.emplace_back(now_ms(), player->get_time_ms());
            sleep_ms(2);
        }
        const Recording recording = recorder->through(now_ms());
        double looked_from = started;
        for (const Tone& tone : TONES) {
            const double due = started + tone.from_ms / rate;
            const std::optional<double> onset = recording.first_sound(looked_from, now_ms());
            QVERIFY2(onset,
                     qPrintable(QString("the tone at %1 ms was not heard").arg(tone.from_ms)));
            // A track skipped at the start makes a tone come early (or not at
            // all); a clock started ahead of the sound makes it late.
            QVERIFY2(*onset - due >= -20 && *onset - due <= START_DELAY_MS,
                     qPrintable(QString("the tone at %1 ms was heard %2 ms after its place")
                                    .arg(tone.from_ms)
                                    .arg(*onset - due)));
            looked_from = started + (tone.to_ms + 100) / rate;
            // The clock holds its standing answer until the engine's first
            // refresh, a quarter of a second after play: only the later tone
            // tells whether it runs with the sound.
            if (tone.from_ms < 500)
                continue;
            const auto at = std::lower_bound(shown.begin(), shown.end(), *onset,
                                             [](const auto& s, double t) { return s.first < t; });
            QVERIFY(at != shown.end());
            QVERIFY2(std::abs(double(at->second) - tone.from_ms) <= 40,
                     qPrintable(QString("the clock showed %1 when the tone at %2 ms was heard")
                                    .arg(at->second)
                                    .arg(tone.from_ms)));
        }
    }

    // The server stops answering for a while (a stalled machine, a debugger)
    // and then goes on: what fell due meanwhile is never heard, and what is
    // heard after is heard when the clock shows it.
    void a_stalled_server_goes_on_with_the_clock() {
        auto player = loaded_player(long_clicks);
        QVERIFY(player);
        QVERIFY(play_until_heard(*player, 1000));
        const auto pid = pid_t(server->processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        sleep_ms(STALL_MS);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        const double resumed = now_ms();

        std::vector<std::pair<double, qint64>> shown;
        while (now_ms() < resumed + 6000) {
            shown.emplace_back(now_ms(), player->get_time_ms());
            sleep_ms(2);
        }
        const Recording recording = recorder->through(now_ms());
        // The recorder's own dates settle within a second of the stall; a
        // click heard after the last reading of the clock has nothing to
        // compare with (a slow build may record well past it).
        const auto clicks = recording.clicks(resumed + 1000, shown.back().first);
        const auto gaps = Recording::gaps(clicks);
        QVERIFY2(gaps.size() >= 5, qPrintable("gaps after the stall: " + describe(gaps)));
        std::optional<int> previous;
        for (std::size_t i = 0; i < gaps.size(); ++i) {
            const std::optional<int> k = click_before_gap(gaps[i], LONG_CLICKS);
            QVERIFY2(k && (!previous || *k == *previous + 1),
                     qPrintable("gaps after the stall: " + describe(gaps)));
            previous = k;
            const double heard = recording.heard_at(clicks[i]);
            const auto at = std::lower_bound(shown.begin(), shown.end(), heard,
                                             [](const auto& s, double t) { return s.first < t; });
            QVERIFY(at != shown.end());
            const double off = double(at->second) - click_ms(*k);
            qInfo("click %d heard %.0f ms after the stall, the clock %.0f ms off", *k,
                  heard - resumed, off);
            QVERIFY2(std::abs(off) <= 40, qPrintable(QString("click %1 heard with the clock %2 ms "
                                                             "off")
                                                         .arg(*k)
                                                         .arg(off)));
        }
    }

    // A seek made while playing: what follows is the track from the new place,
    // nothing left over from the old one after 150 ms.
    void seek_while_playing_goes_on_from_there() {
        auto player = loaded_player();
        QVERIFY(player);

        QVERIFY(play_until_heard(*player, (click_ms(3) + click_ms(4)) / 2));
        const double seeked = now_ms();
        // 150 ms before click 11, 550 ms after click 10.
        player->set_time_ms(qint64(click_ms(11) - 150));
        sleep_ms(1500);

        const Recording recording = recorder->through(now_ms());
        const auto gaps = Recording::gaps(recording.clicks(seeked + 150, now_ms()));
        QVERIFY2(gaps.size() >= 2, qPrintable("gaps after the seek: " + describe(gaps)));
        for (std::size_t i = 0; i < gaps.size(); ++i)
            QVERIFY2(click_before_gap(gaps[i]) == std::optional<int>(11 + int(i)),
                     qPrintable("gaps after the seek: " + describe(gaps)));
    }

    // The window's volume call while playing reaches what is heard: at 0 the
    // recording is silent, and turned back up the clicks return.
    void zero_volume_is_silent() {
        auto player = loaded_player();
        QVERIFY(player);

        const double started = now_ms();
        QVERIFY(play_until_heard(*player, (click_ms(3) + click_ms(4)) / 2));
        const double muted = now_ms();
        player->media_player().set_volume(0);
        // Turned up again 150 ms before click 11.
        QVERIFY(
            wait_until([&] { return double(player->get_time_ms()) >= click_ms(11) - 150; }, 5000));
        const double restored = now_ms();
        player->media_player().set_volume(100);
        sleep_ms(1900);

        const Recording recording = recorder->through(now_ms());
        QCOMPARE(recording.clicks(started, muted).size(), std::size_t(4));
        // The volume is applied as the sound goes to the server, not as
        // libVLC decodes, over a second ahead of what is heard.
        QCOMPARE_LT(recording.loudest(muted + VOLUME_DELAY_MS, restored), SILENT);
        QCOMPARE_GE(recording.clicks(restored + VOLUME_DELAY_MS, restored + 1000).size(),
                    std::size_t(2));
        QCOMPARE_GE(recording.clicks(restored, now_ms()).size(), std::size_t(1));
    }

    // The volume the window sets right after loading, before the first play,
    // holds from the first sound on.
    void volume_set_before_playing_holds() {
        auto player = loaded_player();
        QVERIFY(player);
        player->media_player().set_volume(0);
        const double started = now_ms();
        player->play_pause();
        QVERIFY(
            wait_until([&] { return double(player->get_time_ms()) >= click_ms(3) + 100; }, 5000));
        sleep_ms(200);
        const Recording recording = recorder->through(now_ms());
        QCOMPARE_LT(recording.loudest(started, now_ms()), SILENT);
    }

    // Closing the window destroys the player whatever it is doing; that
    // returns at once and the program's stream leaves the server.
    void destroying_the_player_returns_promptly_data() {
        QTest::addColumn<QString>("doing");
        QTest::newRow("playing") << "playing";
        QTest::newRow("paused") << "paused";
        QTest::newRow("ended") << "ended";
    }
    void destroying_the_player_returns_promptly() {
        QFETCH(QString, doing);
        auto player = loaded_player();
        QVERIFY(player);
        if (doing == "ended")
            player->set_time_ms(qint64(TRACK_MS) - 300);
        QVERIFY(play_until_heard(*player, doing == "ended" ? TRACK_MS - 200 : 1000));
        if (doing == "paused") {
            player->play_pause();
            QVERIFY(wait_until([&] { return !player->is_playing(); }, 2000));
        }
        if (doing == "ended")
            QVERIFY(wait_until([&] { return player->media_player().state() == EngineState::Ended; },
                               3000));
        QVERIFY(pactl({"list", "sink-inputs"}).contains("application.name = \"Kantrel\""));

        QElapsedTimer timer;
        timer.start();
        player.reset();
        QCOMPARE_LT(timer.elapsed(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !pactl({"list", "sink-inputs"}).contains("application.name = \"Kantrel\""), 2000);
    }

    // The server goes away while playing (killed, or its only sink removed)
    // and comes back: the user is told the sound is lost, and the next play
    // brings it back to the server within a second, without reopening the
    // track, going on where the clock stands. Last, as it restarts the server.
    void lost_sound_is_told_and_comes_back_on_play_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("server killed and started again") << true;
        QTest::newRow("sink removed and loaded again") << false;
    }
    void lost_sound_is_told_and_comes_back_on_play() {
        QFETCH(bool, killed);
        auto player = loaded_player(long_clicks);
        QVERIFY(player);
        QVERIFY(play_until_heard(*player, 1000));
        QCOMPARE(player->take_sound_notice(), std::nullopt);

        recorder.reset();
        if (killed) {
            server->kill();
            QVERIFY(server->waitForFinished(3000));
        } else {
            const QByteArray modules = pactl({"list", "short", "modules"});
            QByteArray index;
            for (const QByteArray& line : modules.split('\n'))
                if (line.contains("module-null-sink"))
                    index = line.split('\t').value(0);
            QVERIFY(!index.isEmpty());
            pactl({"unload-module", QString::fromLatin1(index)});
        }
        std::optional<SoundNotice> told;
        QVERIFY(wait_until([&] { return (told = player->take_sound_notice()).has_value(); }, 1000));
        QCOMPARE(told, std::optional(SoundNotice::SoundLost));

        if (killed) {
            start_server();
        } else {
            pactl(QStringList{"load-module"} + sink_module().split(' '));
            start_recorder();
        }
        if (QTest::currentTestFailed())
            return;
        player->play_pause();
        sleep_ms(300);
        const double played = now_ms();
        player->play_pause();
        QVERIFY(wait_until([&] { return program_stream_there(); }, 1000));
        QVERIFY(wait_until([&] { return (told = player->take_sound_notice()).has_value(); }, 1000));
        QCOMPARE(told, std::optional(SoundNotice::SoundBack));

        std::vector<std::pair<double, qint64>> shown;
        while (now_ms() < played + 3000) {
            shown.emplace_back(now_ms(), player->get_time_ms());
            sleep_ms(2);
        }
        const Recording recording = recorder->through(now_ms());
        const auto clicks = recording.clicks(played, now_ms());
        const auto gaps = Recording::gaps(clicks);
        QVERIFY2(gaps.size() >= 2, qPrintable("gaps after playing again: " + describe(gaps)));
        for (std::size_t i = 0; i < gaps.size(); ++i) {
            const std::optional<int> k = click_before_gap(gaps[i], LONG_CLICKS);
            QVERIFY2(k, qPrintable("gaps after playing again: " + describe(gaps)));
            const double heard = recording.heard_at(clicks[i]);
            const auto at = std::lower_bound(shown.begin(), shown.end(), heard,
                                             [](const auto& s, double t) { return s.first < t; });
            QVERIFY(at != shown.end());
            QVERIFY2(
                std::abs(double(at->second) - click_ms(*k)) <= 40,
                qPrintable(
                    QString("click %1 heard with the clock showing %2").arg(*k).arg(at->second)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSoundServerOutput)
#include "test_sound_server_output.moc"
