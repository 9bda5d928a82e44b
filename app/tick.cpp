#include "app/main_window.h"

#include "app/current_line_marker.h"
#include "lyrics/time_tag.h"
#include "playback/audio_player.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace {

constexpr int SLIDER_SCALE = 1000;
constexpr int PLAYHEAD_WIDTH = 4;

// The stored picture stays clean, so the previous playhead never needs
// erasing: every tick draws on a fresh copy.
QPixmap with_playhead(const QPixmap& picture, double ratio) {
    QPixmap copy = picture.copy();
    QPainter painter(&copy);
    painter.setPen(QPen(Qt::red, PLAYHEAD_WIDTH));
    const int x = int(ratio * (copy.width() - 1));
    painter.drawLine(x, 0, x, copy.height());
    return copy;
}

} // namespace

void MainWindow::on_tick() {
    if (!audio_path || audio_path->isEmpty() || !wave_bg_pix || wave_bg_pix->isNull())
        return;
    const qint64 d1 = player->get_duration_ms();
    if (d1 <= 0)
        return;
    const qint64 p1 = player->get_time_ms();
    const double ratio = std::clamp(double(p1) / double(d1), 0.0, 1.0);

    {
        // The tick's own moves of the slider must not seek.
        const QSignalBlocker blocker(slider);
        slider->setValue(int(ratio * SLIDER_SCALE));
    }
    wave_label->setPixmap(with_playhead(*wave_bg_pix, ratio));

    if (player->is_playing())
        update_current_line(p1);
    else
        show_current_line(std::nullopt);

    // The clock reads the player again rather than reusing p1 and d1, so it
    // shows the latest answer even if time passed while drawing.
    const qint64 d2 = std::max<qint64>(player->get_duration_ms(), 0);
    const qint64 p2 = player->get_time_ms();
    time_label->setText(format_time(p2) + " / " + format_time(d2));
}

void MainWindow::update_current_line(qint64 position_ms) {
    line_times.refresh(lines);
    const bool held = manual_select && manual_index.has_value();
    const std::optional<int> current =
        held ? manual_index : line_times.last_started_at(position_ms);
    if (held) {
        // The hold lasts until playback reaches the line after the held one.
        const std::optional<qint64> next_start = line_times.at(qsizetype(*manual_index) + 1);
        if (next_start && position_ms >= *next_start) {
            manual_select = false;
            manual_index.reset();
        }
    }
    // A hold on a row that was deleted since has no line to show.
    show_current_line(current && *current >= 0 && *current < list_widget->count() ? current
                                                                                  : std::nullopt);
}

void MainWindow::show_current_line(std::optional<int> row) {
    if (row == shown_current_line())
        return;
    current_line_marker->show_row(row);
    // Follow playback through the list, but not while the user holds a row:
    // then the list shows where the user moved to.
    const bool held = manual_select && manual_index.has_value();
    if (row && !held)
        list_widget->scrollToItem(list_widget->item(*row), QAbstractItemView::EnsureVisible);
}

std::optional<int> MainWindow::shown_current_line() const {
    return current_line_marker->row();
}
