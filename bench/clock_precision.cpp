// How closely AudioPlayer::get_time_ms follows the position being played,
// next to libVLC's own coarse answer. Plays a generated 20-second tone with the
// silent output at several rates, samples every 5 ms and compares both with
// the wall-clock position (elapsed time x rate, anchored on an engine update).
#include "playback/audio_player.h"
#include "playback/vlc_engine.h"
#include "tests/support/audio_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

// Keeps the worst absolute distance from the reference and the largest step backwards between
// consecutive samples, over one run or, after merge, over several.
struct Figures {
    double deviation = 0;
    double backstep = 0;

    // A sample of 995 after 1000 gives a backstep of 5; forward steps give negative values and
    // never raise it above its starting 0.
    void add(double value, double reference, double previous) {
        deviation = std::max(deviation, std::abs(value - reference));
        backstep = std::max(backstep, previous - value);
    }
    void merge(const Figures& other) {
        deviation = std::max(deviation, other.deviation);
        backstep = std::max(backstep, other.backstep);
    }
};

// Polls every millisecond and returns false once the deadline passes without the condition
// holding.
bool wait_for(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Returns false when the engine never got going.
bool measure(const QString& path, double rate, std::chrono::seconds span, Figures& clock,
             Figures& raw) {
    // The dummy audio output lets the engine play without a sound device.
    AudioPlayer player(
        std::make_unique<VlcEngine>(QStringList{"--quiet", "--aout=adummy", "--no-video"}));
    AudioEngine& engine = player.media_player();
    player.load(path);
    // Rate and play are only set once the load has reached the paused state.
    if (!wait_for([&] { return engine.state() == EngineState::Paused; }, std::chrono::seconds(10)))
        return false;
    player.set_rate(rate);
    player.play_pause();
    if (!wait_for([&] { return engine.is_playing(); }, std::chrono::seconds(10)))
        return false;

    // The first answer after starting is set as playing begins; the anchor is
    // the first regular refresh after it, watched for without pause.
    qint64 seen = engine.time_ms();
    // Two changes are needed: the first is the value set as playing begins, the second is the
    // first regular refresh. The loop polls without sleeping so anchor_wall lies as close as
    // possible to the moment the answer changed.
    int changes = 0;
    Clock::time_point anchor_wall;
    qint64 anchor_position = 0;
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (changes < 2) {
        const qint64 answer = engine.time_ms();
        anchor_wall = Clock::now();
        if (answer != seen) {
            seen = answer;
            anchor_position = answer;
            ++changes;
        }
        if (anchor_wall > give_up)
            return false;
    }

    double previous_clock = static_cast<double>(player.get_time_ms());
    // The raw answer's first previous value is the anchor itself.
    double previous_raw = static_cast<double>(anchor_position);
    auto next = anchor_wall;
    // Sampling on a fixed 5 ms schedule counted from the anchor with sleep_until keeps late
    // wakeups from adding up.
    while (next - anchor_wall < span) {
        next += std::chrono::milliseconds(5);
        std::this_thread::sleep_until(next);
        const double value = static_cast<double>(player.get_time_ms());
        const double answer = static_cast<double>(engine.time_ms());
        // With an anchor at 1200 ms, 300 ms of wall time at rate 2.0 gives a reference of 1800 ms.
        const double reference =
            anchor_position + Millis(Clock::now() - anchor_wall).count() * rate;
        clock.add(value, reference, previous_clock);
        raw.add(answer, reference, previous_raw);
        previous_clock = value;
        previous_raw = answer;
    }
    return true;
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.wav");
    if (!dir.isValid() || !write_sine_wav(path, 20, 22050, 440.0, 3000)) {
        std::puts("could not write the test tone");
        return 1;
    }

    Figures all_clock;
    Figures all_raw;
    // At rate 2.0 the 8 s span plays 16 s of track, which still fits within the 20 s tone.
    for (const double rate : {0.5, 1.0, 2.0}) {
        Figures clock;
        Figures raw;
        if (!measure(path, rate, std::chrono::seconds(8), clock, raw)) {
            std::printf("rate=%.1f: the engine did not play\n", rate);
            return 1;
        }
        std::printf("rate=%.1f  clock: max_deviation_ms=%.1f max_backstep_ms=%.1f"
                    "  engine answer: max_deviation_ms=%.1f max_backstep_ms=%.1f\n",
                    rate, clock.deviation, clock.backstep, raw.deviation, raw.backstep);
        // The totals keep the worst figures across all rates.
        all_clock.merge(clock);
        all_raw.merge(raw);
    }
    std::printf("engine answer: max_deviation_ms=%.1f max_backstep_ms=%.1f\n", all_raw.deviation,
                all_raw.backstep);
    std::printf("max_deviation_ms=%.1f max_backstep_ms=%.1f\n", all_clock.deviation,
                all_clock.backstep);
    return 0;
}
