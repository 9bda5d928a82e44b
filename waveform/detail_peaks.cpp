#include "waveform/detail_peaks.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float FULL_SCALE = 32767.0f;

// A sample past full scale (a float file, a decoder's overshoot) is drawn
// at the edge; NaN, which has no place in a picture, as silence.
std::int16_t to_fixed(float x) {
    if (!(x == x))
        return 0;
    return std::int16_t(std::lround(std::clamp(x, -1.0f, 1.0f) * FULL_SCALE));
}

} // namespace

void DetailPeakBuilder::reserve(qint64 expected_samples) {
    if (expected_samples <= 0)
        return;
    const auto blocks = std::size_t(expected_samples / DetailPeaks::BLOCK_SAMPLES + 1);
    peaks.block_min.reserve(blocks);
    peaks.block_max.reserve(blocks);
}

void DetailPeakBuilder::close_block() {
    peaks.block_min.push_back(to_fixed(open_min));
    peaks.block_max.push_back(to_fixed(open_max));
    filled = 0;
}

void DetailPeakBuilder::add(const float* samples, std::size_t count) {
    while (count > 0) {
        const std::size_t take = std::min(count, std::size_t(DetailPeaks::BLOCK_SAMPLES - filled));
        float lo = filled ? open_min : samples[0];
        float hi = filled ? open_max : samples[0];
        for (std::size_t i = 0; i < take; ++i) {
            lo = std::min(lo, samples[i]);
            hi = std::max(hi, samples[i]);
        }
        open_min = lo;
        open_max = hi;
        filled += int(take);
        samples += take;
        count -= take;
        if (filled == DetailPeaks::BLOCK_SAMPLES)
            close_block();
    }
}

DetailPeaks DetailPeakBuilder::finish() {
    if (filled > 0)
        close_block();
    // Shrinking copies: for an hour that is a second 10 MB at the moment
    // memory is highest, not worth it when the length was stated and the
    // room made for it is nearly all used.
    if (peaks.block_min.capacity() - peaks.block_min.size() > peaks.block_min.size() / 16) {
        peaks.block_min.shrink_to_fit();
        peaks.block_max.shrink_to_fit();
    }
    return std::move(peaks);
}

std::vector<ColumnRange> fold_columns(const DetailPeaks& peaks, double first_sample,
                                      double samples_per_column, int columns) {
    std::vector<ColumnRange> out(std::size_t(std::max(columns, 0)));
    if (peaks.empty() || samples_per_column <= 0.0)
        return out;
    const double per_block = DetailPeaks::BLOCK_SAMPLES;
    const auto last_block = qint64(peaks.blocks()) - 1;
    constexpr float scale = 1.0f / FULL_SCALE;
    for (int c = 0; c < columns; ++c) {
        const double from = (first_sample + c * samples_per_column) / per_block;
        const double to = (first_sample + (c + 1) * samples_per_column) / per_block;
        // Every block the column touches, and at least one: zoomed in past a
        // block per column, neighbouring columns show the same block rather
        // than gaps.
        auto first = qint64(std::floor(from));
        auto last = std::max(first, qint64(std::ceil(to)) - 1);
        if (last < 0 || first > last_block)
            continue;
        first = std::max<qint64>(first, 0);
        last = std::min(last, last_block);
        std::int16_t lo = peaks.block_min[std::size_t(first)];
        std::int16_t hi = peaks.block_max[std::size_t(first)];
        for (qint64 k = first + 1; k <= last; ++k) {
            lo = std::min(lo, peaks.block_min[std::size_t(k)]);
            hi = std::max(hi, peaks.block_max[std::size_t(k)]);
        }
        out[std::size_t(c)] = {lo * scale, hi * scale};
    }
    return out;
}
