#pragma once

#include "playback/audio_engine.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

class PulseOutput;
struct libvlc_event_t;
struct libvlc_instance_t;
struct libvlc_media_player_t;

// AudioEngine over libVLC: one instance of its own and one media player on it.
class VlcEngine : public AudioEngine {
  public:
    // Throws std::runtime_error when libVLC refuses the instance or the media
    // player, so that the caller can say why the program cannot play.
    explicit VlcEngine(const QStringList& args);
    ~VlcEngine() override;

    bool set_media_path(const QString& path) override;
    void play() override;
    void pause() override;
    void set_pause(bool paused) override;
    void stop() override;
    EngineState state() const override;
    bool is_playing() const override;
    qint64 time_ms() const override;
    qint64 length_ms() const override;
    void set_time_ms(qint64 ms) override;
    int set_rate(float rate) override;
    void set_volume(int volume) override;
    double output_lead_ms(double rate) const override;
    std::optional<std::chrono::steady_clock::time_point> first_heard_since_flush() const override;
    std::optional<std::chrono::steady_clock::time_point> sound_queued_until() const override;
    std::optional<std::chrono::steady_clock::time_point>
    moment_of_answer(qint64 answer) const override;
    // Also where a lost sound server is tried again while playing.
    std::optional<SoundNotice> take_sound_notice() override;

  private:
    void take_over_sound();
    void use_own_output(bool server_hangs);
    bool try_reconnect();
    // libVLC's time-changed event, on its input thread as its position moves.
    static void on_time_changed(const libvlc_event_t* event, void* self);

    struct InstanceRelease {
        void operator()(libvlc_instance_t* p) const;
    };
    struct PlayerRelease {
        void operator()(libvlc_media_player_t* p) const;
    };

    // False for the silent outputs tests and benchmarks choose: nobody hears
    // them, so the engine's position is the truth there.
    bool audible = true;
    // An output the caller named is kept; otherwise the sound goes through our
    // own stream to the sound server (take_over_sound).
    bool output_chosen = false;
    bool sound_tried = false;
    std::optional<int> volume_level; // the latest set, for an output made later
    std::optional<SoundNotice> pending_notice;
    bool loss_told = false; // the user has been told the sound is lost
    std::chrono::steady_clock::time_point last_reconnect{};
    // The encoder's priming at the start of the loaded MP3: libVLC's position
    // runs behind the music the waveform shows by as much, so positions are
    // shifted by it and both speak of the same moment.
    qint64 priming_ms = 0;
    // How far the loaded track's reader reports positions ahead of its audio.
    double reads_ahead_ms = 0;

    // libVLC's latest position (its own, without the priming) and when it
    // took it, noted by its time-changed event.
    struct TimeChange {
        qint64 raw_time = -1;
        std::chrono::steady_clock::time_point at{};
    };
    mutable std::mutex time_change_lock;
    TimeChange last_time_change;

    // Declared in this order so that the player is released before its
    // instance, and both before the output the player's callbacks feed.
    std::unique_ptr<PulseOutput> sound;
    std::unique_ptr<libvlc_instance_t, InstanceRelease> instance;
    std::unique_ptr<libvlc_media_player_t, PlayerRelease> player;
};
