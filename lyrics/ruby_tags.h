#pragma once

#include "lyrics/mora_split.h"
#include "lyrics/word_line.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Ruby in LRC files as Japanese karaoke tools write it: the lyric lines
// keep the base text and its tags, and lines after them,
//   @Ruby1=東,と[00:00:20]う
//   @Ruby2=時,とき,[00:38:45],[01:04:49]
// give each base text its reading, with the reading's mora times inside it
// counted from the base text's own start, and an applicable time range
// where one base text is read two ways in a song.

struct RubyTag {
    QString base;
    // As written, inner tags included.
    QString reading;
    std::optional<qint64> from_ms;
    std::optional<qint64> to_ms;
    bool operator==(const RubyTag&) const = default;
};

// True for "@RubyN=..." (any case, any number).
bool is_ruby_tag_line(const QString& line);
std::optional<RubyTag> parse_ruby_tag_line(const QString& line);

// The line as a reader without ruby sees it: each base with the mora that
// continue it made one unit, timed at its first mora and ending with its
// last, so that a boundary inside a kanji's reading is not written.
WordLine base_units(const WordLine& line);

// The @Ruby lines for the lines' ruby, numbered in the order their base
// texts first appear. A base text read and timed the same way throughout
// gets one line without times; one with several readings (or mora timings)
// gets a line for each run of occurrences, its time range reaching from
// the run's first occurrence to the next run's.
QStringList ruby_tag_lines(const QList<WordLine>& lines);

// The lines (read from the body of a file) with the ruby of `tags` put back:
// each unit run whose text is a tag's base, at a time inside the tag's
// range, becomes one unit per timed part of the reading (and per mora of
// an untimed part, as `rules` cut it).
QList<WordLine> apply_ruby_tags(QList<WordLine> lines, const QList<RubyTag>& tags,
                                const MoraRules& rules = {});
