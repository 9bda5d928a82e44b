#include "app/main_window.h"

void MainWindow::open_audio() {}
