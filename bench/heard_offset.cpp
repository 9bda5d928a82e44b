// How far AudioPlayer::get_time_ms is from what a listener hears. The player
// plays a click track through a PulseAudio sink (the script starts a private
// server with a null sink); this program records the sink's monitor, dates
// every recorded sample on the monotonic clock and reads the player's clock
// at the moment each click is heard. The difference from the click's true
// position (found in the decoded track) is the error a user pressing a key
// exactly on the sound would get in the stamped time.
//
// Usage: heard_offset SINK NAME=TRACK:DECODED.raw [NAME=TRACK:DECODED.raw ...]
// DECODED.raw is the track decoded to signed 16-bit mono at 44100 Hz, the
// truth the click positions are read from. KANTREL_HEARD_RUNS sets the runs
// per condition (default 2; twice that at 1.0x from the start);
// KANTREL_HEARD_ONLY keeps only the conditions whose name contains one of its
// '|'-separated texts; KANTREL_HEARD_RATES replaces the rates measured;
// KANTREL_HEARD_DEBUG prints every click heard to standard error;
// KANTREL_HEARD_POLL_MS reads the clock that seldom (the window's tick is
// 50 ms) instead of every millisecond, and carries the reading before each
// click on to the moment it was heard.

#include "bench/monitor_recorder.h"
#include "playback/audio_engine.h"
#include "playback/audio_player.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Clicks are this far apart in the track; a clock further off than half of it
// could be matched to the wrong click, so such readings are counted, not used.
constexpr double CLICK_SPACING_MS = 800.0;
constexpr double MATCH_LIMIT_MS = CLICK_SPACING_MS / 2 - 10;

// Checks the recorder against a stream whose timing the server reports: a
// click every 300 ms written straight to the sink, each dated by the
// server's playback latency, the same notion of "played" the sink has.
std::vector<double> check_recorder(const char* sink, Recorder& recorder) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, RECORD_RATE, 1};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = CHUNK_FRAMES * 2 * 10;
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    int error = 0;
    pa_simple* out = pa_simple_new(nullptr, "kantrel-bench", PA_STREAM_PLAYBACK, sink, "check",
                                   &format, nullptr, &attr, &error);
    if (!out)
        return {};
    const int total = RECORD_RATE * 4;
    const int period = RECORD_RATE * 3 / 10;
    std::vector<double> origins;
    std::vector<qint16> chunk(CHUNK_FRAMES);
    const double started = now_ms();
    for (int written = 0; written < total; written += CHUNK_FRAMES) {
        for (int i = 0; i < CHUNK_FRAMES; ++i) {
            const int n = written + i;
            const int in_click = (n % period) - period / 2;
            chunk[i] = in_click >= 0 && in_click < RECORD_RATE / 250
                           ? qint16(20000 * std::sin(2 * M_PI * 3000.0 * in_click / RECORD_RATE))
                           : 0;
            if (in_click == 0)
                chunk[i] = 20000; // the click starts on this very sample
        }
        pa_simple_write(out, chunk.data(), chunk.size() * 2, &error);
        const double after = now_ms();
        const pa_usec_t latency = pa_simple_get_latency(out, &error);
        origins.push_back(after + double(latency) / 1000.0 -
                          double(written + CHUNK_FRAMES) * 1000.0 / RECORD_RATE);
    }
    pa_simple_drain(out, &error);
    pa_simple_free(out);
    std::this_thread::sleep_for(200ms);

    const double origin = percentile(origins, 0.5);
    std::vector<double> errors;
    for (double heard : recorder.clicks_heard(started, now_ms())) {
        const double position = heard - origin;
        const double expected =
            std::round((position * RECORD_RATE / 1000.0 - period / 2.0) / period) * period +
            period / 2.0;
        errors.push_back(position - expected * 1000.0 / RECORD_RATE);
    }
    return errors;
}

enum class Kind { Start, Seek, Resume, RateChange };

struct Condition {
    Kind kind;
    double rate;
    const char* label() const {
        switch (kind) {
        case Kind::Start:
            return "from the start";
        case Kind::Seek:
            return "after a seek";
        case Kind::Resume:
            return "after pause/resume";
        case Kind::RateChange:
            return "changed from 1.0x";
        }
        return "";
    }
};

struct Reading {
    double wall;
    qint64 clock;
    qint64 engine;
};

std::chrono::milliseconds poll_interval() {
    static const std::chrono::milliseconds every = [] {
        const char* text = std::getenv("KANTREL_HEARD_POLL_MS");
        return std::chrono::milliseconds(text ? std::max(1, std::atoi(text)) : 1);
    }();
    return every;
}

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct RunResult {
    std::vector<double> clock_offsets;
    std::vector<double> engine_offsets;
    int unmatched = 0;
    bool played = false;
};

// The reading at a moment, from the readings taken every millisecond.
std::optional<Reading> reading_at(const std::vector<Reading>& readings, double wall) {
    const auto after = std::lower_bound(readings.begin(), readings.end(), wall,
                                        [](const Reading& r, double w) { return r.wall < w; });
    if (after == readings.begin() || after == readings.end())
        return std::nullopt;
    const Reading& before = *(after - 1);
    // The reading just before the heard moment, carried on to it, is what a
    // key press at that moment would stamp.
    return before;
}

std::optional<double> offset_to_nearest(const std::vector<double>& clicks, double value) {
    const auto next = std::lower_bound(clicks.begin(), clicks.end(), value);
    double best = INFINITY;
    if (next != clicks.end())
        best = *next - value;
    if (next != clicks.begin() && std::abs(value - *(next - 1)) < std::abs(best))
        best = *(next - 1) - value;
    if (std::abs(best) > MATCH_LIMIT_MS)
        return std::nullopt;
    return -best;
}

RunResult run_once(const Track& track, const Condition& condition, int run, Recorder& recorder) {
    RunResult result;
    AudioPlayer player; // the program's own player, with its default output
    AudioEngine& engine = player.media_player();
    player.load(track.path);
    if (!wait_for([&] { return engine.state() == EngineState::Paused; }, 10s))
        return result;
    std::this_thread::sleep_for(300ms);
    player.set_rate(condition.kind == Kind::RateChange ? 1.0 : condition.rate);

    std::vector<Reading> readings;
    auto sample_for = [&](double span_ms) {
        const double until = now_ms() + span_ms;
        while (now_ms() < until) {
            const qint64 clock = player.get_time_ms();
            readings.push_back({now_ms(), clock, engine.time_ms()});
            std::this_thread::sleep_for(poll_interval());
        }
    };

    player.play_pause();
    if (condition.kind != Kind::Start) {
        sample_for(1500);
        if (condition.kind == Kind::Seek) {
            // Time-stretching places each click within its stretch window at
            // a phase set by where playing began; each run seeks to another.
            player.set_time_ms(20000 + 137 + 211 * run);
        } else if (condition.kind == Kind::RateChange) {
            player.set_rate(condition.rate);
        } else {
            player.play_pause();
            sample_for(1000);
            player.play_pause();
        }
    }
    const double from = now_ms();
    const double span = std::max(4000.0, 8 * CLICK_SPACING_MS / condition.rate);
    readings.clear();
    sample_for(span);
    result.played = engine.is_playing();
    player.play_pause();
    std::this_thread::sleep_for(150ms); // let the recorder catch the last click

    for (double heard : recorder.clicks_heard(from, from + span)) {
        const auto at = reading_at(readings, heard);
        if (std::getenv("KANTREL_HEARD_DEBUG"))
            std::fprintf(
                stderr, "heard %.1f (run %.1f..%.1f) clock %lld read %.1f ms before, engine %lld\n",
                heard - from, readings.front().wall - from, readings.back().wall - from,
                at ? at->clock : -9, at ? heard - at->wall : 0.0, at ? at->engine : -9);
        if (!at)
            continue;
        const double carried = double(at->clock) + (heard - at->wall) * condition.rate;
        const auto clock = offset_to_nearest(track.clicks_ms, carried);
        const auto raw = offset_to_nearest(track.clicks_ms, double(at->engine));
        if (clock)
            result.clock_offsets.push_back(*clock);
        else
            ++result.unmatched;
        if (raw)
            result.engine_offsets.push_back(*raw);
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: heard_offset SINK NAME=TRACK:DECODED.raw ...\n", stderr);
        return 2;
    }
    const char* sink = argv[1];
    std::vector<Track> tracks;
    for (int i = 2; i < argc; ++i) {
        auto track = read_track(QString::fromLocal8Bit(argv[i]));
        if (!track || track->clicks_ms.size() < 10) {
            std::fprintf(stderr, "no click track in %s\n", argv[i]);
            return 2;
        }
        tracks.push_back(*track);
    }
    const char* runs_text = std::getenv("KANTREL_HEARD_RUNS");
    const int runs = runs_text ? std::max(1, std::atoi(runs_text)) : 2;

    Recorder recorder(sink);
    if (!recorder.ok())
        return 1;
    std::this_thread::sleep_for(300ms);
    const std::vector<double> check = check_recorder(sink, recorder);
    if (check.size() < 8) {
        std::printf("recorder check failed: %zu of 13 clicks found\n", check.size());
        return 1;
    }
    std::printf("recorder check (%zu clicks of known timing): median %+.2f ms, worst %.2f ms\n",
                check.size(), percentile(check, 0.5), percentile(absolute(check), 1.0));

    std::vector<double> rates{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};
    std::vector<double> moved_rates{0.5, 1.0, 2.0};
    // KANTREL_HEARD_RATES="1.1,4" measures these rates instead, in every condition.
    if (const char* chosen = std::getenv("KANTREL_HEARD_RATES")) {
        rates.clear();
        for (const QString& rate : QString::fromLocal8Bit(chosen).split(','))
            rates.push_back(rate.toDouble());
        moved_rates = rates;
    }
    std::vector<Condition> conditions;
    for (double rate : rates)
        conditions.push_back({Kind::Start, rate});
    for (double rate : moved_rates) {
        conditions.push_back({Kind::Seek, rate});
        conditions.push_back({Kind::Resume, rate});
    }
    for (double rate : moved_rates) {
        if (rate != 1.0)
            conditions.push_back({Kind::RateChange, rate});
    }
    // KANTREL_HEARD_ONLY="1.00x from|seek" keeps the conditions whose line has
    // one of those texts.
    if (const char* only = std::getenv("KANTREL_HEARD_ONLY")) {
        const QStringList wanted = QString::fromLocal8Bit(only).split('|');
        std::erase_if(conditions, [&](const Condition& c) {
            const QString line = QString("%1x %2").arg(c.rate, 0, 'f', 2).arg(c.label());
            return std::none_of(wanted.begin(), wanted.end(),
                                [&](const QString& w) { return line.contains(w); });
        });
    }

    std::vector<double> everything;
    std::map<double, std::vector<double>> by_rate;
    std::printf("%-6s %-5s %-19s %4s %9s %9s %9s %12s\n", "track", "rate", "condition", "n",
                "median", "p90|err|", "p10..p90", "engine med");
    for (const Track& track : tracks) {
        for (const Condition& condition : conditions) {
            std::vector<double> offsets;
            std::vector<double> engine_offsets;
            int unmatched = 0;
            const int repeat =
                condition.kind == Kind::Start && condition.rate == 1.0 ? 2 * runs : runs;
            for (int r = 0; r < repeat; ++r) {
                const RunResult result = run_once(track, condition, r, recorder);
                if (!result.played)
                    std::printf("  (a run of %s at %.2fx did not play through)\n",
                                qPrintable(track.name), condition.rate);
                offsets.insert(offsets.end(), result.clock_offsets.begin(),
                               result.clock_offsets.end());
                engine_offsets.insert(engine_offsets.end(), result.engine_offsets.begin(),
                                      result.engine_offsets.end());
                unmatched += result.unmatched;
            }
            std::printf(
                "%-6s %4.2fx %-19s %4zu %+8.1f %9.1f %+5.0f..%+4.0f %+11.1f%s\n",
                qPrintable(track.name), condition.rate, condition.label(), offsets.size(),
                percentile(offsets, 0.5), percentile(absolute(offsets), 0.9),
                percentile(offsets, 0.1), percentile(offsets, 0.9), percentile(engine_offsets, 0.5),
                unmatched
                    ? qPrintable(QString("  (%1 beyond ±%2 ms)").arg(unmatched).arg(MATCH_LIMIT_MS))
                    : "");
            std::fflush(stdout);
            everything.insert(everything.end(), offsets.begin(), offsets.end());
            auto& slot = by_rate[condition.rate];
            slot.insert(slot.end(), offsets.begin(), offsets.end());
        }
    }

    double worst_rate = 1.0;
    double worst = -1;
    for (const auto& [rate, offsets] : by_rate) {
        const double m = std::abs(percentile(offsets, 0.5));
        if (m > worst) {
            worst = m;
            worst_rate = rate;
        }
    }
    std::printf("heard_offset_ms median=%.1f p90=%.1f worst_rate=%.2f\n",
                percentile(everything, 0.5), percentile(absolute(everything), 0.9), worst_rate);
    return 0;
}
