/*
 * Each run goes to the overview PeakBuilder and, when fine, to the detail builder and the onset
 * worker; finish gathers all three into one TrackPeaks.
 */
#include "waveform/sample_fold.h"

SampleFold::SampleFold(std::size_t block_cap, bool fine, qint64 expected_samples)
    : fine(fine), peaks(block_cap) {
    if (fine) {
        detail.reserve(expected_samples);
        onsets = std::make_unique<OnsetWorker>();
    }
}

void SampleFold::add(const float* samples, std::size_t count, int rate) {
    // An empty run is dropped before any builder sees it.
    if (count == 0)
        return;
    peaks.add(samples, count);
    if (!fine)
        return;
    detail.add(samples, count);
    onsets->add(samples, count, rate);
}

TrackPeaks SampleFold::finish() {
    TrackPeaks folded = peaks.finish();
    if (fine) {
        folded.detail = detail.finish();
        folded.onsets_ms = onsets->finish();
    }
    return folded;
}
