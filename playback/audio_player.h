#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class AudioEngine;

// The one wrapper every playback request goes through. Positions and
// durations are milliseconds; the engine's -1 (no media) is passed on.
class AudioPlayer {
  public:
    // The program's player: its own libVLC instance with "--quiet".
    AudioPlayer();
    // Tests put a stand-in engine (or a libVLC engine with extra options) here.
    explicit AudioPlayer(std::unique_ptr<AudioEngine> engine);
    ~AudioPlayer();

    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void load(const QString& path);
    void play_pause();
    bool is_playing() const;
    // While playing: the position being played now, interpolated between the
    // engine's coarse updates; otherwise the engine's own answer.
    qint64 get_time_ms();
    qint64 get_duration_ms() const;
    void set_time_ms(qint64 ms);
    void set_rate(double rate);
    double get_rate() const;

    // The media player itself, for the window's direct volume call.
    AudioEngine& media_player() { return *player; }

  private:
    void reset_clock();

    std::unique_ptr<AudioEngine> player;
    double playback_late = 1.0;
    std::optional<QString> audio_path;

    // Interpolation state (see get_time_ms).
    struct Clock;
    std::unique_ptr<Clock> clock;
};
