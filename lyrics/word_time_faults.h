#pragma once

#include "lyrics/word_line.h"

#include <QList>

#include <optional>

// Unit times the user should look at again. A file is read as written and
// an edit is kept as made, so faults are reported beside the line rather
// than repaired: reordering or dropping a stamp would lose what the user
// may have meant.

enum class UnitTimeFault {
    before_previous, // earlier than the time written before it in the line
    after_next_line, // later than the next line's start
    past_track_end,  // later than the end of the track
};

struct UnitTimeProblem {
    qsizetype unit = 0;
    UnitTimeFault fault = UnitTimeFault::before_previous;
    bool operator==(const UnitTimeProblem&) const = default;
};

// Reads the line's times in written order: the first line tag, then each
// unit's start and end. A time is compared with the one just before it, so
// one misplaced stamp is reported once, where the order breaks, and not for
// every unit after it. A unit appears at most once per fault, in unit order.
QList<UnitTimeProblem> unit_time_problems(const WordLine& line,
                                          std::optional<qint64> next_line_start_ms,
                                          std::optional<qint64> track_length_ms);
