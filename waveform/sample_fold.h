#pragma once

// Internal to the waveform library: everything made from one pass over a
// track's decoded samples, so that the track is decoded once whatever is
// drawn or found from it.

#include "waveform/detail_peaks.h"
#include "waveform/onset_worker.h"
#include "waveform/peak_builder.h"

#include <memory>

// Feeds each run of samples, in track order, to the overview's peaks, the
// strip's fine peaks and the onset finder. Lives on the reading thread.
class SampleFold {
  public:
    // `fine`: whether the fine peaks and onsets are made besides the
    // overview's peaks. `expected_samples` (0: not known) sizes the fine
    // peaks once.
    SampleFold(std::size_t block_cap, bool fine, qint64 expected_samples);

    // `rate` is the samples' rate; the onset finder starts at the first run
    // that has one.
    void add(const float* samples, std::size_t count, int rate);
    const PeakBuilder& overview() const { return peaks; }
    // The folded track; the fold is spent afterwards.
    TrackPeaks finish();

  private:
    bool fine;
    PeakBuilder peaks;
    DetailPeakBuilder detail;
    std::unique_ptr<OnsetWorker> onsets;
};
