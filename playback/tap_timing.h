#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// A user's key press comes some time after the sound that prompted it. That
// reaction time is wall time: at rate r it covers r times as much of the track.

// The position to stamp for a key pressed at `heard_ms` (the player's heard
// position), `reaction_ms` of wall time after the sound. A position below 0
// (no track) is passed on unchanged; a stamp never goes below 0.
qint64 compensated_stamp(qint64 heard_ms, int reaction_ms, double rate);

// How a series of presses fell against the clicks they answered.
struct TapStats {
    double mean_ms = 0;   // average lateness, wall time (negative: early)
    double spread_ms = 0; // standard deviation of the lateness
    int count = 0;        // presses matched to a click
};

// Matches each press (track positions) to the nearest click, if closer to it
// than 45 % of the gap between clicks, and sums up the lateness in wall time. No result with
// fewer than `needed` matched presses.
std::optional<TapStats> tap_stats(const std::vector<qint64>& presses,
                                  const std::vector<qint64>& clicks, double rate, int needed = 8);

// Writes a mono 16-bit WAV of `length_ms` of silence with a 4 ms burst at each
// click position, for the user to tap along to.
bool write_click_track(const QString& path, const std::vector<qint64>& clicks, qint64 length_ms);
