#include "playback/audio_player.h"

#include "playback/audio_engine.h"
#include "playback/vlc_engine.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Millis = std::chrono::duration<double, std::milli>;

// libVLC refreshes its position every 250-300 ms of wall time, whatever the
// rate. A lead beyond one refresh and a margin means the engine has stalled
// (a buffer underrun, a slow disk), so the estimate stops there.
constexpr double LEAD_CAP_MS = 400.0;
// An engine answer this far behind the estimate means the anchor no longer
// holds (the engine stalled and resumed, or its clock drifted): start over
// from that answer rather than keep the old origin.
constexpr double REANCHOR_MS = 600.0;

double wall_ms(std::chrono::steady_clock::time_point t) {
    return Millis(t.time_since_epoch()).count();
}

} // namespace

// The engine's answer while playing is at or behind the position being played
// (it is refreshed only now and then), so each answer t seen at wall time w
// bounds the wall time at which position 0 was played: origin <= w - t / rate.
// The smallest bound seen in a run of playing is the best origin, and the
// position now is (now - origin) * rate.
struct AudioPlayer::Clock {
    bool running = false;
    double rate = 1.0;
    double origin_ms = 0.0;   // wall time, in ms, at which position 0 would have played
    qint64 last_answer = 0;   // the engine's latest answer in this run
    qint64 last_returned = 0; // never go below this within the run
};

AudioPlayer::AudioPlayer() : AudioPlayer(std::make_unique<VlcEngine>(QStringList{"--quiet"})) {}

AudioPlayer::AudioPlayer(std::unique_ptr<AudioEngine> engine)
    : player(std::move(engine)), clock(std::make_unique<Clock>()) {}

AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::load(const QString& path) {
    reset_clock();
    audio_path = path;
    player->set_media_path(path);
    player->play();
    // Starting and pausing at once makes the engine open the file, so the
    // duration is known and a seek works before the user first presses play.
    player->set_pause(true);
}

void AudioPlayer::play_pause() {
    reset_clock();
    if (player->state() == EngineState::Ended) {
        // An ended media player ignores play; it has to be given its media again.
        const qint64 position = std::max<qint64>(get_time_ms(), 0);
        player->stop();
        if (audio_path && !audio_path->isEmpty()) {
            player->set_media_path(*audio_path);
            player->play();
            set_time_ms(position);
        }
        return;
    }
    if (player->is_playing())
        player->pause();
    else
        player->play();
}

bool AudioPlayer::is_playing() const {
    return player->is_playing();
}

qint64 AudioPlayer::get_time_ms() {
    const qint64 answer = player->time_ms();
    Clock& c = *clock;
    if (answer < 0 || !player->is_playing() || playback_late <= 0) {
        c.running = false;
        return answer;
    }

    const double now = wall_ms(player->now());
    const double rate = playback_late;
    const double bound = now - static_cast<double>(answer) / rate;

    if (!c.running || c.rate != rate) {
        c = Clock{true, rate, bound, answer, answer};
        return answer;
    }

    if (answer != c.last_answer) {
        const double estimate = (now - c.origin_ms) * rate;
        if (static_cast<double>(c.last_returned - answer) > REANCHOR_MS * rate) {
            // The engine is somewhere else entirely; holding the old value
            // until it caught up would freeze the clock for seconds.
            c = Clock{true, rate, bound, answer, answer};
            return answer;
        }
        if (estimate - static_cast<double>(answer) > REANCHOR_MS * rate)
            c.origin_ms = bound;
        c.last_answer = answer;
    }
    c.origin_ms = std::min(c.origin_ms, bound);

    double estimate = (now - c.origin_ms) * rate;
    estimate = std::min(estimate, static_cast<double>(c.last_answer) + LEAD_CAP_MS * rate);
    qint64 position = std::max(static_cast<qint64>(std::llround(estimate)), c.last_returned);
    const qint64 length = player->length_ms();
    if (length > 0)
        position = std::max(std::min(position, length), c.last_returned);
    c.last_returned = position;
    return position;
}

qint64 AudioPlayer::get_duration_ms() const {
    return player->length_ms();
}

void AudioPlayer::set_time_ms(qint64 ms) {
    reset_clock();
    player->set_time_ms(ms);
}

void AudioPlayer::set_rate(double rate) {
    reset_clock();
    if (player->set_rate(static_cast<float>(rate)) == 0) {
        playback_late = rate;
        return;
    }
    std::fputs("再生速度の変更に失敗しました\n", stdout);
    std::fflush(stdout);
}

double AudioPlayer::get_rate() const {
    return playback_late;
}

void AudioPlayer::reset_clock() {
    clock->running = false;
}
