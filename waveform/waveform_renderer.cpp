#include "waveform/waveform_renderer.h"

#include "waveform/track_peaks.h"

std::expected<QImage, QString> render_peaks(const TrackPeaks&, int, int, const QString&,
                                            const QString&) {
    return std::unexpected(QString("not built yet"));
}
std::expected<void, QString> write_peaks_png(const TrackPeaks&, const QString&, int, int,
                                             const QString&, const QString&) {
    return std::unexpected(QString("not built yet"));
}
std::expected<void, QString> render_waveform_background(const QString&, const QString&, int, int,
                                                         const QString&, const QString&) {
    return std::unexpected(QString("not built yet"));
}
