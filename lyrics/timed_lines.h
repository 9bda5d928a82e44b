#pragma once

#include "lyrics/lrc_text.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The lines of a document as other formats need them: every cue with a start
// and an end, its units each with both, in time order. What an LRC file can
// leave open (a line's end, a unit's end, a unit without a start) is closed
// here once, so that every format agrees on the same times.

struct TimedUnit {
    QString text; // as written, the spaces around it included
    qint64 start_ms = 0;
    qint64 end_ms = 0;
    bool operator==(const TimedUnit&) const = default;
};

struct TimedLine {
    QString text; // the units joined, or the text after the tags
    qint64 start_ms = 0;
    qint64 end_ms = 0;
    // Empty for a line timed only by its line tag.
    QList<TimedUnit> units;
    bool operator==(const TimedLine&) const = default;
};

struct TimedLines {
    QList<TimedLine> lines;
    // True when any line is timed unit by unit.
    bool word_timed = false;
    // Units moved to keep them inside their line and out of each other's
    // way; the user should hear that the export differs from the file.
    int clamped_units = 0;
    // Lines that start at or after the track's end and were left out.
    int lines_after_track = 0;
};

// How long a line lasts when nothing after it says when it ends.
constexpr qint64 LAST_LINE_MS = 5000;

// The timed lines of the stored lines. Lines without a tag, header lines and
// lines that are a tag alone (a gap) give no cue; a gap still ends the line
// before it. A line with several leading tags is a cue at each. `offset` is
// the header's [offset:], which players take off every time. A known track
// length cuts lines at the track's end.
TimedLines timed_lines(const QStringList& lines, const QString& offset,
                       std::optional<qint64> track_ms);

// The header's [offset:] in milliseconds; 0 when it is empty or unreadable.
qint64 offset_ms(const QString& offset);
