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
// that a line half timed goes on unit by unit. `user_units` is the user's own
// cut of the line's text (its units' texts, in order); where their texts
// joined are the line's text, the untimed rest is cut where they are cut,
// else as split_into_units cuts it.
WordLine units_for_timing(const QString& line, const QStringList& user_units = {});

// The line's text as its units hold it: every tag left out.
QString unit_text_of(const QString& line);

// The lines with word tags written in `style`; the others as they are, byte
// for byte. A line keeps its own fraction digits when it had three.
QStringList rewrite_word_lines(const QStringList& lines, WordTagDialect dialect);

// The first row whose unit times are out of order: before the unit before,
// after the next line's start, or past the track's end when it is known.
std::optional<int> first_row_with_unit_faults(const QStringList& lines,
                                              std::optional<qint64> track_ms);

// How much of the unit has been sung at `position_ms`, 0 to 1: a unit lasts
// to its own end, else to the next unit's start; one with no end to go by
// is sung all at once.
double unit_sung_share(const WordLine& line, qsizetype unit, qint64 position_ms);
// The same over the whole line, each unit counting alike.
double line_sung_share(const WordLine& line, qint64 position_ms);

// The first unit after the last one with a start: the one Enter stamps next;
// units.size() when the last unit has one.
qsizetype next_unit_to_stamp(const WordLine& line);
