/*
 * Pure edits over WordLine values: each function takes the line by value, changes that copy and
 * returns it. Every time written here passes through held, so it stays within 0 and
 * LAST_WORD_TIME_MS. The only exception is first_unit_at_line_tag, which copies the line tag as it
 * is. Split and merge move end_ms and after_end between units, so the unit that closes a range
 * keeps the gap or line end.
 */
#include "lyrics/word_line.h"

#include "lyrics/text_rules.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

qint64 held(qint64 ms) {
    return std::clamp<qint64>(ms, 0, LAST_WORD_TIME_MS);
}

// Example: a start of 1000 shifted by -3000 is held to 0. The delta is capped at
// ±LAST_WORD_TIME_MS first, so the sum stays near that bound.
std::optional<qint64> shifted(std::optional<qint64> ms, qint64 delta_ms) {
    if (!ms)
        return ms;
    // Held before adding, so that no delta can overflow.
    return held(*ms + std::clamp<qint64>(delta_ms, -LAST_WORD_TIME_MS, LAST_WORD_TIME_MS));
}

} // namespace

QString line_text(const WordLine& line) {
    QString text;
    for (const WordUnit& unit : line.units)
        text += unit.text;
    return text;
}

bool has_unit_times(const WordLine& line) {
    return std::any_of(line.units.cbegin(), line.units.cend(),
                       [](const WordUnit& u) { return u.start_ms || u.end_ms; });
}

// Also no value when the last unit carries no end.
std::optional<qint64> line_end_ms(const WordLine& line) {
    if (line.units.isEmpty())
        return std::nullopt;
    return line.units.last().end_ms;
}

// Example: with tags [10000, 70000] and repetition 1, delta is 60000, so a unit starting at 12000
// plays at 72000. An index out of range gives the units unshifted.
QList<WordUnit> units_at_repetition(const WordLine& line, qsizetype repetition) {
    QList<WordUnit> units = line.units;
    if (repetition <= 0 || repetition >= qsizetype(line.line_tags_ms.size()))
        return units;
    const qint64 delta = line.line_tags_ms[repetition] - line.line_tags_ms[0];
    for (WordUnit& unit : units) {
        unit.start_ms = shifted(unit.start_ms, delta);
        unit.end_ms = shifted(unit.end_ms, delta);
    }
    return units;
}

WordLine stamp_unit_start(WordLine line, qsizetype unit, qint64 ms) {
    line.units[unit].start_ms = held(ms);
    return line;
}

WordLine stamp_unit_end(WordLine line, qsizetype unit, qint64 ms) {
    line.units[unit].end_ms = held(ms);
    return line;
}

// after_end goes with the end, because those spaces are written only after an end tag.
WordLine clear_unit_end(WordLine line, qsizetype unit) {
    line.units[unit].end_ms.reset();
    line.units[unit].after_end.clear();
    return line;
}

WordLine clear_unit_times(WordLine line) {
    for (WordUnit& unit : line.units) {
        unit.start_ms.reset();
        unit.end_ms.reset();
        unit.after_end.clear();
    }
    return line;
}

WordLine shift_unit_times(WordLine line, qint64 delta_ms) {
    for (WordUnit& unit : line.units) {
        unit.start_ms = shifted(unit.start_ms, delta_ms);
        unit.end_ms = shifted(unit.end_ms, delta_ms);
    }
    return line;
}

WordLine first_unit_at_line_tag(WordLine line) {
    if (!line.units.isEmpty() && !line.line_tags_ms.empty())
        line.units.first().start_ms = line.line_tags_ms.front();
    return line;
}

// Example: "ka" becomes "k" keeping the start and "a" taking the end. "a " gives no value because
// the rest is blank, and a single grapheme gives none because cut equals the size.
std::optional<WordLine> split_unit_after_first_character(WordLine line, qsizetype unit) {
    const QString& text = line.units[unit].text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype cut = graphemes.toNextBoundary();
    if (cut <= 0 || cut >= text.size() || is_blank(text.mid(cut)))
        return std::nullopt;
    WordUnit rest;
    rest.text = text.mid(cut);
    WordUnit& first = line.units[unit];
    rest.end_ms = std::exchange(first.end_ms, std::nullopt);
    rest.after_end = std::exchange(first.after_end, QString());
    first.text.truncate(cut);
    line.units.insert(unit + 1, std::move(rest));
    return line;
}

// The merged unit keeps the first's start, ruby and continues_base. The second's start and ruby
// are dropped.
std::optional<WordLine> merge_unit_with_next(WordLine line, qsizetype unit) {
    if (unit + 1 >= line.units.size())
        return std::nullopt;
    WordUnit next = line.units.takeAt(unit + 1);
    WordUnit& merged = line.units[unit];
    merged.text += next.text;
    merged.end_ms = next.end_ms;
    merged.after_end = std::move(next.after_end);
    return line;
}
