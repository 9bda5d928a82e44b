#include "app/main_window.h"

void MainWindow::open_lyrics() {}
void MainWindow::save_lrc() {}
