#pragma once

#include <QDateTime>
#include <QString>

#include <expected>
#include <vector>

// A whole track folded while it was decoded: per small block of samples the
// smallest and largest value (channels averaged), enough to place any pixel
// column boundary once the sample count is known. Short tracks keep every
// sample so that they are drawn as their true polyline.
struct TrackPeaks {
    // Which file this was made from, to tell whether it changed since.
    QString path;
    qint64 file_size = 0;
    QDateTime modified;

    int sample_rate = 0;
    qint64 sample_count = 0; // N, the samples of the whole track
    int block_size = 0;      // samples per block; 1 when every sample is kept
    std::vector<float> block_min;
    std::vector<float> block_max;

    // True while the file at path still has this size and modification time.
    bool matches_file() const;
};

// Decodes the track at audio_path (any format FFmpeg reads) into peaks,
// streaming: the whole track is never held in memory. The error is a short
// reason fit for the user (in Japanese).
std::expected<TrackPeaks, QString> read_track_peaks(const QString& audio_path);
