#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <vector>

// The track folded at a fine, fixed resolution for the zoomed strip: per
// block of BLOCK_SAMPLES samples the smallest and largest value, stored as
// 16-bit fractions of full scale. At 64 samples a block is 1.3 to 1.5 ms at
// the usual rates, finer than a pixel column of the strip at its narrowest
// zoom (2 s across a full-HD screen), and an hour of 48 kHz sound takes
// 11 MB.
struct DetailPeaks {
    static constexpr int BLOCK_SAMPLES = 64;

    std::vector<std::int16_t> block_min;
    std::vector<std::int16_t> block_max;

    bool empty() const { return block_min.empty(); }
    std::size_t blocks() const { return block_min.size(); }
};

// One column of a drawing: its smallest and largest value, -1 to 1. A column
// with no block under it (before the track's start or after its end) has
// min above max.
struct ColumnRange {
    float min = 1.0f;
    float max = -1.0f;
    bool empty() const { return min > max; }
};

// Folds the blocks into `columns` columns, the first starting at sample
// `first_sample` and each `samples_per_column` wide. Columns may begin before
// the track or run past its end; those are empty.
std::vector<ColumnRange> fold_columns(const DetailPeaks& peaks, double first_sample,
                                      double samples_per_column, int columns);

// Builds DetailPeaks from a stream of mono samples, in order.
class DetailPeakBuilder {
  public:
    // Room for a track of this many samples made at once: an hour-long
    // track would otherwise pass through several copies on its way up.
    void reserve(qint64 expected_samples);
    void add(const float* samples, std::size_t count);
    // Moves the blocks out; the builder is spent afterwards.
    DetailPeaks finish();

  private:
    void close_block();

    DetailPeaks peaks;
    int filled = 0;
    float open_min = 0.0f;
    float open_max = 0.0f;
};
