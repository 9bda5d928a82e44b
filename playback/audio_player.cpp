#include "playback/audio_player.h"

#include "playback/audio_engine.h"
#include "playback/vlc_engine.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Millis = std::chrono::duration<double, std::milli>;

// libVLC refreshes its position every 250-300 ms of wall time, whatever the
// rate (an Ogg file's only once a page, up to a second). Where the engine's
// output says how far its sound goes, the estimate stops there (a buffer
// underrun, a slow disk); elsewhere a lead beyond one refresh and a margin
// means the engine has stalled.
constexpr double LEAD_CAP_MS = 400.0;
// An engine answer this far behind the estimate means the anchor no longer
// holds (the engine stalled and resumed, or its clock drifted): start over
// from that answer rather than keep the old origin.
constexpr double REANCHOR_MS = 600.0;
// A file the engine has opened but given no length this long is not audio it
// can play (libVLC opens random bytes as a track of length 0).
constexpr auto NO_LENGTH_GRACE = std::chrono::milliseconds(1000);

double wall_ms(std::chrono::steady_clock::time_point t) {
    return Millis(t.time_since_epoch()).count();
}

} // namespace

// The engine's answer while playing is at or behind the position being played
// (it is refreshed only now and then), so each fresh answer t seen at wall
// time w bounds the wall time at which position 0 was played:
// origin <= w - t / rate, where w is the moment the answer was given if the
// engine tells it, else the moment it was read. The smallest bound seen in a
// run of playing is the best origin, and the position now is
// (now - origin) * rate.
//
// The answer standing when playing starts, resumes or is moved is no such
// bound: it was set before the sound started (by the load, the pause or the
// seek) and stays until the engine's first refresh, while the sound starts
// anywhere from a few to a few hundred milliseconds later. Taken as a bound it
// would put the clock ahead of the sound by that delay for the whole run, so
// the origin comes from the first answer that differs from it.
struct AudioPlayer::Clock {
    bool running = false;           // an origin is known
    bool since_seek = false;        // this run began with a seek made while playing
    std::optional<qint64> standing; // the answer before the engine moved on
    double rate = 1.0;
    double origin_ms = 0.0;   // wall time, in ms, at which position 0 would have played
    qint64 last_answer = 0;   // the engine's latest answer in this run
    qint64 last_returned = 0; // never go below this within the run
    std::chrono::steady_clock::time_point restarted_at{};
};

AudioPlayer::AudioPlayer() : AudioPlayer(std::make_unique<VlcEngine>(QStringList{"--quiet"})) {}

AudioPlayer::AudioPlayer(std::unique_ptr<AudioEngine> engine)
    : player(std::move(engine)), clock(std::make_unique<Clock>()) {}

AudioPlayer::~AudioPlayer() = default;

std::optional<PlaybackError> AudioPlayer::load(const QString& path) {
    if (!player->set_media_path(path)) {
        const QFileInfo file(path);
        return PlaybackError{file.isFile() && file.isReadable()
                                 ? PlaybackError::Code::NotPlayable
                                 : PlaybackError::Code::FileUnreadable,
                             path};
    }
    audio_path = path;
    player->play();
    // Starting and pausing at once makes the engine open the file, so the
    // duration is known and a seek works before the user first presses play.
    player->set_pause(true);
    watch = Watch::Opening;
    settled_without_length.reset();
    restart_clock();
    return std::nullopt;
}

void AudioPlayer::play_pause() {
    if (player->state() == EngineState::Ended) {
        // An ended media player ignores play; it has to be given its media
        // again, and then plays from the start.
        player->stop();
        if (audio_path && !audio_path->isEmpty() && player->set_media_path(*audio_path))
            player->play();
    } else if (player->is_playing()) {
        player->pause();
    } else {
        player->play();
    }
    restart_clock();
}

bool AudioPlayer::is_playing() const {
    return player->is_playing();
}

qint64 AudioPlayer::get_time_ms() {
    Clock& c = *clock;
    if (player->state() == EngineState::Ended) {
        // libVLC ends about its caching time before its last position update
        // would have reached the end; the track has been played to its end.
        c.running = false;
        c.standing.reset();
        const qint64 length = player->length_ms();
        if (length > 0)
            return length;
    }
    const qint64 answer = player->time_ms();
    if (answer < 0 || !player->is_playing() || playback_late <= 0) {
        c.running = false;
        // Whatever the engine says while not playing is where playing will
        // start from: a standing answer.
        if (answer >= 0) {
            c.standing = answer;
            c.last_returned = answer;
        }
        return answer;
    }

    const double now = wall_ms(player->now());
    const double rate = playback_late;
    const auto answered_at = player->moment_of_answer(answer);
    const double bound =
        (answered_at ? std::min(wall_ms(*answered_at), now) : now) - double(answer) / rate;

    const double lead = player->output_lead_ms(rate);
    const auto heard = [lead](double engine_position) {
        return static_cast<qint64>(std::llround(engine_position - lead));
    };
    const auto sound_until = player->sound_queued_until();
    // The engine position reached now from `origin`, no further than the
    // sound goes (or than one refresh past `answered`, without that news).
    const auto reached = [&](double origin, qint64 answered) {
        const double estimate = (now - origin) * rate;
        if (sound_until)
            return std::min(estimate, (wall_ms(*sound_until) - origin) * rate);
        return std::min(estimate, static_cast<double>(answered) + LEAD_CAP_MS * rate);
    };

    if (!c.running || c.rate != rate) {
        if (!c.standing)
            c.standing = answer;
        if (answer == *c.standing)
            return standing_position(answer, rate);
        // Until the sound catches up with it, the clock holds the position it
        // showed while standing rather than step back a little; an engine
        // that moved far back on its own is followed.
        const qint64 shown = std::max(*c.standing, c.last_returned);
        // The answer may have been given a while before it is read.
        const qint64 now_heard = heard(reached(bound, answer));
        c = Clock{true, c.since_seek, std::nullopt, rate, bound, answer, now_heard};
        if (static_cast<double>(shown - now_heard) <= REANCHOR_MS * rate)
            c.last_returned = std::max(now_heard, shown);
        return c.last_returned;
    }

    if (answer != c.last_answer) {
        const double estimate = (now - c.origin_ms) * rate;
        if (static_cast<double>(c.last_returned) + lead - static_cast<double>(answer) >
            REANCHOR_MS * rate) {
            // The engine is somewhere else entirely; holding the old value
            // until it caught up would freeze the clock for seconds.
            c = Clock{true, c.since_seek, std::nullopt, rate, bound, answer, heard(double(answer))};
            return c.last_returned;
        }
        if (estimate - static_cast<double>(answer) > REANCHOR_MS * rate)
            c.origin_ms = bound;
        c.last_answer = answer;
    }
    c.origin_ms = std::min(c.origin_ms, bound);

    qint64 position = std::max(heard(reached(c.origin_ms, c.last_answer)), c.last_returned);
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
    const bool playing = player->is_playing();
    player->set_time_ms(ms);
    restart_clock();
    clock->since_seek = playing;
}

void AudioPlayer::set_rate(double rate) {
    const qint64 heard = player->is_playing() && rate != playback_late ? get_time_ms() : -1;
    if (player->set_rate(static_cast<float>(rate)) == 0) {
        playback_late = rate;
        restart_clock();
        // The engine has decoded over a second ahead at the old rate, and that
        // would still be heard while the clock already runs at the new one.
        // Going on from the moment heard now makes the new rate heard at once.
        if (heard >= 0)
            set_time_ms(heard);
        return;
    }
    std::fputs("再生速度の変更に失敗しました\n", stdout);
    std::fflush(stdout);
}

double AudioPlayer::get_rate() const {
    return playback_late;
}

std::optional<PlaybackError> AudioPlayer::take_error() {
    if (watch == Watch::Nothing || !audio_path)
        return std::nullopt;
    const EngineState state = player->state();
    const PlaybackError::Code code = watch == Watch::Opening ? PlaybackError::Code::NotPlayable
                                                             : PlaybackError::Code::PlaybackFailed;
    if (state == EngineState::Error || (watch == Watch::Opening && state == EngineState::Ended)) {
        watch = Watch::Nothing;
        return PlaybackError{code, *audio_path};
    }
    if (watch == Watch::Opening &&
        (state == EngineState::Paused || state == EngineState::Playing)) {
        if (player->length_ms() > 0) {
            watch = Watch::Open;
            return std::nullopt;
        }
        const auto now = player->now();
        if (!settled_without_length)
            settled_without_length = now;
        else if (now - *settled_without_length >= NO_LENGTH_GRACE) {
            watch = Watch::Nothing;
            return PlaybackError{code, *audio_path};
        }
    }
    return std::nullopt;
}

std::optional<SoundNotice> AudioPlayer::take_sound_notice() {
    return player->take_sound_notice();
}

void AudioPlayer::restart_clock() {
    Clock& c = *clock;
    c.running = false;
    c.since_seek = false;
    const qint64 answer = player->time_ms();
    c.standing = answer >= 0 ? std::optional<qint64>(answer) : std::nullopt;
    c.last_returned = std::max<qint64>(answer, 0);
    c.restarted_at = player->now();
}

// After a seek made while playing, the engine's answer stays on the new place
// until its first refresh, a quarter of a second on, while the sound from
// there is heard much sooner. An engine that knows when that sound is heard
// lets the clock run from that moment meanwhile; a moment from before the
// seek belongs to the sound that was flushed.
qint64 AudioPlayer::standing_position(qint64 answer, double rate) {
    Clock& c = *clock;
    if (!c.since_seek)
        return answer;
    const auto heard_from = player->first_heard_since_flush();
    const auto now = player->now();
    if (!heard_from || *heard_from < c.restarted_at || *heard_from > now)
        return answer;
    // The time-stretching filter (any rate but 1.0x) starts with a stretch of
    // its own holding: what it adds to the engine's lead at this rate.
    const double stretching =
        std::max(0.0, player->output_lead_ms(rate) - player->output_lead_ms(1.0));
    qint64 heard =
        answer +
        std::max<qint64>(0, std::llround(Millis(now - *heard_from).count() * rate - stretching));
    if (const qint64 length = player->length_ms(); length > 0)
        heard = std::min(heard, length);
    c.last_returned = std::max(c.last_returned, heard);
    return c.last_returned;
}
