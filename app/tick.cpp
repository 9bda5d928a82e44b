#include "app/main_window.h"

void MainWindow::on_tick() {}
void MainWindow::update_current_line(qint64) {}
