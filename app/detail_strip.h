#pragma once

#include "app/timing_handles.h"

#include <QColor>
#include <QStaticText>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TrackPeaks;

// A few seconds of the track up close, across the window: the sound drawn
// from the fine peaks, its onsets as ticks along the bottom, the playhead,
// and every tag as a handle that can be dragged.
//
// Where it looks: while the track plays the playhead stays a third of the
// way in; while paused it shows the selected line, its tag a second from
// the left edge, and follows a seek that leaves the view. The wheel with
// Ctrl (or + and - while it has the focus) zooms from 2 s to 60 s; the
// wheel alone moves through a paused track.
//
// A drag moves nothing until it is let go: then handle_dropped says where
// to, and the owner of the lines makes the edit.
class DetailStrip : public QWidget {
    Q_OBJECT

  public:
    static constexpr qint64 DEFAULT_SPAN_MS = 8000;
    static constexpr qint64 MIN_SPAN_MS = 2000;
    static constexpr qint64 MAX_SPAN_MS = 60000;
    // A dragged handle is caught by an onset this close (Shift: not at all).
    static constexpr qint64 DRAG_SNAP_MS = 30;
    static constexpr int MIN_HEIGHT = 120;

    explicit DetailStrip(QWidget* parent = nullptr);
    ~DetailStrip() override;

    // The track as read, its fine peaks and onsets; null while none is.
    void set_track(std::shared_ptr<const TrackPeaks> track);
    void set_colours(const QColor& wave, const QColor& background);
    // Each playback tick.
    void show_playback(qint64 position_ms, qint64 duration_ms, bool playing);
    // The selected line and its tag (none when it has none). A new line
    // selected while paused is brought into view.
    void show_selected_line(std::optional<int> row, std::optional<qint64> ms);
    void set_handles(std::vector<TimingHandle> handles);
    // Where a line's text is read when its handle is drawn or named.
    using LineText = std::function<QString(int row)>;
    void set_line_text(LineText text);

    qint64 span_ms() const { return span; }
    void set_span_ms(qint64 ms);
    // The time at the left edge (before the track's start near its start).
    double left_ms() const { return left; }
    // The handle being dragged and where it stands now, if one is.
    std::optional<TimingHandle> dragged() const;
    std::optional<qint64> dragged_to_ms() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // A click on empty space.
    void seek_requested(qint64 ms);
    // A handle let go at a new time.
    void handle_dropped(const TimingHandle& handle, qint64 ms);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    double x_of(double ms) const;
    double ms_at(double x) const;
    void set_left(double ms);
    // Zooms by `steps` (in: positive), keeping the time at x where it is.
    void zoom(int steps, double anchor_x);
    // The handle drawn nearest x, within reach of the pointer.
    std::optional<std::size_t> handle_at(double x) const;
    qint64 drag_target(double x, bool snap) const;
    void describe();
    void draw_wave(QPainter& painter, const QRect& area) const;
    void draw_onsets(QPainter& painter, const QRect& area) const;
    void draw_handles(QPainter& painter, const QRect& area) const;
    const QStaticText& label_text(std::size_t index, const QFontMetrics& metrics) const;

    std::shared_ptr<const TrackPeaks> track;
    // The largest absolute sample of the track, that the loudest part fills
    // the height at any zoom.
    float track_peak = 0.0f;
    QColor wave_colour;
    QColor bg_colour;

    qint64 span = DEFAULT_SPAN_MS;
    double left = -DEFAULT_SPAN_MS / 3.0;
    std::optional<qint64> playhead;
    qint64 track_ms = 0;
    bool playing = false;
    std::optional<int> selected_row;
    std::optional<qint64> selected_ms;
    // The row of the handle last let go: selected by its edit, and in view
    // already, so the view does not jump to it.
    std::optional<int> dropped_row;

    std::vector<TimingHandle> handles;
    LineText line_text;
    // Each handle's label laid out, made when first drawn.
    mutable std::vector<std::optional<QStaticText>> labels;
    struct Drag {
        std::size_t handle;
        double press_x;
        qint64 to_ms;
    };
    std::optional<Drag> drag;
};
