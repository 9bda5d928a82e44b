#pragma once

#include "playback/sound_notice.h"

#include <QtGlobal>

#include <chrono>
#include <optional>

class QString;

// The playback states the engine reports, in libVLC's order.
enum class EngineState {
    NothingSpecial,
    Opening,
    Buffering,
    Playing,
    Paused,
    Stopped,
    Ended,
    Error
};

// The seam beneath AudioPlayer: one media player's worth of engine calls, one
// method per libVLC call that the player makes. VlcEngine forwards them to
// libVLC; tests put a scripted stand-in here so that window commands see exact
// positions. Every method is called on the user-interface thread only.
class AudioEngine {
  public:
    virtual ~AudioEngine() = default;

    // libvlc_media_new_path on the engine's instance + libvlc_media_player_set_media;
    // false when the engine refused to make a media item of the path.
    virtual bool set_media_path(const QString& path) = 0;
    virtual void play() = 0;                 // libvlc_media_player_play
    virtual void pause() = 0;                // libvlc_media_player_pause (toggles)
    virtual void set_pause(bool paused) = 0; // libvlc_media_player_set_pause
    virtual void stop() = 0;                 // libvlc_media_player_stop
    virtual EngineState state() const = 0;   // libvlc_media_player_get_state
    virtual bool is_playing() const = 0;     // libvlc_media_player_is_playing
    virtual qint64 time_ms() const = 0;      // libvlc_media_player_get_time (-1 without media)
    virtual qint64 length_ms() const = 0;    // libvlc_media_player_get_length (-1 without media)
    virtual void set_time_ms(qint64 ms) = 0; // libvlc_media_player_set_time
    virtual int set_rate(float rate) = 0;    // libvlc_media_player_set_rate: 0 when accepted
    virtual void set_volume(int volume) = 0; // libvlc_audio_set_volume

    // How far, in track milliseconds, the engine's position runs ahead of the
    // sound a listener hears while playing at this rate; 0 for an engine
    // nobody hears. The player subtracts it, so that what it shows and stamps
    // is the moment heard.
    virtual double output_lead_ms(double rate) const {
        (void)rate;
        return 0.0;
    }

    // When the first sound played after the latest flush (a seek, a new
    // start) reaches the listener, for an engine whose output knows; the
    // moment may lie ahead. Until the engine's own position first moves, the
    // player runs its clock from that moment.
    virtual std::optional<std::chrono::steady_clock::time_point> first_heard_since_flush() const {
        return std::nullopt;
    }

    // When the last sound handed to the output will have been heard, for an
    // engine whose output knows; nothing after a flush until sound comes.
    virtual std::optional<std::chrono::steady_clock::time_point> sound_queued_until() const {
        return std::nullopt;
    }

    // When the engine's position became `answer`, for an engine that tells
    // the moment its position moves. The player dates each new answer by it
    // rather than by when it asked, so that its clock does not depend on how
    // often it is read (the window reads it every 50 ms; dated by that, the
    // clock ran behind the sound by up to a tick, by a different amount at
    // every start).
    virtual std::optional<std::chrono::steady_clock::time_point>
    moment_of_answer(qint64 answer) const {
        (void)answer;
        return std::nullopt;
    }

    // What changed about where the sound goes since the last call, one
    // piece of news a call; asked with every tick of the window.
    virtual std::optional<SoundNotice> take_sound_notice() { return std::nullopt; }

    // The monotonic clock the player interpolates positions with; a stand-in
    // engine replaces it so that tests control time.
    virtual std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::now();
    }
};
