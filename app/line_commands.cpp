#include "app/main_window.h"

#include "app/autosave.h"
#include "app/commands.h"
#include "app/lyric_pane.h"
#include "app/settings_keys.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "lyrics/text_rules.h"
#include "lyrics/time_tag.h"
#include "playback/audio_player.h"
#include "playback/tap_timing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

// The selected row and the current row are different things in the list: a
// modifier-click deselects the current row but keeps it current. Commands that
// must act only on what the user sees highlighted use selected_row(); the
// others use current_row().

namespace {

bool asked_yes(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

void MainWindow::on_double_click_seek(int row) {
    // A tag at 0 is a real position: test for a tag, not for a non-zero value.
    if (const auto ms = line_times->at(row)) {
        replaying = false;
        player->set_time_ms(*ms);
    }
}

void MainWindow::move_line(int step) {
    const int n = lyric_pane->row_count();
    if (n == 0)
        return;
    const int row = std::clamp(lyric_pane->current_row() + step, 0, n - 1);
    lyric_pane->set_current_row(row);
    lyric_pane->scroll_to_row(row, QAbstractItemView::EnsureVisible);
    _enter_manual_mode(row);
}

void MainWindow::on_apply_edit() {
    const int i = lyric_pane->selected_row();
    if (i < 0)
        return;
    if (!lyric_pane->edit_holds_whole_line()) {
        show_status(QStringLiteral("この行は長すぎるため編集欄から変更できません"));
        return;
    }
    const QString text = lyric_pane->edit_text();
    // An apply that changes nothing is no step to undo.
    if (text == document->lines().at(i))
        return;
    push_edit(apply_edit(*document, select_row(), i, text));
}

void MainWindow::stamp_time() {
    const int i = lyric_pane->selected_row();
    if (i < 0)
        return;
    // The stored line, not the edit field: Enter typed while editing must not
    // commit half-typed text.
    push_edit(stamp_edit(*document, select_row(), i, ms_to_tag(stamp_position())));

    const int next = lyric_pane->current_row();
    lyric_pane->scroll_to_row(next, QAbstractItemView::PositionAtCenter);
    // Held without a timer of its own: the tick releases it once playback
    // reaches the next line's tag, or an earlier hold's timer does.
    manual_index = next;
    manual_select = true;
}

void MainWindow::stamp_blank() {
    const int current = lyric_pane->current_row();
    push_edit(gap_stamp_edit(*document, select_row(), current, ms_to_tag(stamp_position())));
    _enter_manual_mode(std::max(current, 0));
}

void MainWindow::insert_line() {
    const int current = lyric_pane->current_row();
    push_edit(insert_line_edit(*document, select_row(), current));
    lyric_pane->set_edit_text(QString());
    show_status(QStringLiteral("新規行を挿入しました"));
}

void MainWindow::delete_line() {
    const int i = lyric_pane->current_row();
    if (i < 0)
        return;
    push_edit(delete_line_edit(*document, select_row(), i));
    show_status(QStringLiteral("行を削除しました (%1で戻せます)")
                    .arg(key_name(command_entry(u"undo").keys)));
}

void MainWindow::clear_all_lines() {
    if (document->line_count() == 0) {
        show_status(QStringLiteral("削除する行がありません"));
        return;
    }
    if (!asked_yes(this, QStringLiteral("確認"),
                   QStringLiteral("歌詞行をすべて削除してよろしいですか？")))
        return;
    push_edit(clear_all_edit(*document, select_row(), lyric_pane->current_row()));
    show_status(QStringLiteral("すべての歌詞行を削除しました"));
}

void MainWindow::import_clipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (is_blank(text)) {
        show_status(QStringLiteral("クリップボードにテキストがありません"));
        return;
    }
    if (document->line_count() > 0 &&
        !asked_yes(
            this, QStringLiteral("上書き確認"),
            QStringLiteral("既に歌詞データがあります。クリップボードの内容で上書きしますか？"))) {
        show_status(QStringLiteral("取り込みをキャンセルしました"));
        return;
    }
    push_edit(import_edit(*document, select_row(), lyric_pane->current_row(), split_lines(text)));
    lyrics_name.clear();
    update_title();
    // A fresh start from the clipboard, which still holds the text.
    autosave->saved();
    show_status(QStringLiteral("クリップボードから歌詞を取り込みました"));
}

void MainWindow::_enter_manual_mode(int idx, int ms) {
    manual_select = true;
    manual_index = idx;
    manual_timer->start(ms);
}

void MainWindow::_manual_timeout() {
    manual_select = false;
    manual_index.reset();
}

qint64 MainWindow::stamp_position() {
    // The key came the user's reaction time after the sound it answers.
    return compensated_stamp(player->get_time_ms(),
                             stored_int(settings, settings_keys::TAP_COMPENSATION),
                             player->get_rate());
}
