#include "app/main_window.h"

#include "app/busy_cursor.h"
#include "app/error_text.h"
#include "waveform/primers.h"
#include "waveform/waveform_renderer.h"

#include <QLabel>

void MainWindow::warmup_waveform() { prime_renderer(); }
void MainWindow::warmup_decoder() { prime_decoder(); }

std::expected<void, QString> MainWindow::draw_open_track(const QString& wave_color,
                                                         const QString& bg_color) {
    if (!audio_path || audio_path->isEmpty())
        return std::unexpected(QString("音声ファイルが開かれていません"));
    BusyCursor busy;
    if (!wave_peaks || wave_peaks->path != *audio_path || !wave_peaks->matches_file()) {
        wave_peaks.reset();
        auto peaks = read_track_peaks(*audio_path);
        if (!peaks)
            return std::unexpected(error_text(peaks.error()));
        wave_peaks = std::move(*peaks);
    }
    const QString out_png = tmpdir.filePath("wave.png");
    if (auto written = write_peaks_png(*wave_peaks, out_png, 1000, 220, wave_color, bg_color);
        !written)
        return std::unexpected(error_text(written.error()));
    QPixmap picture(out_png);
    if (picture.isNull())
        return std::unexpected(QString("波形画像を読み込めません"));
    wave_bg_pix = picture;
    wave_label->setPixmap(picture);
    return {};
}
