#pragma once

// What the heard-time benchmarks share: a recording of a PulseAudio sink's
// monitor whose every sample is dated on the monotonic clock, the click
// onsets found in it, and the click tracks with their true positions.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

inline constexpr int RECORD_RATE = 48000;
inline constexpr int CHUNK_FRAMES = 96; // 2 ms: the recorder reads in steps this small

inline double ms_since_epoch(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}
inline double now_ms() {
    return ms_since_epoch(Clock::now());
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * double(values.size() - 1) + 0.5)];
}

inline std::vector<double> absolute(std::vector<double> values) {
    for (double& v : values)
        v = std::abs(v);
    return values;
}

// Sample indices where a click starts: the first sound after at least 100 ms
// without any, when it grows loud within 10 ms (a resampler's ringing comes a
// few samples early). Time stretching repeats pieces of a click; only the
// first piece counts, as only that one makes a listener press.
inline std::vector<std::size_t> onsets(const std::vector<std::int16_t>& samples, int rate) {
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    std::vector<std::size_t> found;
    if (peak < 1000)
        return found;
    const int loud = peak * 3 / 10;
    const int audible = peak / 20;
    const std::size_t quiet_needed = std::size_t(rate) / 10;
    const std::size_t rise = std::size_t(rate) / 100;
    std::optional<std::size_t> last_sound;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) < audible)
            continue;
        if (!last_sound || i - *last_sound > quiet_needed) {
            for (std::size_t j = i; j < std::min(samples.size(), i + rise); ++j) {
                if (std::abs(int(samples[j])) >= loud) {
                    found.push_back(i);
                    break;
                }
            }
        }
        last_sound = i;
    }
    return found;
}

// The rate the tracks' decoded truth is read at.
constexpr int TRUTH_RATE = 44100;

struct Track {
    QString name;
    QString path;
    std::vector<double> clicks_ms; // true positions
};

// NAME=TRACK:DECODED.raw, the raw file the track decoded to signed 16-bit
// mono at TRUTH_RATE.
inline std::optional<Track> read_track(const QString& argument) {
    const int eq = argument.indexOf('=');
    const int colon = argument.lastIndexOf(':');
    if (eq < 0 || colon < eq)
        return std::nullopt;
    QFile raw(argument.mid(colon + 1));
    if (!raw.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = raw.readAll();
    std::vector<std::int16_t> samples(std::size_t(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    Track track{argument.left(eq), argument.mid(eq + 1, colon - eq - 1), {}};
    for (std::size_t i : onsets(samples, TRUTH_RATE))
        track.clicks_ms.push_back(double(i) * 1000.0 / TRUTH_RATE);
    return track;
}

// Records the sink's monitor from construction to destruction. Each read is
// dated when it returns; the server's latency report says how long before
// that the last sample of the read passed the sink. Sample n was therefore
// heard at origin + n / rate, with the origin the median over all reads.
class Recorder {
  public:
    // Called on the recorder's thread as soon as a click's start has been
    // read, with the moment it was heard; what is done there delays the
    // next read, so it should be short.
    using Listener = std::function<void(double heard_ms)>;

    explicit Recorder(const char* sink) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, RECORD_RATE, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = CHUNK_FRAMES * 2;
        const std::string source = std::string(sink) + ".monitor";
        int error = 0;
        stream = pa_simple_new(nullptr, "kantrel-bench", PA_STREAM_RECORD, source.c_str(),
                               "recorder", &format, nullptr, &attr, &error);
        if (!stream) {
            std::fprintf(stderr, "recorder: %s\n", pa_strerror(error));
            return;
        }
        worker = std::thread([this] { run(); });
    }
    ~Recorder() {
        stop = true;
        if (worker.joinable())
            worker.join();
        if (stream)
            pa_simple_free(stream);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    bool ok() const { return stream != nullptr; }

    // Watches the recording live from now on. The levels are absolute (the
    // peak is not known in advance): a sample of at least `audible` after
    // 100 ms without one starts a click when one of `loud` follows within
    // 10 ms, as onsets() has it.
    void listen(Listener listener, int audible, int loud) {
        std::lock_guard lock(mutex);
        this->listener = std::move(listener);
        live_audible = audible;
        live_loud = loud;
        live_from = samples.size();
        live_last_sound.reset();
        live_candidate.reset();
    }
    void stop_listening() {
        std::lock_guard lock(mutex);
        listener = nullptr;
    }

    // The heard moments (monotonic ms) of the clicks recorded between two
    // moments. Each sample is dated by the median origin of the reads within
    // `half_window` reads of it: wider rides out a latency report thrown off
    // when a stream starts on the sink, narrower follows dropped samples.
    std::vector<double> clicks_heard(double from_ms, double to_ms, std::size_t half_window = 250) {
        std::lock_guard lock(mutex);
        std::vector<double> heard;
        if (origins.empty())
            return heard;
        std::vector<std::int16_t> part;
        std::vector<double> moments;
        for (std::size_t n = 0; n < samples.size(); ++n) {
            const double moment = heard_at(n, half_window);
            if (moment >= from_ms && moment < to_ms) {
                part.push_back(samples[n]);
                moments.push_back(moment);
            }
        }
        for (std::size_t i : onsets(part, RECORD_RATE))
            heard.push_back(moments[i]);
        return heard;
    }

  private:
    // The origin is taken over the second around a sample rather than the
    // whole recording: the server drops samples now and then when the
    // machine is busy, and every drop moves the origin of what follows.
    double heard_at(std::size_t n, std::size_t half) {
        const std::size_t chunk = std::min(n / CHUNK_FRAMES, origins.size() - 1);
        if (window_chunk != chunk || window_half != half) {
            const std::size_t first = chunk > half ? chunk - half : 0;
            const std::size_t last = std::min(origins.size(), chunk + half);
            window_origin =
                percentile({origins.begin() + long(first), origins.begin() + long(last)}, 0.5);
            window_chunk = chunk;
            window_half = half;
        }
        return window_origin + double(n) * 1000.0 / RECORD_RATE;
    }

    // The clicks started in the samples read since the last look, dated
    // with the newest read's origin alone: only what is already recorded
    // can be used while listening.
    std::vector<double> live_onsets() {
        std::vector<double> found;
        if (!listener)
            return found;
        const std::size_t quiet_needed = RECORD_RATE / 10;
        const std::size_t rise = RECORD_RATE / 100;
        for (std::size_t i = live_from; i < samples.size(); ++i) {
            const int level = std::abs(int(samples[i]));
            if (live_candidate && i - *live_candidate >= rise)
                live_candidate.reset();
            if (level < live_audible)
                continue;
            if (!live_last_sound || i - *live_last_sound > quiet_needed)
                live_candidate = i;
            live_last_sound = i;
            if (live_candidate && level >= live_loud) {
                found.push_back(origins.back() + double(*live_candidate) * 1000.0 / RECORD_RATE);
                live_candidate.reset();
            }
        }
        live_from = samples.size();
        return found;
    }

    void run() {
        std::vector<std::int16_t> chunk(CHUNK_FRAMES);
        while (!stop) {
            int error = 0;
            if (pa_simple_read(stream, chunk.data(), chunk.size() * 2, &error) < 0)
                return;
            const double arrived = now_ms();
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            std::vector<double> heard;
            Listener told;
            {
                std::lock_guard lock(mutex);
                samples.insert(samples.end(), chunk.begin(), chunk.end());
                origins.push_back(arrived - double(latency) / 1000.0 -
                                  double(samples.size()) * 1000.0 / RECORD_RATE);
                heard = live_onsets();
                if (!heard.empty())
                    told = listener;
            }
            for (double moment : heard)
                told(moment);
        }
    }

    pa_simple* stream = nullptr;
    std::thread worker;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::vector<std::int16_t> samples;
    std::vector<double> origins; // one per read of CHUNK_FRAMES samples
    std::size_t window_chunk = std::size_t(-1);
    std::size_t window_half = 0;
    double window_origin = 0;

    Listener listener;
    int live_audible = 0;
    int live_loud = 0;
    std::size_t live_from = 0;
    std::optional<std::size_t> live_last_sound;
    std::optional<std::size_t> live_candidate;
};
