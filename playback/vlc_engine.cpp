#include "playback/vlc_engine.h"

#include "playback/audio_demux.h"

#include <QByteArray>
#include <QFileInfo>

#include <vlc/vlc.h>

#include <algorithm>
#include <cmath>
#include <iterator>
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

// Added after the caller's options, so they win. A track is one local file of
// plain audio: a text named .mp3 that is a playlist or a streaming manifest
// must not make the engine fetch URLs or open other files. Each track names
// its one demuxer (set_media_path); a media without one opens nothing.
const char* const CONFINED_OPTIONS[] = {
    "--demux=none",
    // Subtitle files beside the track would be looked for and opened.
    "--no-sub-autodetect-file",
    // A Matroska file asks for its linked segments from the folder.
    "--no-mkv-preload-local-dir",
    "--no-lua",
    "--no-metadata-network-access",
};

// How far libVLC's position runs ahead of the sound heard through a sound
// server, in track milliseconds, measured at these rates (bench/heard_offset):
// at 1.0x its clock starts about 40 ms ahead of the first sample; at other
// rates the time-stretching filter holds back more. Between the rates it is
// interpolated, beyond them held.
struct LeadPoint {
    double rate;
    double lead_ms;
};
constexpr LeadPoint LEADS[] = {{0.5, 83},  {0.75, 85}, {1.0, 33}, {1.25, 117},
                               {1.5, 150}, {2.0, 174}, {3.0, 187}};
// A seek made while playing restarts the sound with less held back: the lead
// is smaller by about this much per unit of rate (measured at 1.0x and 2.0x).
constexpr double SEEK_LEAD_DROP_MS = 16.0;
constexpr double SEEK_LEAD_DROP_PER_RATE_MS = 55.0;

double interpolated_lead(double rate) {
    if (rate <= LEADS[0].rate)
        return LEADS[0].lead_ms;
    for (std::size_t i = 1; i < std::size(LEADS); ++i) {
        if (rate <= LEADS[i].rate) {
            const LeadPoint& a = LEADS[i - 1];
            const LeadPoint& b = LEADS[i];
            return a.lead_ms + (b.lead_ms - a.lead_ms) * (rate - a.rate) / (b.rate - a.rate);
        }
    }
    return LEADS[std::size(LEADS) - 1].lead_ms;
}

} // namespace

void VlcEngine::InstanceRelease::operator()(libvlc_instance_t* p) const {
    libvlc_release(p);
}
void VlcEngine::PlayerRelease::operator()(libvlc_media_player_t* p) const {
    libvlc_media_player_release(p);
}

VlcEngine::VlcEngine(const QStringList& args) {
    for (const char* silent : {"--aout=adummy", "--aout=afile", "--aout=amem", "--aout=none"})
        audible = audible && !args.contains(QString::fromLatin1(silent));
    // libvlc_new keeps no pointer to its arguments, but they must outlive the call.
    std::vector<QByteArray> storage;
    storage.reserve(args.size());
    std::vector<const char*> argv;
    for (const QString& arg : args) {
        storage.push_back(arg.toUtf8());
        argv.push_back(storage.back().constData());
    }
    for (const char* option : CONFINED_OPTIONS)
        argv.push_back(option);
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
    // Not plain audio: nothing is handed to the engine.
    const AudioDemux demux = audio_demux_for_file(path);
    if (demux.demux == nullptr)
        return false;
    // libVLC takes local paths as UTF-8 on every platform, whatever the locale.
    std::unique_ptr<libvlc_media_t, MediaRelease> media(
        libvlc_media_new_path(instance.get(), path.toUtf8().constData()));
    if (!media)
        return false;
    libvlc_media_add_option(media.get(), (QByteArray(":demux=") + demux.demux).constData());
    if (demux.avformat_format != nullptr)
        libvlc_media_add_option(
            media.get(), (QByteArray(":avformat-format=") + demux.avformat_format).constData());
    // libVLC's position for an mp3 with an encoder's priming runs behind the
    // music FFmpeg decodes (and the waveform draws) by the priming (measured
    // through a sound server with bench/heard_offset).
    priming_ms = demux.priming_ms;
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
    // 0 stays 0: a track loaded and not played yet stands at its start.
    const qint64 time = libvlc_media_player_get_time(player.get());
    return time > 0 ? time + priming_ms : time;
}
qint64 VlcEngine::length_ms() const {
    const qint64 length = libvlc_media_player_get_length(player.get());
    return length > priming_ms ? length - priming_ms : length;
}
void VlcEngine::set_time_ms(qint64 ms) {
    libvlc_media_player_set_time(player.get(), std::max<qint64>(ms - priming_ms, 0));
}
int VlcEngine::set_rate(float rate) {
    return libvlc_media_player_set_rate(player.get(), rate);
}
void VlcEngine::set_volume(int volume) {
    libvlc_audio_set_volume(player.get(), volume);
}

double VlcEngine::output_lead_ms(double rate, bool since_seek) const {
    if (!audible)
        return 0.0;
    const double lead = interpolated_lead(rate);
    return since_seek ? lead - SEEK_LEAD_DROP_MS - SEEK_LEAD_DROP_PER_RATE_MS * rate : lead;
}
