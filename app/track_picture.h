#pragma once

#include "waveform/track_peaks.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LineTimeIndex;
struct WaveRead;
template <typename T> class QFutureWatcher;

// The open track as a picture: reading it on a worker (the picture filling in
// as it is read), the peaks kept for redrawing in other colours, and the
// marks of the timed lines over it.
//
// Threads: the read runs on a pool thread and touches only its WaveRead;
// everything else here lives on the GUI thread. The line times are the
// lyric's, read only; they must outlive the picture.
class TrackPicture : public QObject {
    Q_OBJECT

  public:
    // How a track is read into peaks: read_track_peaks unless replaced. Runs
    // on a worker thread; tests slow it down or hold it.
    using TrackReader = std::function<std::expected<TrackPeaks, TrackError>(
        const QString& path, const ReadControl& control)>;

    explicit TrackPicture(const LineTimeIndex& line_times, QObject* parent = nullptr);
    // Waits for a running read: it must not outlive the libraries it calls.
    ~TrackPicture() override;

    void set_track_reader(TrackReader reader);

    // Reads the track, showing a plain background until its picture comes.
    void open(const QString& path);
    // Draws the open track in other colours; reuses the kept peaks while the
    // file is unchanged, and otherwise reads the track again. The error is a
    // reason for the user; a read's own failure is reported when it is found.
    std::expected<void, QString> redraw(const QString& wave_color, const QString& bg_color);

    // The lines changed: their marks are made again at the next position.
    void mark_lines_stale();
    // Brings the line marks up to date for a track of that length.
    void update_line_marks(qint64 track_ms);
    // The mark of the line playing now (none: no mark).
    void show_playing_row(std::optional<int> row);

    // The onset of the track read nearest ms, within_ms either side; none
    // without one or before the read is done.
    std::optional<qint64> onset_near(qint64 ms, qint64 within_ms) const;

  signals:
    void picture_changed(const QImage& picture);
    // The whole track read (fine peaks and onsets for the zoomed strip); null
    // when a new read starts or the track could not be read.
    void track_read(std::shared_ptr<const TrackPeaks> peaks);
    // The colours the picture is drawn in now, as colour texts.
    void colours_changed(const QString& wave_color, const QString& bg_color);
    void line_marks_changed(const std::vector<qint64>& times_ms, qint64 track_ms);
    void playing_mark_changed(std::optional<qint64> time_ms);
    void status(const QString& message);

  private:
    void start_read(const QString& wave_color, const QString& bg_color, bool redraw);
    // Stops the running read, if any; nothing it still reports is shown.
    void cancel_read();
    void show_progress(const std::shared_ptr<WaveRead>& read);
    void finish_read(const std::shared_ptr<WaveRead>& read);

    const LineTimeIndex& line_times;
    QString path;
    // The open track folded to peaks, so that a redraw in other colours does
    // not decode it again; shared with the zoomed strip, never changed.
    std::shared_ptr<const TrackPeaks> peaks;
    TrackReader read_track;
    // The read under way, shared with its worker; null when none runs.
    std::shared_ptr<WaveRead> wave_read;
    QFutureWatcher<void>* watcher = nullptr;
    // Whether the lines changed since the marks were made, and the track
    // length they were made for.
    bool marks_stale = true;
    qint64 marked_track_ms = -1;
};
