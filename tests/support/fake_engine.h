#pragma once

#include "playback/audio_engine.h"

#include <QString>
#include <QStringList>

#include <chrono>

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
    std::chrono::steady_clock::time_point clock{};

    // What was asked.
    QStringList calls;
    QString media_path;
    int volume = -1;
    float rate = 1.0f;

    void set_media_path(const QString& path) override {
        calls << "set_media:" + path;
        media_path = path;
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
    std::chrono::steady_clock::time_point now() const override { return clock; }

    // Moves the fake clock (and, while playing, the position) forward.
    void advance(std::chrono::milliseconds ms, bool move_position = true) {
        clock += ms;
        if (playing && move_position)
            time += ms.count();
    }
};
