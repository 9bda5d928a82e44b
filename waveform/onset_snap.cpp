/*
 * Binary search over the ascending onsets for the one closest to `ms`, taking the neighbour on
 * each side if it lies within `within_ms`.
 */
#include "waveform/onset_snap.h"

#include <algorithm>

std::optional<qint64> nearest_onset(const std::vector<qint64>& onsets_ms, qint64 ms,
                                    qint64 within_ms) {
    if (within_ms < 0)
        return std::nullopt;
    const auto after = std::lower_bound(onsets_ms.begin(), onsets_ms.end(), ms);
    std::optional<qint64> best;
    if (after != onsets_ms.begin() && ms - *std::prev(after) <= within_ms)
        best = *std::prev(after);
    // Strictly less keeps the earlier onset on a tie: onsets 100 and 200, ms 150, within 60 gives
    // 100.
    if (after != onsets_ms.end() && *after - ms <= within_ms && (!best || *after - ms < ms - *best))
        best = *after;
    return best;
}
