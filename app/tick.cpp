#include "app/main_window.h"

#include "app/error_text.h"
#include "app/lyric_pane.h"
#include "app/transport_bar.h"
#include "app/waveform_view.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "lyrics/time_tag.h"
#include "playback/audio_player.h"

#include <algorithm>

void MainWindow::on_tick() {
    if (audio_path && !audio_path->isEmpty())
        show_playback_position();
    // A failure the engine met since the last tick (a file it took but cannot
    // play, or an error while playing) is news for the user. Asked after the
    // position, whose readings stay in the order they always had.
    if (const auto failed = player->take_error())
        show_status(error_text(*failed));
}

void MainWindow::show_playback_position() {
    const qint64 d1 = player->get_duration_ms();
    if (d1 <= 0) {
        // A track whose length is not known (yet) shows zero time rather
        // than keep the previous track's.
        transport->show_clock(QStringLiteral("00:00 / 00:00"));
        return;
    }
    if (waveform_view->has_picture()) {
        const qint64 p1 = player->get_time_ms();
        const double ratio = std::clamp(double(p1) / double(d1), 0.0, 1.0);

        transport->show_position(int(ratio * TransportBar::SLIDER_SCALE));
        waveform_view->set_playhead(ratio);
        update_line_marks(d1);

        stop_replay_at_end(p1);
        if (player->is_playing())
            update_current_line(p1);
        else
            show_current_line(std::nullopt);
        const std::optional<int> playing = document->playing_row();
        waveform_view->set_playing_mark(playing ? line_times->at(*playing) : std::nullopt);
    }

    // The clock reads the player again rather than reusing p1 and d1, so it
    // shows the latest answer even if time passed while drawing.
    const qint64 d2 = std::max<qint64>(player->get_duration_ms(), 0);
    const qint64 p2 = player->get_time_ms();
    transport->show_clock(format_time(p2) + QStringLiteral(" / ") + format_time(d2));
}

void MainWindow::update_current_line(qint64 position_ms) {
    const bool held = manual_select && manual_index.has_value();
    const std::optional<int> current =
        held ? manual_index : line_times->last_started_at(position_ms);
    if (held) {
        // The hold lasts until playback reaches the line after the held one.
        const std::optional<qint64> next_start = line_times->at(qsizetype(*manual_index) + 1);
        if (next_start && position_ms >= *next_start) {
            manual_select = false;
            manual_index.reset();
        }
    }
    // A hold on a row that was deleted since has no line to show.
    show_current_line(
        current && *current >= 0 && *current < lyric_pane->row_count() ? current : std::nullopt);
}

void MainWindow::show_current_line(std::optional<int> row) {
    if (row == document->playing_row())
        return;
    document->set_playing_row(row);
    // Follow playback through the list, but not while the user holds a row:
    // then the list shows where the user moved to.
    const bool held = manual_select && manual_index.has_value();
    if (row && !held)
        lyric_pane->scroll_to_row(*row, QAbstractItemView::EnsureVisible);
}
