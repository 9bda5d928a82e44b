/*
 * Implements MainWindow's commands for editing and listening: undo and redo with status messages,
 * nudging the selected line's first tag, replaying a line, shifting every tag from a row on, and
 * the line's context menu. Edits go onto the undo stack through push_edit, with a select_row
 * callback that sets the lyric pane's current row and scrolls to it. A replay sets replaying and
 * replay_until; stop_replay_at_end checks them against each position it is given and pauses at the
 * line's end.
 */
#include "app/main_window.h"

#include "app/lyric_pane.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "lyrics/tag_shift.h"
#include "lyrics/time_tag.h"
#include "playback/audio_player.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QUndoStack>

#include <algorithm>

namespace {

// Heard before the corrected line, so that its start can be judged.
constexpr qint64 AUDITION_LEAD_MS = 1000;
// A replay starts a little before the line, as a singer takes a breath.
constexpr qint64 REPLAY_LEAD_MS = 500;
// The largest shift typed in: longer than any track.
constexpr int LARGEST_SHIFT_MS = 24 * 3600 * 1000;

// 83460 -> "01:23.46": the time as the tag writes it, without brackets.
QString tag_time_text(qint64 ms) {
    const QString tag = ms_to_tag(ms);
    return tag.mid(1, tag.size() - 2);
}

} // namespace

void MainWindow::push_edit(std::unique_ptr<LyricEdit> edit) {
    // The stack takes ownership of the released edit, and QUndoStack::push also runs the command's
    // redo.
    edits->push(edit.release());
}

SelectRow MainWindow::select_row() {
    // An empty row clears the current row with -1, and the pane scrolls only when there is a row.
    return [this](std::optional<int> row) {
        lyric_pane->set_current_row(row.value_or(-1));
        if (row)
            lyric_pane->scroll_to_row(*row, QAbstractItemView::EnsureVisible);
    };
}

void MainWindow::undo() {
    if (!edits->canUndo()) {
        show_status(QStringLiteral("元に戻す操作はありません"));
        return;
    }
    // Read before undo, while index() - 1 still names the command about to be undone.
    const QUndoCommand* edit = edits->command(edits->index() - 1);
    const QString message = undone_message(*edit);
    edits->undo();
    show_status(message);
}

void MainWindow::redo() {
    if (!edits->canRedo()) {
        show_status(QStringLiteral("やり直す操作はありません"));
        return;
    }
    // index() names the next command to redo; the message is taken before it runs.
    const QString message = redone_message(*edits->command(edits->index()));
    edits->redo();
    show_status(message);
}

void MainWindow::nudge(qint64 delta_ms) {
    const int row = lyric_pane->selected_row();
    if (row < 0)
        return;
    // Empty for a line without a tag. An unchanged text pushes no edit but still reports the time
    // and plays.
    const std::optional<NudgedLine> nudged = nudge_first_tag(document->lines().at(row), delta_ms);
    if (!nudged) {
        show_status(QStringLiteral("タイムタグのない行は調整できません"));
        return;
    }
    if (nudged->text != document->lines().at(row))
        push_edit(nudge_edit(*document, select_row(), row, nudged->text));
    const QString limit = nudged->clamped ? QStringLiteral(" (これ以上は動かせません)") : QString();
    // The + is added only for positive deltas, since a negative number prints its own sign: +10 ms
    // or -10 ms.
    show_status(QStringLiteral("タイムを %1 にしました (%2%3 ms)%4")
                    .arg(tag_time_text(nudged->ms), delta_ms > 0 ? "+" : "")
                    .arg(delta_ms)
                    .arg(limit));
    // Heard at once: the second before the new time and on into the line.
    if (audio_path && !audio_path->isEmpty()) {
        // Cleared so that stop_replay_at_end does not pause this audition at an earlier replay's
        // end.
        replaying = false;
        // Floored at zero: a tag at 600 ms plays from 0.
        play_from(std::max<qint64>(nudged->ms - AUDITION_LEAD_MS, 0));
    }
}

void MainWindow::replay_line() {
    const int row = lyric_pane->selected_row();
    if (row < 0)
        return;
    if (!audio_path || audio_path->isEmpty()) {
        show_status(QStringLiteral("先に音声ファイルを開いてください"));
        return;
    }
    // Empty for a line without a tag; otherwise the span starts REPLAY_LEAD_MS ahead of the line.
    const auto span = line_times->replay_span(row, REPLAY_LEAD_MS);
    if (!span) {
        show_status(QStringLiteral("タイムタグのない行は再生できません"));
        return;
    }
    replay_until = span->until_ms;
    replaying = true;
    play_from(span->from_ms);
    show_status(QStringLiteral("%1 行目を再生します").arg(row + 1));
}

void MainWindow::play_from(qint64 ms) {
    // Seeks first and starts only when paused, because play_pause toggles.
    player->set_time_ms(ms);
    if (!player->is_playing())
        player->play_pause();
}

void MainWindow::stop_replay_at_end(qint64 position_ms) {
    // Does nothing unless a replay with an end is active and the position has reached that end.
    if (!replaying || !replay_until || position_ms < *replay_until)
        return;
    replaying = false;
    if (player->is_playing())
        player->play_pause();
}

void MainWindow::shift_from_here() {
    const int row = lyric_pane->current_row();
    if (row < 0)
        return;
    bool ok = false;
    // Accepts ±24 h in steps of 10 ms; cancel or 0 changes nothing.
    const int delta_ms = QInputDialog::getInt(
        this, QStringLiteral("タイムをずらす"),
        QStringLiteral("%1 行目から最後までのタイムタグをずらす量 (ミリ秒、マイナスで早く):")
            .arg(row + 1),
        0, -LARGEST_SHIFT_MS, LARGEST_SHIFT_MS, 10, &ok);
    if (!ok || delta_ms == 0)
        return;
    push_edit(shift_edit(*document, select_row(), row, delta_ms));
    show_status(QStringLiteral("%1 行目から後ろのタイムを %2%3 ms ずらしました")
                    .arg(row + 1)
                    .arg(delta_ms > 0 ? "+" : "")
                    .arg(delta_ms));
}

void MainWindow::show_line_menu(int row, const QPoint& global_position) {
    if (row < 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("line_menu"));
    // Reuses the window's named actions, so the menu shares their shortcuts and enabled state.
    for (const char* name :
         {"replay_line", "nudge_earlier", "nudge_later", "nudge_earlier_more", "nudge_later_more"})
        menu.addAction(action(name));
    menu.addSeparator();
    menu.addAction(action("shift_from_here"));
    // Blocks until an action is chosen or the menu is dismissed.
    menu.exec(global_position);
}
