#include "app/playback_session.h"

#include "app/error_text.h"
#include "app/rate_text.h"
#include "app/settings_keys.h"
#include "app/transport_bar.h"
#include "lyrics/line_time_index.h"
#include "lyrics/time_tag.h"
#include "playback/audio_engine.h"
#include "playback/audio_player.h"
#include "playback/tap_timing.h"

#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 MS_PER_SECOND = 1000;
constexpr double LOWEST_RATE = 0.5;
constexpr double HIGHEST_RATE = 5.0;
// Heard before the corrected line, so that its start can be judged.
constexpr qint64 AUDITION_LEAD_MS = 1000;
// A replay starts a little before the line, as a singer takes a breath.
constexpr qint64 REPLAY_LEAD_MS = 500;

QString sound_notice_text(SoundNotice notice) {
    switch (notice) {
    case SoundNotice::ServerUnanswered:
        return QStringLiteral("サウンドサーバーが応答しないため、サウンドカードに直接出力します");
    case SoundNotice::SoundLost:
        return QStringLiteral(
            "サウンドサーバーとの接続が切れたため、音が出ていません (再生し直すと再接続します)");
    case SoundNotice::SoundBack:
        return QStringLiteral("サウンドサーバーに再接続しました");
    }
    return {};
}

} // namespace

PlaybackSession::PlaybackSession(std::unique_ptr<AudioEngine> engine,
                                 const LineTimeIndex& line_times, QWidget* window)
    : QObject(window), window(window),
      settings(settings_keys::ORGANISATION, settings_keys::APPLICATION),
      player(engine ? std::make_unique<AudioPlayer>(std::move(engine))
                    : std::make_unique<AudioPlayer>()),
      line_times(line_times) {
    qRegisterMetaType<PlaybackPosition>();
    hold_timer = new QTimer(this);
    hold_timer->setObjectName(QStringLiteral("line_hold_timer"));
    hold_timer->setSingleShot(true);
    connect(hold_timer, &QTimer::timeout, this, &PlaybackSession::release_hold);

    // The stored volume reaches the engine directly: start-up sets it without
    // writing it back to the store.
    player->media_player().set_volume(stored_int(settings, settings_keys::VOLUME));

    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("playback_tick"));
    connect(timer, &QTimer::timeout, this, &PlaybackSession::tick);
    timer->start(TICK_MS);
}

PlaybackSession::~PlaybackSession() = default;

bool PlaybackSession::open_track(const QString& track) {
    if (const auto refused = player->load(track)) {
        // The player keeps the track it had; so does the session.
        emit status(error_text(*refused));
        return false;
    }
    path = track;
    emit track_opened(path);
    return true;
}

void PlaybackSession::play_pause() {
    // The user takes over: a line replay no longer pauses by itself.
    replaying = false;
    player->play_pause();
}

void PlaybackSession::seek_to_share(int thousandths) {
    if (!has_track())
        return;
    const qint64 duration = player->get_duration_ms();
    if (duration <= 0)
        return;
    // Divide first, then scale: this order decides the last millisecond
    // (9/1000 is stored just below 0.009, so 3000 ms gives 26, not 27).
    const double q = double(thousandths) / TransportBar::SLIDER_SCALE;
    const double p = double(duration) * q;
    replaying = false; // the user moved on: a line replay no longer pauses
    player->set_time_ms(qint64(std::trunc(p)));
}

void PlaybackSession::skip_seconds(int seconds) {
    const qint64 position = player->get_time_ms();
    qint64 target = std::max<qint64>(0, position + qint64(seconds) * MS_PER_SECOND);
    const qint64 duration = player->get_duration_ms();
    if (duration > 0)
        target = std::min(target, duration - 1);
    replaying = false; // the user moved on: a line replay no longer pauses
    player->set_time_ms(target);
}

void PlaybackSession::seek_to_ms(qint64 ms) {
    if (!has_track())
        return;
    qint64 target = std::max<qint64>(0, ms);
    const qint64 duration = player->get_duration_ms();
    if (duration > 0)
        target = std::min(target, duration - 1);
    replaying = false; // the user moved on: a line replay no longer pauses
    player->set_time_ms(target);
}

void PlaybackSession::seek_to_line(int row) {
    // A tag at 0 is a real position: test for a tag, not for a non-zero value.
    if (const auto ms = line_times.at(row)) {
        replaying = false;
        player->set_time_ms(*ms);
    }
}

void PlaybackSession::audition(qint64 ms) {
    if (!has_track())
        return;
    replaying = false;
    play_from(std::max<qint64>(ms - AUDITION_LEAD_MS, 0));
}

void PlaybackSession::replay_line(int row) {
    if (row < 0)
        return;
    if (!has_track()) {
        emit status(QStringLiteral("先に音声ファイルを開いてください"));
        return;
    }
    const auto span = line_times.replay_span(row, REPLAY_LEAD_MS);
    if (!span) {
        emit status(QStringLiteral("タイムタグのない行は再生できません"));
        return;
    }
    replay_until = span->until_ms;
    replaying = true;
    play_from(span->from_ms);
    emit status(QStringLiteral("%1 行目を再生します").arg(row + 1));
}

void PlaybackSession::play_from(qint64 ms) {
    player->set_time_ms(ms);
    if (!player->is_playing())
        player->play_pause();
}

void PlaybackSession::stop_replay_at_end(qint64 position_ms) {
    if (!replaying || !replay_until || position_ms < *replay_until)
        return;
    replaying = false;
    if (player->is_playing())
        player->play_pause();
}

double PlaybackSession::rate() const {
    return player->get_rate();
}

void PlaybackSession::step_rate(double delta) {
    // Step from the rate the engine accepted, not from the text in the field.
    set_rate(std::max(LOWEST_RATE, std::min(HIGHEST_RATE, player->get_rate() + delta)));
}

void PlaybackSession::set_rate(double rate) {
    player->set_rate(rate);
    emit rate_changed(format_rate(rate));
    emit status(QStringLiteral("再生速度を %1x に変更しました").arg(format_rate(rate)));
}

void PlaybackSession::set_rate_text(const QString& text) {
    const std::optional<double> rate = parse_rate_text(text);
    if (!rate) {
        emit status(QStringLiteral("無効な値です。0.5\u301c5.0の範囲の数値で指定してください。"));
        return;
    }
    if (*rate < LOWEST_RATE || *rate > HIGHEST_RATE) {
        QMessageBox::warning(
            window, QStringLiteral("範囲外"),
            QStringLiteral("再生速度は 0.5x \uff5e 5.0x の範囲で指定してください。"));
        emit rate_changed(format_rate(player->get_rate()));
        return;
    }
    set_rate(*rate);
}

void PlaybackSession::set_volume(int volume) {
    player->media_player().set_volume(volume);
    settings.setValue(settings_keys::VOLUME.name, volume);
}

qint64 PlaybackSession::stamp_position() {
    // The key came the user's reaction time after the sound it answers.
    return compensated_stamp(player->get_time_ms(),
                             stored_int(settings, settings_keys::TAP_COMPENSATION),
                             player->get_rate());
}

void PlaybackSession::hold_row(int row, int ms) {
    hold_active = true;
    held_row = row;
    hold_timer->start(ms);
}

void PlaybackSession::hold_row_until_next(int row) {
    // Held without a timer of its own: the tick releases it once playback
    // reaches the next line's tag, or an earlier hold's timer does.
    held_row = row;
    hold_active = true;
}

void PlaybackSession::release_hold() {
    hold_active = false;
    held_row.reset();
}

void PlaybackSession::tick() {
    if (has_track())
        show_position();
    // A failure the engine met since the last tick (a file it took but cannot
    // play, or an error while playing) is news for the user. Asked after the
    // position, whose readings stay in the order they always had.
    if (const auto failed = player->take_error())
        emit status(error_text(*failed));
    // The clock runs on whether or not the sound is heard: where it goes is
    // news of its own.
    if (const auto notice = player->take_sound_notice())
        emit status(sound_notice_text(*notice));
}

void PlaybackSession::show_position() {
    const qint64 d1 = player->get_duration_ms();
    if (d1 <= 0) {
        // A track whose length is not known (yet) shows zero time rather
        // than keep the previous track's.
        emit clock_changed(QStringLiteral("00:00 / 00:00"));
        return;
    }
    const qint64 p1 = player->get_time_ms();
    const double ratio = std::clamp(double(p1) / double(d1), 0.0, 1.0);

    stop_replay_at_end(p1);
    const bool playing = player->is_playing();
    // After the playing state, which the zoomed strip follows by; the
    // engine is asked in the order it always was.
    emit position_changed({p1, d1, ratio, playing});
    if (playing)
        update_current_line(p1);
    else
        emit playing_row(std::nullopt, held());

    // The clock reads the player again rather than reusing p1 and d1, so it
    // shows the latest answer even if time passed while drawing.
    const qint64 d2 = std::max<qint64>(player->get_duration_ms(), 0);
    const qint64 p2 = player->get_time_ms();
    emit clock_changed(format_time(p2) + QStringLiteral(" / ") + format_time(d2));
}

void PlaybackSession::update_current_line(qint64 position_ms) {
    const bool was_held = held();
    const std::optional<int> current =
        was_held ? held_row : line_times.last_started_at(position_ms);
    if (was_held) {
        // The hold lasts until playback reaches the line after the held one.
        const std::optional<qint64> next_start = line_times.at(qsizetype(*held_row) + 1);
        if (next_start && position_ms >= *next_start)
            release_hold();
    }
    // A hold on a row that was deleted since has no line to show.
    emit playing_row(current && *current >= 0 && *current < line_times.row_count() ? current
                                                                                   : std::nullopt,
                     held());
}
