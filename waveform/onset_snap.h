#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

// The onset nearest `ms` that lies within `within_ms` of it (either side),
// from onsets in ascending order; none when no onset is that close. On a
// tie the earlier one: a sound is heard from its start.
std::optional<qint64> nearest_onset(const std::vector<qint64>& onsets_ms, qint64 ms,
                                    qint64 within_ms);
