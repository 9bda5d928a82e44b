#pragma once

#include "waveform/detail_peaks.h"
#include "waveform/track_error.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <vector>

// A whole track folded while it was decoded: per small block of samples the
// smallest and largest value (channels averaged), enough to place any pixel
// column boundary once the sample count is known. Short tracks keep every
// sample so that they are drawn as their true polyline. A block whose
// minimum is above its maximum has not been read yet.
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

    // The zoomed strip's peaks and the onsets found (milliseconds, in
    // order), made on the same pass; empty in a read's progress reports and
    // when the read was asked for the overview alone.
    DetailPeaks detail;
    std::vector<qint64> onsets_ms;

    // True while the file at path still has this size and modification time.
    bool matches_file() const;
};

// How far a read has come: the share of the file consumed (0..1) and the
// peaks of what has been read so far, laid out over the whole expected
// length, so that the part not yet read is drawn as background.
struct ReadProgress {
    double fraction = 0.0;
    TrackPeaks peaks;
};

// Everything here is called on the thread that runs read_track_peaks.
struct ReadControl {
    // Polled between packets: the read ends with Code::Cancelled within a
    // few milliseconds of it turning true.
    std::function<bool()> cancelled;
    // Called about every progress_interval while the read goes on (never
    // after it has returned).
    std::function<void(ReadProgress)> progress;
    std::chrono::milliseconds progress_interval{150};
    // Decoder threads: 0 takes as many as the machine has cores, at most 4;
    // 1 decodes on the calling thread alone. Formats whose decoders cannot
    // be joined exactly are always decoded on the calling thread.
    int threads = 0;
    // The most blocks the peaks keep (see PeakBuilder); 0 for the usual
    // number. A cap above twice the track's samples keeps every sample.
    std::size_t block_cap = 0;
    // Whether the fine peaks and the onsets are made besides the overview.
    bool fine = true;
};

// Decodes the track at audio_path into peaks, streaming: the whole track is
// never held in memory. Only that one regular file is opened, and only as a
// plain audio file: playlists and other files that name further inputs are
// refused, and so are pipes and devices, which might never end.
// Safe to run on any thread; plain values in and out.
std::expected<TrackPeaks, TrackError> read_track_peaks(const QString& audio_path,
                                                       const ReadControl& control = {});
