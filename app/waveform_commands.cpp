#include "app/main_window.h"

#include "app/busy_cursor.h"
#include "app/error_text.h"
#include "app/waveform_view.h"
#include "waveform/primers.h"
#include "waveform/waveform_renderer.h"

void MainWindow::warmup_waveform() { prime_renderer(); }
void MainWindow::warmup_decoder() { prime_decoder(); }

std::expected<void, QString> MainWindow::draw_open_track(const QString& wave_color,
                                                         const QString& bg_color) {
    if (!audio_path || audio_path->isEmpty())
        return std::unexpected(QStringLiteral("音声ファイルが開かれていません"));
    BusyCursor busy;
    if (!wave_peaks || wave_peaks->path != *audio_path || !wave_peaks->matches_file()) {
        wave_peaks.reset();
        auto peaks = read_track_peaks(*audio_path);
        if (!peaks)
            return std::unexpected(error_text(peaks.error()));
        wave_peaks = std::move(*peaks);
    }
    auto picture = render_peaks(*wave_peaks, 1000, 220, wave_color, bg_color);
    if (!picture)
        return std::unexpected(error_text(picture.error()));
    waveform_view->set_picture(*picture);
    return {};
}
