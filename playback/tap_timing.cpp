/*
 * Timing helpers for tapping along to a track. compensated_stamp moves a press back by the
 * reaction time, and tap_stats matches presses to clicks to measure their lateness. Both convert
 * between wall time and track time by multiplying or dividing by the playback rate.
 * write_click_track renders the clicks as a WAV file through write_wav.
 */
#include "playback/tap_timing.h"

#include "playback/wav_file.h"

#include <QString>

#include <algorithm>
#include <cmath>

qint64 compensated_stamp(qint64 heard_ms, int reaction_ms, double rate) {
    if (heard_ms < 0)
        return heard_ms;
    // Reaction time is scaled to track time. For example, heard 1000, reaction 120 and rate 1.5
    // give 1000 - 180 = 820. A result below 0 is clamped to 0.
    return std::max<qint64>(0, heard_ms - std::llround(reaction_ms * rate));
}

std::optional<TapStats> tap_stats(const std::vector<qint64>& presses,
                                  const std::vector<qint64>& clicks, double rate, int needed) {
    if (clicks.empty() || rate <= 0)
        return std::nullopt;
    // The clicks are sorted in a copy, so lower_bound finds each press's neighbours while the
    // caller's order is left as it was.
    std::vector<qint64> sorted = clicks;
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> lateness;
    for (qint64 press : presses) {
        const auto next = std::lower_bound(sorted.begin(), sorted.end(), press);
        // The nearer of the clicks before and after; a press about half-way
        // between two clicks answers neither.
        std::optional<qint64> best;
        if (next != sorted.end())
            best = *next;
        // The comparison is strict, so a press exactly midway between two clicks takes the later
        // one.
        if (next != sorted.begin() && (!best || press - *(next - 1) < *best - press))
            best = *(next - 1);
        // The gap is measured to the clicks on either side of the chosen click. With a lone click
        // the gap stays INT64_MAX and the press is skipped. A duplicated click gives a gap of 0,
        // which rejects the press.
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), *best);
        qint64 gap = INT64_MAX;
        if (at != sorted.begin())
            gap = *best - *(at - 1);
        if (at + 1 != sorted.end())
            gap = std::min(gap, *(at + 1) - *best);
        const qint64 off = press - *best;
        // Example: with clicks at 1000 and 2000 and a press at 1400, off is 400 and the limit is
        // 0.45 × 1000 = 450, so the press is kept. A press at 1460 is dropped.
        if (gap == INT64_MAX || std::abs(double(off)) >= 0.45 * double(gap))
            continue;
        // Track milliseconds divided by the rate become wall milliseconds: 40 ms late at rate 2 is
        // 20 ms.
        lateness.push_back(double(off) / rate);
    }
    if (int(lateness.size()) < needed)
        return std::nullopt;
    double sum = 0;
    for (double l : lateness)
        sum += l;
    const double mean = sum / double(lateness.size());
    double squares = 0;
    for (double l : lateness)
        squares += (l - mean) * (l - mean);
    // This is the population standard deviation, dividing by the count and not by the count minus
    // one.
    return TapStats{mean, std::sqrt(squares / double(lateness.size())), int(lateness.size())};
}

bool write_click_track(const QString& path, const std::vector<qint64>& clicks, qint64 length_ms) {
    constexpr int RATE = 44100;
    // One sample per 1/44100 s: 1000 ms gives 44100 samples of silence.
    std::vector<qint16> samples(std::size_t(length_ms * RATE / 1000), 0);
    for (qint64 click : clicks) {
        const auto first = std::size_t(click * RATE / 1000);
        // RATE / 250 is 176 samples, about 4 ms, of a 3 kHz cosine at amplitude 20000. The burst
        // is cut short at the end of the buffer.
        for (std::size_t i = 0; i < RATE / 250 && first + i < samples.size(); ++i)
            samples[first + i] =
                qint16(std::lround(20000 * std::cos(2 * M_PI * 3000.0 * double(i) / RATE)));
    }
    return write_wav(path, samples, RATE);
}
