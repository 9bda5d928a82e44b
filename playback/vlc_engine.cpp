#include "playback/vlc_engine.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <vlc/vlc.h>

#include <stdexcept>
#include <vector>

namespace {

struct MediaRelease {
    void operator()(libvlc_media_t* p) const { libvlc_media_release(p); }
};

std::string reason_or(const char* fallback) {
    const char* message = libvlc_errmsg();
    return message != nullptr ? message : fallback;
}

// MPEG audio (mp3 and its kin): a file that starts with an ID3 tag or with an
// MPEG audio frame header. ADTS (AAC) shares the sync word but has layer 0.
bool is_mpeg_audio(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    if (head.startsWith("ID3"))
        return true;
    if (head.size() < 2)
        return false;
    const auto first = static_cast<unsigned char>(head[0]);
    const auto second = static_cast<unsigned char>(head[1]);
    return first == 0xFF && (second & 0xE0) == 0xE0 && (second & 0x06) != 0;
}

} // namespace

void VlcEngine::InstanceRelease::operator()(libvlc_instance_t* p) const {
    libvlc_release(p);
}
void VlcEngine::PlayerRelease::operator()(libvlc_media_player_t* p) const {
    libvlc_media_player_release(p);
}

VlcEngine::VlcEngine(const QStringList& args) {
    // libvlc_new keeps no pointer to its arguments, but they must outlive the call.
    std::vector<QByteArray> storage;
    storage.reserve(args.size());
    std::vector<const char*> argv;
    for (const QString& arg : args) {
        storage.push_back(arg.toUtf8());
        argv.push_back(storage.back().constData());
    }
    instance.reset(libvlc_new(static_cast<int>(argv.size()), argv.data()));
    if (!instance)
        throw std::runtime_error("libVLC could not be started: " +
                                 reason_or("no usable libVLC installation or plug-ins"));
    player.reset(libvlc_media_player_new(instance.get()));
    if (!player)
        throw std::runtime_error("libVLC could not create a media player: " +
                                 reason_or("unknown reason"));
}

VlcEngine::~VlcEngine() = default;

bool VlcEngine::set_media_path(const QString& path) {
    // libVLC makes a media item of any path and only fails later, after the
    // player has dropped the track it had; refuse what cannot be read now.
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return false;
    // libVLC takes local paths as UTF-8 on every platform, whatever the locale.
    std::unique_ptr<libvlc_media_t, MediaRelease> media(
        libvlc_media_new_path(instance.get(), path.toUtf8().constData()));
    if (!media)
        return false;
    // libVLC's own MPEG audio reader places seeks by the bitrate of the first
    // frames; in a file without a seek index (no Xing/Info header) a seek made
    // after the player sat paused for a second lands seconds away, and the
    // length it reports drifts. The FFmpeg reader lands where asked and
    // reports one length.
    if (is_mpeg_audio(path))
        libvlc_media_add_option(media.get(), ":demux=avformat");
    // The player takes its own reference; ours goes when `media` does.
    libvlc_media_player_set_media(player.get(), media.get());
    return true;
}

void VlcEngine::play() {
    libvlc_media_player_play(player.get());
}
void VlcEngine::pause() {
    libvlc_media_player_pause(player.get());
}
void VlcEngine::set_pause(bool paused) {
    libvlc_media_player_set_pause(player.get(), paused ? 1 : 0);
}
void VlcEngine::stop() {
    libvlc_media_player_stop(player.get());
}

EngineState VlcEngine::state() const {
    switch (libvlc_media_player_get_state(player.get())) {
    case libvlc_NothingSpecial:
        return EngineState::NothingSpecial;
    case libvlc_Opening:
        return EngineState::Opening;
    case libvlc_Buffering:
        return EngineState::Buffering;
    case libvlc_Playing:
        return EngineState::Playing;
    case libvlc_Paused:
        return EngineState::Paused;
    case libvlc_Stopped:
        return EngineState::Stopped;
    case libvlc_Ended:
        return EngineState::Ended;
    case libvlc_Error:
        return EngineState::Error;
    }
    return EngineState::Error;
}

bool VlcEngine::is_playing() const {
    return libvlc_media_player_is_playing(player.get()) != 0;
}
qint64 VlcEngine::time_ms() const {
    return libvlc_media_player_get_time(player.get());
}
qint64 VlcEngine::length_ms() const {
    return libvlc_media_player_get_length(player.get());
}
void VlcEngine::set_time_ms(qint64 ms) {
    libvlc_media_player_set_time(player.get(), ms);
}
int VlcEngine::set_rate(float rate) {
    return libvlc_media_player_set_rate(player.get(), rate);
}
void VlcEngine::set_volume(int volume) {
    libvlc_audio_set_volume(player.get(), volume);
}
