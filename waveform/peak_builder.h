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

    PeakBuilder();
    void add(const float* samples, std::size_t count);
    // Moves the folded blocks out; the builder is spent afterwards.
    TrackPeaks finish();

  private:
    void push_block(float lo, float hi);
    void merge_pairs();

    TrackPeaks peaks;
    std::size_t filled = 0; // samples already in the open block
    float open_min = 0.0f;
    float open_max = 0.0f;
};
