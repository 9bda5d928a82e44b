#include "app/main_window.h"

void MainWindow::on_slider_changed(int) {}
void MainWindow::skip_seconds(int) {}
void MainWindow::adjust_rate(double) {}
void MainWindow::change_rate(double) {}
void MainWindow::apply_rate_input() {}
void MainWindow::on_volume_changed(int) {}
