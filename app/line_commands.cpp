#include "app/main_window.h"

#include "app/current_line_marker.h"

#include "lyrics/text_rules.h"
#include "lyrics/time_tag.h"
#include "playback/audio_player.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The selected item and the current row are different things in a
// QListWidget: a modifier-click deselects the current item but keeps it
// current. Commands that must act only on what the user sees highlighted use
// this; the others use currentRow().
int first_selected_row(const QListWidget& list) {
    const auto selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

bool asked_yes(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

void MainWindow::setup_line_list_view() {
    // Measuring every row's text costs tens of microseconds a row, and Qt does
    // it again after each insertion or removal: with a whole album in the list
    // every Enter or Backspace would stall for a third of a second.
    list_widget->setUniformItemSizes(true);
    current_line_marker = new CurrentLineMarker(list_widget);
}

void MainWindow::on_select_line() {
    const auto selected = list_widget->selectedItems();
    if (selected.isEmpty())
        edit_line->clear();
    else
        edit_line->setText(selected.first()->text());
}

void MainWindow::on_double_click_seek(QListWidgetItem* item) {
    if (!item)
        return;
    // A tag at 0 is a real position: test for a tag, not for a non-zero value.
    if (const auto ms = first_tag_to_ms(item->text()))
        player->set_time_ms(*ms);
}

void MainWindow::move_line(int step) {
    const int n = list_widget->count();
    if (n == 0)
        return;
    const int row = std::clamp(list_widget->currentRow() + step, 0, n - 1);
    list_widget->setCurrentRow(row);
    list_widget->scrollToItem(list_widget->item(row));
    _enter_manual_mode(row);
}

void MainWindow::on_apply_edit() {
    const int i = first_selected_row(*list_widget);
    if (i < 0)
        return;
    const QString text = edit_line->text();
    lines[i] = text;
    list_widget->item(i)->setText(text);
}

void MainWindow::stamp_time() {
    const int i = first_selected_row(*list_widget);
    if (i < 0)
        return;
    // The stored line, not the edit field: Enter typed while editing must not
    // commit half-typed text.
    const QString text = ms_to_tag(player->get_time_ms()) + remove_all_tags(lines[i]);
    lines[i] = text;
    list_widget->item(i)->setText(text);
    edit_line->setText(text);

    const int next = std::min(i + 1, int(lines.size()) - 1);
    list_widget->setCurrentRow(next);
    list_widget->scrollToItem(list_widget->item(next), QAbstractItemView::PositionAtCenter);
    // Held without a timer of its own: the tick releases it once playback
    // reaches the next line's tag, or an earlier hold's timer does.
    manual_index = next;
    manual_select = true;
}

void MainWindow::stamp_blank() {
    const int i = std::max(list_widget->currentRow(), 0);
    const QString tag = ms_to_tag(player->get_time_ms());
    lines.insert(i, tag);
    list_widget->insertItem(i, tag);
    list_widget->setCurrentRow(i);
    _enter_manual_mode(i);
}

void MainWindow::insert_line() {
    const int i = std::max(list_widget->currentRow(), 0);
    lines.insert(i, QString());
    list_widget->insertItem(i, QString());
    list_widget->setCurrentRow(i);
    edit_line->clear();
    show_status("新規行を挿入しました");
}

void MainWindow::delete_line() {
    const int i = list_widget->currentRow();
    if (i < 0)
        return;
    const QString text = lines.takeAt(i);
    std::unique_ptr<QListWidgetItem> taken(list_widget->takeItem(i));
    undo_stack.append({i, text});

    const int n = list_widget->count();
    if (i < n)
        list_widget->setCurrentRow(i);
    else if (n > 0)
        list_widget->setCurrentRow(n - 1);
    show_status(QString("行を削除しました (%1+Zで戻せます)").arg(CTRL_CMD_STRING));
}

void MainWindow::undo_delete() {
    if (undo_stack.isEmpty()) {
        show_status("元に戻す操作はありません");
        return;
    }
    const auto [stored_row, text] = undo_stack.takeLast();
    // The list may have been cleared or replaced since the deletion; the line
    // then goes to the end of whatever is shown now.
    const int row = std::min(stored_row, int(lines.size()));
    lines.insert(row, text);
    list_widget->insertItem(row, text);
    list_widget->setCurrentRow(row);
    show_status("削除を元に戻しました");
}

void MainWindow::clear_all_lines() {
    if (lines.isEmpty()) {
        show_status("削除する行がありません");
        return;
    }
    if (!asked_yes(this, "確認", "歌詞行をすべて削除してよろしいですか？"))
        return;
    lines.clear();
    list_widget->clear();
    show_status("すべての歌詞行を削除しました");
}

void MainWindow::import_clipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (is_blank(text)) {
        show_status("クリップボードにテキストがありません");
        return;
    }
    if (!lines.isEmpty() &&
        !asked_yes(this, "上書き確認",
                   "既に歌詞データがあります。クリップボードの内容で上書きしますか？")) {
        show_status("取り込みをキャンセルしました");
        return;
    }
    lines = split_lines(text);
    list_widget->clear();
    list_widget->addItems(lines);
    if (!lines.isEmpty())
        list_widget->setCurrentRow(0);
    show_status("クリップボードから歌詞を取り込みました");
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
