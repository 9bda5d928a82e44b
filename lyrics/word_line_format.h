#pragma once

#include "lyrics/word_line.h"

#include <QString>
#include <QStringList>

#include <optional>

// Lines with word (unit) time tags, in every form found in files, read into
// one WordLine and written back in any of them. A line without word tags
// reads as no value: the caller keeps such a line as it is, so that a file
// without word timing is written back byte for byte.

enum class WordTagDialect {
    // [00:12.00] <00:12.00> word <00:12.40> word <00:13.30>: a space after
    // every word tag but a closing one.
    a2,
    // [00:12.00]<00:12.00>Hello <00:12.50>world: a tag right before every
    // unit, the first included.
    compact,
    // [00:12.00]Hello <00:12.50>world: the line tag times the first unit.
    line_tag_first,
    // [00:01:00]夜[00:01:40]明[00:02:30]: square tags between the units.
    square_inline,
    // Written only: the line tags and the text, the unit times left out, for
    // players that would show word tags as text.
    line_tags_only,
};

// How the tags of a line are written. A file keeps the form it came in: a
// file that came with milliseconds keeps them, any other is written in
// hundredths as a stamp is; the separator before the fraction is kept too.
struct WordTagStyle {
    WordTagDialect dialect = WordTagDialect::compact;
    int fraction_digits = 2; // 2 or 3
    QChar separator = u'.';  // '.' or ':'
    bool operator==(const WordTagStyle&) const = default;
};

// The style a dialect is written in when the user picks it: hundredths, and
// the colon that square inline tags are usually written with.
WordTagStyle default_word_tag_style(WordTagDialect dialect);

struct ParsedWordLine {
    WordLine line;
    WordTagStyle style; // as found in this line
    bool operator==(const ParsedWordLine&) const = default;
};

// No value for a line without word tags and for a header line ([ar:...]).
// The run of square tags at the very start is the line's tags; after it,
// angle tags <...> are word tags when the line has any, and square tags
// otherwise. Text between tags is kept as written, spaces included, except
// the one space an a2 line puts after each tag. A tag followed by nothing
// but spaces ends the unit before it (a gap, or the line's end). Text before
// the first word tag is the first unit, timed by the first line tag.
std::optional<ParsedWordLine> parse_word_line(const QString& line);

// The line in the given style. A line without unit times is written as its
// line tags and its text, in any dialect. What a dialect cannot say is
// written as near as it can be, and reads back changed:
// - a unit without a start, other than the first, is written as part of the
//   unit before it;
// - line_tag_first writes the first unit with its own tag unless it starts
//   at the line tag;
// - square_inline times the first unit by the line tag, so a first unit
//   that starts elsewhere reads back starting at the line tag;
// - an empty or blank unit reads back as a gap;
// - with line tags, a first unit without a start reads back timed by them.
// line_tags_only writes the first unit's start as the line tag when the
// line has no line tag, so that the line stays timed.
QString write_word_line(const WordLine& line, const WordTagStyle& style);

// The style of a file's word-timed lines: the dialect most lines use (the
// earlier on a tie) and its separator, with milliseconds if any tag has
// them. No value when no line has word tags.
std::optional<WordTagStyle> word_tag_style_of(const QStringList& lines);
