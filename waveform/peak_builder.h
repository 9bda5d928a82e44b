#pragma once

#include "waveform/track_peaks.h"

#include <cstddef>

// Folds a stream of mono samples into TrackPeaks without ever holding the
// track whole. Every sample is kept until there are BLOCK_CAP of them; then
// neighbouring blocks are merged pairwise whenever the cap is reached again,
// so memory stays bounded while every block still spans only a tiny fraction
// of a pixel column at any usual width.
class PeakBuilder {
  public:
    static constexpr std::size_t BLOCK_CAP = std::size_t{1} << 17;

    explicit PeakBuilder(std::size_t block_cap = BLOCK_CAP);
    void add(const float* samples, std::size_t count);
    // What has been folded so far, laid out for a track of expected_samples:
    // blocks not reached yet hold an empty range and are drawn as background.
    TrackPeaks snapshot(qint64 expected_samples) const;
    // Moves the folded blocks out; the builder is spent afterwards.
    TrackPeaks finish();

    // The block size a builder with this cap ends with after sample_count samples.
    static int final_block_size(qint64 sample_count, std::size_t block_cap = BLOCK_CAP);

  private:
    void push_block(float lo, float hi);
    void merge_pairs();

    std::size_t cap;
    TrackPeaks peaks;
    std::size_t filled = 0; // samples already in the open block
    float open_min = 0.0f;
    float open_max = 0.0f;
};
