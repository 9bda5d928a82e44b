#include "waveform/track_peaks.h"

bool TrackPeaks::matches_file() const { return false; }
std::expected<TrackPeaks, QString> read_track_peaks(const QString&) {
    return std::unexpected(QString("not built yet"));
}
