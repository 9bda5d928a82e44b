#pragma once

#include "playback/audio_engine.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

// A scripted engine: answers what the test sets, records every call in order
// and keeps its own clock, so positions seen through AudioPlayer are exact.
// Tests keep a plain pointer to it after handing ownership to the player.
class FakeEngine : public AudioEngine {
  public:
    // Scripted answers.
    EngineState scripted_state = EngineState::NothingSpecial;
    bool playing = false;
    qint64 time = -1;
    qint64 length = -1;
    int rate_answer = 0;
    bool media_answer = true;
    double lead = 0;         // how far the scripted position runs ahead of the sound
    double stretch_lead = 0; // added at every rate but 1.0x
    std::chrono::steady_clock::time_point clock{};
    std::optional<std::chrono::steady_clock::time_point> heard_since_flush;
    std::deque<SoundNotice> sound_news; // handed out one a call
    // When `time` was last set by a refresh, for a test of an engine that
    // tells the moment its position moves.
    std::optional<std::chrono::steady_clock::time_point> time_set_at;
    // How far the output's sound goes, for a test of an engine that knows.
    std::optional<std::chrono::steady_clock::time_point> sound_until;

    // What was asked.
    QStringList calls;
    QString media_path;
    int volume = -1;
    float rate = 1.0f;

    bool set_media_path(const QString& path) override {
        calls << "set_media:" + path;
        if (media_answer)
            media_path = path;
        return media_answer;
    }
    void play() override {
        calls << "play";
        if (!media_path.isEmpty()) {
            playing = true;
            scripted_state = EngineState::Playing;
        }
    }
    void pause() override {
        calls << "pause";
        playing = false;
        scripted_state = EngineState::Paused;
    }
    void set_pause(bool paused) override {
        calls << QString("set_pause:%1").arg(paused ? 1 : 0);
        if (paused) {
            playing = false;
            scripted_state = EngineState::Paused;
        }
    }
    void stop() override {
        calls << "stop";
        playing = false;
        scripted_state = EngineState::Stopped;
    }
    EngineState state() const override { return scripted_state; }
    bool is_playing() const override { return playing; }
    qint64 time_ms() const override { return time; }
    qint64 length_ms() const override { return length; }
    void set_time_ms(qint64 ms) override {
        calls << QString("set_time:%1").arg(ms);
        time = ms;
    }
    int set_rate(float r) override {
        calls << QString("set_rate:%1").arg(r);
        if (rate_answer == 0)
            rate = r;
        return rate_answer;
    }
    void set_volume(int v) override {
        calls << QString("set_volume:%1").arg(v);
        volume = v;
    }
    double output_lead_ms(double r) const override {
        return lead + (std::abs(r - 1.0) > 1e-6 ? stretch_lead : 0);
    }
    std::optional<std::chrono::steady_clock::time_point> first_heard_since_flush() const override {
        return heard_since_flush;
    }
    std::optional<std::chrono::steady_clock::time_point>
    moment_of_answer(qint64 answer) const override {
        return answer == time ? time_set_at : std::nullopt;
    }
    std::optional<std::chrono::steady_clock::time_point> sound_queued_until() const override {
        return sound_until;
    }
    std::chrono::steady_clock::time_point now() const override { return clock; }
    std::optional<SoundNotice> take_sound_notice() override {
        if (sound_news.empty())
            return std::nullopt;
        const SoundNotice notice = sound_news.front();
        sound_news.pop_front();
        return notice;
    }

    // Moves the fake clock (and, while playing, the position) forward.
    void advance(std::chrono::milliseconds ms, bool move_position = true) {
        clock += ms;
        if (playing && move_position)
            time += ms.count();
    }
};

// A track under FakeEngine that plays the way libVLC does, as far as a clock
// can tell: the answer standing when playing starts, resumes or is moved stays
// until the engine's first refresh after the sound has started, which is
// `sound_delay` ms after the request; from then the answer is the position
// being played, refreshed every 250-300 ms of wall time. Time moves in whole
// milliseconds.
struct LibvlcLikeTrack {
    FakeEngine* engine;
    double rate = 1.0;
    int sound_delay = 30;
    std::vector<int> refresh_steps{250, 300, 270};
    bool tells_moments = false; // the engine dates each refresh (libVLC's event)

    double heard = 0; // the position being heard now
    int until_sound = 0;
    int until_refresh = 0;
    std::size_t next_step = 0;

    // The request has just been made: the sound will start at `from`.
    void restart(double from) {
        heard = from;
        until_sound = sound_delay;
        next_step = 0;
        until_refresh = refresh_steps[0];
    }

    void step_ms() {
        engine->advance(std::chrono::milliseconds(1), false);
        if (!engine->playing)
            return;
        if (until_sound > 0)
            --until_sound;
        else
            heard += rate;
        if (--until_refresh == 0) {
            if (until_sound == 0) { // before the sound, the engine has nothing new to say
                engine->time = std::llround(std::floor(heard));
                if (tells_moments)
                    engine->time_set_at = engine->clock;
            }
            next_step = (next_step + 1) % refresh_steps.size();
            until_refresh = refresh_steps[next_step];
        }
    }
};
