#include "waveform/peak_builder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// A float file may hold NaN or infinities; they have no place in a picture
// and would poison every minimum and maximum after them.
inline float finite_or_zero(float x) {
    return std::fabs(x) <= FLT_MAX ? x : 0.0f;
}

std::size_t even_cap(std::size_t block_cap) {
    return std::max<std::size_t>(2, block_cap & ~std::size_t{1});
}
} // namespace

PeakBuilder::PeakBuilder(std::size_t block_cap) : cap(even_cap(block_cap)) {
    peaks.block_size = 1;
    peaks.block_min.reserve(cap);
    peaks.block_max.reserve(cap);
}

int PeakBuilder::final_block_size(qint64 sample_count, std::size_t block_cap) {
    // Blocks merge the moment the cap-th whole block is pushed.
    const auto cap = qint64(even_cap(block_cap));
    qint64 size = 1;
    while (sample_count / size >= cap)
        size *= 2;
    return int(size);
}

void PeakBuilder::push_block(float lo, float hi) {
    peaks.block_min.push_back(lo);
    peaks.block_max.push_back(hi);
    if (peaks.block_min.size() == cap)
        merge_pairs();
}

void PeakBuilder::merge_pairs() {
    const std::size_t half = peaks.block_min.size() / 2;
    for (std::size_t k = 0; k < half; ++k) {
        peaks.block_min[k] = std::min(peaks.block_min[2 * k], peaks.block_min[2 * k + 1]);
        peaks.block_max[k] = std::max(peaks.block_max[2 * k], peaks.block_max[2 * k + 1]);
    }
    peaks.block_min.resize(half);
    peaks.block_max.resize(half);
    peaks.block_size *= 2;
}

void PeakBuilder::add(const float* samples, std::size_t count) {
    peaks.sample_count += static_cast<qint64>(count);
    while (count > 0) {
        if (peaks.block_size == 1) {
            const float x = finite_or_zero(*samples);
            push_block(x, x);
            ++samples;
            --count;
            continue;
        }
        const auto size = static_cast<std::size_t>(peaks.block_size);
        const std::size_t take = std::min(count, size - filled);
        // Plain loops over a contiguous run so that the compiler vectorises them.
        float lo = filled ? open_min : FLT_MAX;
        float hi = filled ? open_max : -FLT_MAX;
        for (std::size_t i = 0; i < take; ++i) {
            const float x = finite_or_zero(samples[i]);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        samples += take;
        count -= take;
        filled += take;
        if (filled == size) {
            filled = 0;
            push_block(lo, hi);
        } else {
            open_min = lo;
            open_max = hi;
        }
    }
}

TrackPeaks PeakBuilder::snapshot(qint64 expected_samples) const {
    TrackPeaks copy;
    copy.sample_count = std::max(expected_samples, peaks.sample_count);
    // Early in a long track the blocks are still fine; laid out over the
    // whole length they would need far more than the cap, so they are merged
    // to the size the whole track will end with.
    copy.block_size = std::max(peaks.block_size, final_block_size(copy.sample_count, cap));
    const auto ratio = std::size_t(copy.block_size / peaks.block_size);
    const auto blocks = std::size_t((copy.sample_count + copy.block_size - 1) / copy.block_size);
    copy.block_min.assign(blocks, FLT_MAX);
    copy.block_max.assign(blocks, -FLT_MAX);
    const auto merge = [&](std::size_t k, float lo, float hi) {
        float& min = copy.block_min[k / ratio];
        float& max = copy.block_max[k / ratio];
        min = std::min(min, lo);
        max = std::max(max, hi);
    };
    for (std::size_t k = 0; k < peaks.block_min.size(); ++k)
        merge(k, peaks.block_min[k], peaks.block_max[k]);
    if (filled > 0)
        merge(peaks.block_min.size(), open_min, open_max);
    return copy;
}

TrackPeaks PeakBuilder::finish() {
    if (filled > 0) {
        peaks.block_min.push_back(open_min);
        peaks.block_max.push_back(open_max);
        filled = 0;
    }
    peaks.block_min.shrink_to_fit();
    peaks.block_max.shrink_to_fit();
    return std::move(peaks);
}
