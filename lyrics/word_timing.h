#pragma once

#include "lyrics/word_line.h"
#include "lyrics/word_line_format.h"

#include <QStringList>

#include <optional>

#include <QString>

// A line as the user times it unit by unit: the units Enter stamps one after
// another, whether the line already has word tags or not yet.

// The line's units: its word timing where it has word tags, else its text
// split into units under its line tag. Timed in order, the untimed rest of a
// line is written as part of the last unit that has a start (no file format
// can say "untimed" after a timed unit); that rest is split again here, so
// that a line half timed goes on unit by unit.
WordLine units_for_timing(const QString& line);

// The lines with word tags written in `style`; the others as they are, byte
// for byte. A line keeps its own fraction digits when it had three.
QStringList rewrite_word_lines(const QStringList& lines, WordTagDialect dialect);

// The first row whose unit times are out of order: before the unit before,
// after the next line's start, or past the track's end when it is known.
std::optional<int> first_row_with_unit_faults(const QStringList& lines,
                                              std::optional<qint64> track_ms);

// The first unit after the last one with a start: the one Enter stamps next;
// units.size() when the last unit has one.
qsizetype next_unit_to_stamp(const WordLine& line);
