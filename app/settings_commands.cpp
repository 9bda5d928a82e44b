#include "app/main_window.h"

void MainWindow::open_settings() {}
void MainWindow::apply_font_size(int) {}
