#include "app/main_window.h"

#include "waveform/primers.h"
#include "waveform/waveform_renderer.h"

void MainWindow::warmup_waveform() { prime_renderer(); }
void MainWindow::warmup_decoder() { prime_decoder(); }

std::expected<void, QString> MainWindow::draw_open_track(const QString&, const QString&) {
    return std::unexpected(QString("not built yet"));
}
