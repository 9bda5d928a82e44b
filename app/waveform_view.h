#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <optional>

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

    QImage kept;
    // kept scaled to the view's size in device pixels, made when first needed
    // after a change of picture or size.
    QPixmap scaled;
    std::optional<double> playhead_fraction;
};
