#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <vector>

// Shows the open track's picture stretched to the view, with the playhead as
// a red line over it. The picture is kept as given and scaled once per size;
// moving the playhead only repaints, so a playback tick copies no pixels.
class WaveformView : public QWidget {
    Q_OBJECT

  public:
    // The playhead's width in picture pixels: it scales with the picture.
    static constexpr int PLAYHEAD_WIDTH = 4;

    explicit WaveformView(QWidget* parent = nullptr);

    // Replaces the picture; a null image shows nothing.
    void set_picture(const QImage& picture);
    const QImage& picture() const { return kept; }
    bool has_picture() const { return !kept.isNull(); }

    // Where the playhead stands, as a share of the track from 0 to 1; no value
    // hides it.
    void set_playhead(std::optional<double> fraction);
    std::optional<double> playhead() const { return playhead_fraction; }

    // The timed lines, marked over the picture at their times in the track,
    // and the one playing now, marked apart. Changes repaint only.
    void set_line_marks(std::vector<qint64> times_ms, qint64 track_ms);
    void set_playing_mark(std::optional<qint64> time_ms);
    const std::vector<qint64>& line_marks() const { return marks_ms; }
    std::optional<qint64> playing_mark() const { return playing_ms; }

    QSize sizeHint() const override;

  signals:
    // A press on the view, as a share of its width from 0 to 1.
    void clicked(double fraction);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // The playhead's column in picture pixels.
    int playhead_x(double fraction) const;
    // The part of the view a playhead at that column covers.
    QRect playhead_rect(double fraction) const;

    // The column of a time in picture pixels, as for the playhead.
    double mark_x(qint64 time_ms) const;

    QImage kept;
    // kept scaled to the view's size in device pixels, made when first needed
    // after a change of picture or size.
    QPixmap scaled;
    std::optional<double> playhead_fraction;
    std::vector<qint64> marks_ms;
    qint64 marks_track_ms = 0;
    std::optional<qint64> playing_ms;
};
