#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

// Finds where sounds begin in a stream of mono samples, with aubio's onset
// detector, as they are decoded: the samples pass once and are not kept.
// Owned by one thread at a time.
class OnsetFinder {
  public:
    // aubio's own defaults for its onset tool at 44.1 kHz: a 512-sample
    // window moved by 256, about 6 ms, which bounds how close a found onset
    // can be to the true one. Below 32 kHz the window and hop are halved,
    // keeping their length in time.
    static int window_for(int sample_rate) { return sample_rate >= 32000 ? 512 : 256; }
    // Two onsets closer than this are one: a sung syllable's consonant and
    // vowel would otherwise be two ticks a few milliseconds apart.
    static constexpr double MIN_INTERVAL_MS = 50.0;

    // A finder that finds nothing when aubio refuses the rate.
    explicit OnsetFinder(int sample_rate);
    ~OnsetFinder();
    OnsetFinder(const OnsetFinder&) = delete;
    OnsetFinder& operator=(const OnsetFinder&) = delete;

    void add(const float* samples, std::size_t count);
    // The onsets found, in milliseconds from the track's first sample, in
    // order; the finder is spent afterwards.
    std::vector<qint64> finish();

  private:
    // aubio's objects, each freed by its own delete function; kept out of
    // this header so that its users need no aubio headers.
    struct Detector;
    void run_hop();

    int rate;
    std::size_t hop_size;
    std::unique_ptr<Detector> detector; // null when aubio refused
    std::size_t filled = 0;
    std::vector<qint64> onsets_ms;
};
