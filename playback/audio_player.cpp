#include "playback/audio_player.h"

#include "playback/audio_engine.h"

struct AudioPlayer::Clock {};

AudioPlayer::AudioPlayer() : AudioPlayer(nullptr) {}
AudioPlayer::AudioPlayer(std::unique_ptr<AudioEngine> engine) : player(std::move(engine)) {}
AudioPlayer::~AudioPlayer() = default;
void AudioPlayer::load(const QString&) {}
void AudioPlayer::play_pause() {}
bool AudioPlayer::is_playing() const { return false; }
qint64 AudioPlayer::get_time_ms() { return player->time_ms(); }
qint64 AudioPlayer::get_duration_ms() const { return player->length_ms(); }
void AudioPlayer::set_time_ms(qint64) {}
void AudioPlayer::set_rate(double) {}
double AudioPlayer::get_rate() const { return playback_late; }
void AudioPlayer::reset_clock() {}
