#pragma once

#include "playback/playback_error.h"
#include "playback/sound_notice.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class AudioEngine;

// The one wrapper every playback request goes through. Positions and
// durations are milliseconds; the engine's -1 (no media) is passed on.
// Used on the user-interface thread only.
class AudioPlayer {
  public:
    // The program's player: its own libVLC instance with "--quiet".
    AudioPlayer();
    // Tests put a stand-in engine (or a libVLC engine with extra options) here.
    explicit AudioPlayer(std::unique_ptr<AudioEngine> engine);
    ~AudioPlayer();

    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Loads the file and leaves it paused at its start. A file the engine
    // refuses at once (one it cannot read) leaves the track loaded before in
    // place; whether it can play a file it took is known later (take_error).
    std::optional<PlaybackError> load(const QString& path);
    void play_pause();
    bool is_playing() const;
    // While playing: the position being played now, interpolated between the
    // engine's coarse updates; at the end of the track, its length; otherwise
    // the engine's own answer.
    qint64 get_time_ms();
    qint64 get_duration_ms() const;
    void set_time_ms(qint64 ms);
    void set_rate(double rate);
    double get_rate() const;

    // A failure the engine met since the last call: the loaded file turned
    // out not to be playable, or the engine gave up on it. Each is reported
    // once; the window polls this with its tick.
    std::optional<PlaybackError> take_error();
    // News about where the sound goes (see SoundNotice), polled the same way.
    std::optional<SoundNotice> take_sound_notice();

    // The media player itself, for the window's direct volume call.
    AudioEngine& media_player() { return *player; }

  private:
    void restart_clock();
    qint64 standing_position(qint64 answer, double rate);

    std::unique_ptr<AudioEngine> player;
    double playback_late = 1.0;
    std::optional<QString> audio_path;

    // Interpolation state (see get_time_ms).
    struct Clock;
    std::unique_ptr<Clock> clock;

    // Watching a loaded file until the engine has shown it can play it.
    enum class Watch { Nothing, Opening, Open };
    Watch watch = Watch::Nothing;
    std::optional<std::chrono::steady_clock::time_point> settled_without_length;
};
