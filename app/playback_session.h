#pragma once

#include "playback/audio_engine.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

class AudioPlayer;
class LineTimeIndex;
class QTimer;
class QWidget;

// Where playback stands, as a tick reads it: for the slider and the playhead.
struct PlaybackPosition {
    qint64 position_ms = 0;
    qint64 duration_ms = 0;
    // The position as a share of the track, 0 to 1.
    double fraction = 0.0;
    bool playing = false;
};

// The open track being played: the player, the tick that follows it, rate
// and volume, seeks and skips, the replay of one line, the line playing now
// with the user's hold on a row, and the moment a stamp takes.
//
// The line times are the lyric's (read only, never edited here); they must
// outlive the session.
class PlaybackSession : public QObject {
    Q_OBJECT

  public:
    static constexpr int TICK_MS = 50;
    static constexpr int HOLD_MS = 2000;

    // engine: the engine beneath the player; null means libVLC. The range
    // warning for a typed rate is shown over `window`.
    PlaybackSession(std::unique_ptr<AudioEngine> engine, const LineTimeIndex& line_times,
                    QWidget* window = nullptr);
    ~PlaybackSession() override;

    // Opens the track; false when the player refused it (said in status()),
    // keeping the track it had.
    bool open_track(const QString& path);
    const QString& track_path() const { return path; }
    bool has_track() const { return !path.isEmpty(); }

    void play_pause();
    // thousandths of the track, as the slider and the waveform give them.
    void seek_to_share(int thousandths);
    void skip_seconds(int seconds);
    // A time picked on the zoomed strip.
    void seek_to_ms(qint64 ms);
    void seek_to_line(int row);
    // Plays from a second before a corrected time, on into the line.
    void audition(qint64 ms);
    // Plays one line, pausing at the next line's tag.
    void replay_line(int row);

    double rate() const;
    void step_rate(double delta);
    void set_rate(double rate);
    // A rate typed by the user; a text that is no rate in range is refused
    // with the reason.
    void set_rate_text(const QString& text);
    void set_volume(int volume);

    // The position a stamp takes: the heard position less the user's reaction.
    qint64 stamp_position();

    // The user's hold on a row: it stays the line shown as current for a
    // while even if playback says otherwise. A hold without a time lasts
    // until playback reaches the next line's tag.
    void hold_row(int row, int ms = HOLD_MS);
    void hold_row_until_next(int row);

    // One run of the tick, as its timer runs it.
    void tick();

  signals:
    void status(const QString& message);
    void track_opened(const QString& path);
    // Each tick with a track whose length is known.
    void position_changed(const PlaybackPosition& position);
    void clock_changed(const QString& text);
    void rate_changed(const QString& text);
    // Each tick: the line playing now (none while paused), and whether the
    // user holds it, in which case the list should not scroll to it.
    void playing_row(std::optional<int> row, bool held);

  private:
    void show_position();
    void update_current_line(qint64 position_ms);
    void play_from(qint64 ms);
    // A replay of one line that reached its end pauses playback.
    void stop_replay_at_end(qint64 position_ms);
    void release_hold();
    bool held() const { return hold_active && held_row.has_value(); }

    QWidget* window;
    QSettings settings;
    std::unique_ptr<AudioPlayer> player;
    const LineTimeIndex& line_times;
    QString path;
    QTimer* timer = nullptr;

    // Where a replay of one line pauses; no value while none runs or when
    // it plays to the end of the track.
    std::optional<qint64> replay_until;
    bool replaying = false;

    bool hold_active = false;
    std::optional<int> held_row;
    QTimer* hold_timer = nullptr;
};

Q_DECLARE_METATYPE(PlaybackPosition)
