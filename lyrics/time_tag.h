#pragma once

#include <QString>

#include <optional>
#include <vector>

// A time tag such as [01:23.45] at the start of a lyric line. A tag is read
// anywhere in a line in the form [m:ss.x]: one or two minute digits, two
// second digits, '.' or ':', one to three fraction digits. Digits in the
// read forms are any Unicode decimal digits, each counted with its value.

// Position in milliseconds (any sign) to the written tag, hundredths rounded
// half to even, minutes floored.
QString ms_to_tag(qint64 ms);

// Position of the leftmost readable tag, or no value: a tag at 0 is 0.
std::optional<qint64> first_tag_to_ms(const QString& line);

// One readable tag in a line: where it stands, its time and how it is
// written, so that it can be rewritten in the same form.
struct TagInLine {
    qsizetype start = 0;  // UTF-16 offset of the '['
    qsizetype length = 0; // UTF-16 units through the ']'
    qint64 ms = 0;
    int minute_digits = 2;
    QChar separator = u'.';
    int fraction_digits = 2;
};

// The leftmost readable tag, as first_tag_to_ms reads it.
std::optional<TagInLine> first_tag_in_line(const QString& line);

// The first readable tag that starts at or after `from`; a tag found and
// then searched again from its end gives the next one.
std::optional<TagInLine> next_tag_in_line(const QString& line, qsizetype from);

// Every readable tag anywhere in the line, left to right.
std::vector<TagInLine> tags_in_line(const QString& line);

// "mm:ss" clock text, cut down (floored) to whole seconds.
QString format_time(qint64 ms);

// The line without the run of two-digit-fraction tags at its very start and
// then without leading whitespace.
QString remove_all_tags(const QString& line);
