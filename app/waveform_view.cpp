#include "app/waveform_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Colours that read on the default black background, on a light one and
// over the default lime stroke alike.
const QColor LINE_MARK(0x1e, 0x90, 0xff);
const QColor PLAYING_MARK(0xd0, 0x00, 0xd0);

} // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("waveform_view"));
    // A screen reader, and any tool that drives the window, finds the
    // picture by this name; the description says what it shows.
    setAccessibleName(QStringLiteral("波形"));
    // The picture is stretched to whatever height the window gives; a taller
    // floor would make the window taller than a 720-pixel screen.
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WaveformView::set_picture(const QImage& picture) {
    kept = picture;
    scaled = QPixmap();
    update();
}

void WaveformView::set_playhead(std::optional<double> fraction) {
    const std::optional<double> before = std::exchange(playhead_fraction, fraction);
    if (!has_picture())
        return;
    // The line is drawn at a whole picture column, which a playing track
    // leaves only every few ticks: a move within it would repaint the same.
    const auto column = [this](std::optional<double> f) {
        return f ? std::optional<int>(playhead_x(*f)) : std::nullopt;
    };
    if (column(before) == column(fraction))
        return;
    if (before)
        update(playhead_rect(*before));
    if (fraction)
        update(playhead_rect(*fraction));
}

void WaveformView::set_line_marks(std::vector<qint64> times_ms, qint64 track_ms) {
    if (times_ms == marks_ms && track_ms == marks_track_ms)
        return;
    marks_ms = std::move(times_ms);
    marks_track_ms = track_ms;
    update();
}

void WaveformView::set_playing_mark(std::optional<qint64> time_ms) {
    if (time_ms == playing_ms)
        return;
    playing_ms = time_ms;
    update();
}

double WaveformView::mark_x(qint64 time_ms) const {
    const double fraction = std::clamp(double(time_ms) / double(marks_track_ms), 0.0, 1.0);
    return fraction * (kept.width() - 1) + 0.5;
}

QSize WaveformView::sizeHint() const {
    // As wide as nothing, as an empty label would be: the column's other rows
    // decide its width, and the picture is stretched to whatever it gets.
    return {0, minimumHeight()};
}

int WaveformView::playhead_x(double fraction) const {
    return int(fraction * (kept.width() - 1));
}

QRect WaveformView::playhead_rect(double fraction) const {
    const double scale = double(width()) / kept.width();
    const double centre = playhead_x(fraction) * scale;
    const double half = PLAYHEAD_WIDTH * scale / 2 + 2; // and the antialiased edge
    return QRect(int(std::floor(centre - half)), 0, int(std::ceil(2 * half)) + 1, height());
}

void WaveformView::paintEvent(QPaintEvent*) {
    if (!has_picture())
        return;
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QSize device_size = (QSizeF(size()) * ratio).toSize();
    if (scaled.size() != device_size) {
        scaled = QPixmap::fromImage(
            kept.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(0, 0, scaled);
    // Over the kept picture, under the playhead; one screen pixel wide at
    // any size, the playing line two.
    if (marks_track_ms > 0) {
        const double scale = double(width()) / kept.width();
        const auto mark = [&](qint64 time_ms, const QColor& colour, int width_px) {
            const int x = int(std::floor(mark_x(time_ms) * scale)) - width_px / 2;
            painter.fillRect(QRect(x, 0, width_px, height()), colour);
        };
        for (const qint64 time_ms : marks_ms)
            mark(time_ms, LINE_MARK, 1);
        if (playing_ms)
            mark(*playing_ms, PLAYING_MARK, 2);
    }
    if (!playhead_fraction)
        return;
    // Drawn in picture pixels and stretched with it, so the line keeps its
    // share of the picture at any size; antialiased, as the stretched picture
    // is smoothed, so a line narrower than a screen pixel still shows.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(double(width()) / kept.width(), double(height()) / kept.height());
    const int x = playhead_x(*playhead_fraction);
    painter.fillRect(QRectF(x - PLAYHEAD_WIDTH / 2.0, 0, PLAYHEAD_WIDTH, kept.height()), Qt::red);
}

void WaveformView::mousePressEvent(QMouseEvent* event) {
    if (width() > 0 && event->button() == Qt::LeftButton)
        emit clicked(std::clamp(event->position().x() / width(), 0.0, 1.0));
    // Passed on: a press here, as on any plain part of the window, takes the
    // focus from a text field.
    QWidget::mousePressEvent(event);
}
