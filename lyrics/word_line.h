#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// A lyric line timed unit by unit (a word, a syllable, a character). Pure
// values and pure edits: the caller keeps the line and decides when to
// write it, so a line that was never timed by units is never rewritten.

// The latest time a tag can be read with: two minute digits, milliseconds.
constexpr qint64 LAST_WORD_TIME_MS = (99 * 60 + 59) * 1000 + 999;

struct WordUnit {
    QString text; // as written, spaces included: nothing is trimmed
    std::optional<qint64> start_ms;
    // Set when the unit ends before the next begins (a gap) or ends the line.
    std::optional<qint64> end_ms;
    // The spaces written after the end tag, kept so that a gap comes back as
    // the file had it; they are no part of any unit's text.
    QString after_end;
    // The reading sung over this unit (a mora or more) where the text is not
    // read as written: a kanji's ruby. Empty for kana, Latin and marks.
    QString ruby = {};
    // The second or later mora of one ruby base: the base's characters are
    // in the first unit, this one only times a further part of its reading
    // (and holds what follows the base, a mark or a space). A format that
    // cannot time inside a kanji writes it as part of the unit before.
    bool continues_base = false;
    bool operator==(const WordUnit&) const = default;
};

struct WordLine {
    // The line tags in the order written. Unit times belong to the first; a
    // repeated line is the same units shifted to each further tag.
    std::vector<qint64> line_tags_ms;
    QList<WordUnit> units;
    bool operator==(const WordLine&) const = default;
};

// The units' texts joined: the line as a reader without word timing shows it.
QString line_text(const WordLine& line);

// True when any unit carries a start or an end.
bool has_unit_times(const WordLine& line);

// The end of the last unit, which is the end of the line.
std::optional<qint64> line_end_ms(const WordLine& line);

// The units as they play at line tag `repetition` (0 is the first): every
// time moved by that tag's distance from the first.
QList<WordUnit> units_at_repetition(const WordLine& line, qsizetype repetition);

// Edits. Each returns the changed line; `unit` must be an index of a unit.
// Times are held within 0 and LAST_WORD_TIME_MS and are otherwise taken as
// given: a time out of order is the user's to see (word_time_faults.h),
// never reordered here.
WordLine stamp_unit_start(WordLine line, qsizetype unit, qint64 ms);
// A gap after the unit, or the line's end when it is the last.
WordLine stamp_unit_end(WordLine line, qsizetype unit, qint64 ms);
WordLine clear_unit_end(WordLine line, qsizetype unit);
// Every start and end gone: the line is a line as before unit timing.
WordLine clear_unit_times(WordLine line);
// Moves unit times only: the caller moves the line tag with them when the
// line moves as a whole, or alone when only its first repetition moved.
WordLine shift_unit_times(WordLine line, qint64 delta_ms);
// The first unit starts at the first line tag; no change without either.
WordLine first_unit_at_line_tag(WordLine line);

// The unit's first character (a whole grapheme) stays, the rest becomes a
// new untimed unit after it and takes the unit's end. No value when the rest
// would be empty or only spaces: such a unit cannot be written apart.
std::optional<WordLine> split_unit_after_first_character(WordLine line, qsizetype unit);
// The unit and the next as one, from the first's start to the second's end.
// No value for the last unit.
std::optional<WordLine> merge_unit_with_next(WordLine line, qsizetype unit);
