#include "playback/vlc_engine.h"

#include "playback/audio_demux.h"
#include "playback/pulse_output.h"

#include <QByteArray>
#include <QFileInfo>

#include <vlc/vlc.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <utility>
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

// How far libVLC's position runs ahead of the moments it dates its audio
// for, in track milliseconds (measured through a sound server with
// bench/heard_offset). It is fixed at 1.0x. At any other rate the
// time-stretching filter holds back more, nearly the same at 0.9x as at
// 0.5x; between the rates measured it is interpolated, beyond them held.
constexpr double LEAD_AT_NORMAL_SPEED_MS = 49;
struct LeadPoint {
    double rate;
    double lead_ms;
};
constexpr LeadPoint STRETCHED_LEADS[] = {{0.5, 76}, {0.75, 82}, {1.25, 88}, {2.0, 93}, {3.0, 112}};

double lead_at(double rate) {
    if (std::abs(rate - 1.0) < 1e-6)
        return LEAD_AT_NORMAL_SPEED_MS;
    const auto* const first = std::begin(STRETCHED_LEADS);
    const auto* const last = std::end(STRETCHED_LEADS) - 1;
    if (rate <= first->rate)
        return first->lead_ms;
    for (const auto* b = first + 1; b <= last; ++b) {
        if (rate <= b->rate) {
            const LeadPoint& a = *(b - 1);
            return a.lead_ms + (b->lead_ms - a.lead_ms) * (rate - a.rate) / (b->rate - a.rate);
        }
    }
    return last->lead_ms;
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
    output_chosen = std::any_of(args.begin(), args.end(),
                                [](const QString& arg) { return arg.startsWith("--aout"); });
    // libvlc_new keeps no pointer to its arguments, but they must outlive the call.
    std::vector<QByteArray> storage;
    storage.reserve(args.size());
    std::vector<const char*> argv;
    for (const QString& arg : args) {
        storage.push_back(arg.toUtf8());
        argv.push_back(storage.back().constData());
    }
    // Until the first track decides where the sound goes (take_over_sound),
    // the player's output is a silent one: libVLC makes its output with the
    // media player, and its usual first choice would wait half a minute on a
    // sound server that takes the connection and never answers.
    if (!output_chosen)
        argv.push_back("--aout=adummy");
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
    libvlc_event_attach(libvlc_media_player_event_manager(player.get()),
                        libvlc_MediaPlayerTimeChanged, &VlcEngine::on_time_changed, this);
}

// libVLC calls its listeners under the lock that detaching takes, so none
// is still running once this returns.
VlcEngine::~VlcEngine() {
    libvlc_event_detach(libvlc_media_player_event_manager(player.get()),
                        libvlc_MediaPlayerTimeChanged, &VlcEngine::on_time_changed, this);
}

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
    take_over_sound();
    libvlc_media_add_option(media.get(), (QByteArray(":demux=") + demux.demux).constData());
    if (demux.avformat_format != nullptr)
        libvlc_media_add_option(
            media.get(), (QByteArray(":avformat-format=") + demux.avformat_format).constData());
    // Through libVLC's own output, its position for an mp3 with an encoder's
    // priming runs behind the music FFmpeg decodes (and the waveform draws)
    // by the priming; through our own output it does not (both measured
    // through a sound server with bench/heard_offset).
    priming_ms = sound ? 0 : demux.priming_ms;
    reads_ahead_ms = demux.reads_ahead_ms;
    // The player takes its own reference; ours goes when `media` does.
    libvlc_media_player_set_media(player.get(), media.get());
    return true;
}

// Tried once, when the first track is loaded rather than at start-up: the
// callbacks must be in place before the player first plays, and a window
// that never plays a track need not talk to the sound server.
void VlcEngine::take_over_sound() {
    if (sound_tried || output_chosen)
        return;
    sound_tried = true;
    PulseOutput::Failure failure = PulseOutput::Failure::NoServer;
    sound = PulseOutput::connect(&failure);
    if (!sound) {
        use_own_output(failure == PulseOutput::Failure::NoAnswer);
        return;
    }
    if (volume_level)
        set_volume(*volume_level);
    libvlc_audio_set_callbacks(
        player.get(),
        [](void* out, const void* samples, unsigned count, int64_t pts) {
            static_cast<PulseOutput*>(out)->play(samples, count, pts);
        },
        [](void* out, int64_t pts) { static_cast<PulseOutput*>(out)->pause(pts); },
        [](void* out, int64_t pts) { static_cast<PulseOutput*>(out)->resume(pts); },
        [](void* out, int64_t) { static_cast<PulseOutput*>(out)->flush(); },
        [](void* out) { static_cast<PulseOutput*>(out)->drain(); }, sound.get());
    libvlc_audio_set_format(player.get(), "S16N", PulseOutput::RATE, PulseOutput::CHANNELS);
}

// libVLC's own output to the sound card. Its default ALSA device is routed to
// the sound server where one is installed, and would wait on one that does
// not answer just as long; the card's own device goes around it.
void VlcEngine::use_own_output(bool server_hangs) {
    if (server_hangs) {
        libvlc_audio_output_device_set(player.get(), "alsa", "sysdefault");
        pending_notice = SoundNotice::ServerUnanswered;
    }
    if (libvlc_audio_output_set(player.get(), "alsa") != 0 && !server_hangs)
        libvlc_audio_output_set(player.get(), "pulse");
    if (volume_level)
        set_volume(*volume_level);
}

// A server that answers again takes the sound at once; one that does not is
// given up on quickly, as this runs on the window's thread.
bool VlcEngine::try_reconnect() {
    constexpr int RECONNECT_TIMEOUT_MS = 500;
    last_reconnect = std::chrono::steady_clock::now();
    if (!sound->reconnect(RECONNECT_TIMEOUT_MS))
        return false;
    if (loss_told)
        pending_notice = SoundNotice::SoundBack;
    loss_told = false;
    return true;
}

std::optional<SoundNotice> VlcEngine::take_sound_notice() {
    // While playing with the sound lost, the server is looked for again now
    // and then, so that it comes back without a key pressed.
    constexpr auto RETRY_EVERY = std::chrono::seconds(2);
    if (sound && sound->lost()) {
        if (!loss_told) {
            loss_told = true;
            return SoundNotice::SoundLost;
        }
        if (is_playing() && std::chrono::steady_clock::now() - last_reconnect >= RETRY_EVERY)
            try_reconnect();
    }
    return std::exchange(pending_notice, std::nullopt);
}

void VlcEngine::play() {
    // Play is where a user who heard nothing tries again.
    if (sound && sound->lost())
        try_reconnect();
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
    const int refused = libvlc_media_player_set_rate(player.get(), rate);
    // A rate changed while paused leaves libVLC's clock rescaled around a
    // moment from before the pause, so the audio it dates after the next play
    // is due well before it is handed over (at a faster rate: our output
    // drops it, and the start is never heard) or well after (slower: the sound
    // starts late). A seek to where it stands makes that clock start afresh.
    if (refused == 0 && libvlc_media_player_get_state(player.get()) == libvlc_Paused)
        libvlc_media_player_set_time(
            player.get(), std::max<libvlc_time_t>(libvlc_media_player_get_time(player.get()), 0));
    return refused;
}
void VlcEngine::set_volume(int volume) {
    volume_level = volume;
    if (sound) {
        // libVLC maps its volume to a gain along a cube, as the sound server
        // does, so the slider keeps the feel it has with libVLC's output.
        const float level = float(std::max(volume, 0)) / 100.0f;
        sound->set_gain(level * level * level);
        return;
    }
    libvlc_audio_set_volume(player.get(), volume);
}

std::optional<std::chrono::steady_clock::time_point> VlcEngine::first_heard_since_flush() const {
    if (!sound)
        return std::nullopt;
    const std::optional<std::int64_t> due_us = sound->first_due_since_flush();
    if (!due_us)
        return std::nullopt;
    // libVLC dates its audio on the monotonic clock, in microseconds.
    return std::chrono::steady_clock::time_point(std::chrono::microseconds(*due_us));
}

std::optional<std::chrono::steady_clock::time_point> VlcEngine::sound_queued_until() const {
    if (!sound)
        return std::nullopt;
    const std::optional<std::int64_t> until_us = sound->queued_until();
    if (!until_us)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::microseconds(*until_us));
}

void VlcEngine::on_time_changed(const libvlc_event_t* event, void* self) {
    const auto at = std::chrono::steady_clock::now();
    auto* engine = static_cast<VlcEngine*>(self);
    const std::lock_guard lock(engine->time_change_lock);
    engine->last_time_change = {event->u.media_player_time_changed.new_time, at};
}

std::optional<std::chrono::steady_clock::time_point>
VlcEngine::moment_of_answer(qint64 answer) const {
    const std::lock_guard lock(time_change_lock);
    // An answer read since the latest event (a seek's target, a position
    // the event has not told yet) has no known moment.
    const qint64 time = last_time_change.raw_time;
    if (time <= 0 || time + priming_ms != answer)
        return std::nullopt;
    return last_time_change.at;
}

double VlcEngine::output_lead_ms(double rate) const {
    // The leads measured are those of the readers that read ahead; a reader
    // that does not lacks that part at every rate.
    return audible ? lead_at(rate) - LEAD_AT_NORMAL_SPEED_MS + reads_ahead_ms : 0.0;
}
