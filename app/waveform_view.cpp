#include "app/waveform_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("waveform_view"));
    setMinimumHeight(220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WaveformView::set_picture(const QImage& picture) {
    kept = picture;
    scaled = QPixmap();
    update();
}

void WaveformView::set_playhead(std::optional<double> fraction) {
    if (fraction == playhead_fraction)
        return;
    if (has_picture()) {
        if (playhead_fraction)
            update(playhead_rect(*playhead_fraction));
        if (fraction)
            update(playhead_rect(*fraction));
    }
    playhead_fraction = fraction;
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
