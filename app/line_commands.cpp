#include "app/main_window.h"

void MainWindow::on_select_line() {}
void MainWindow::on_double_click_seek(QListWidgetItem*) {}
void MainWindow::move_line(int) {}
void MainWindow::on_apply_edit() {}
void MainWindow::stamp_time() {}
void MainWindow::stamp_blank() {}
void MainWindow::insert_line() {}
void MainWindow::delete_line() {}
void MainWindow::undo_delete() {}
void MainWindow::clear_all_lines() {}
void MainWindow::import_clipboard() {}
void MainWindow::_enter_manual_mode(int, int) {}
void MainWindow::_manual_timeout() {}
