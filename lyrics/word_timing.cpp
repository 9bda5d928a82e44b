/*
 * Turns a line into the units the user stamps, rewrites word-timed lines into another dialect,
 * finds the first row whose unit times are faulty, and measures how far playback has got through a
 * unit or a line. Lines with word tags go through parse_word_line; others are stripped of tags and
 * split into units under their first tag. split_rest serves both paths of units_for_timing, so a
 * user's own cut is kept whether the line is half timed or not timed at all.
 */
#include "lyrics/word_timing.h"

#include "lyrics/time_tag.h"
#include "lyrics/unit_split.h"
#include "lyrics/word_line_format.h"
#include "lyrics/word_time_faults.h"

#include <algorithm>

namespace {

// The part of the line's text from `offset` on, cut where the user's units
// are cut when they hold the same text, else by the usual rules.
QList<WordUnit> split_rest(const QString& rest, qsizetype offset, const QString& whole,
                           const QStringList& user_units) {
    // The user's cut is only trusted when their units joined give exactly the whole text;
    // otherwise the rest is split by the default rules.
    if (user_units.isEmpty() || user_units.join(QString()) != whole)
        return split_into_units(rest);
    // Builds text with '|' between units and a literal '|' doubled. Units ending at or before
    // `offset` are skipped and one straddling it is clipped: units "ab","cd","ef" with offset 3
    // give "d|ef".
    QString marked;
    qsizetype cut = 0;
    for (const QString& unit : user_units) {
        const qsizetype end = cut + unit.size();
        const qsizetype from = std::max(cut, offset);
        if (end > offset) {
            if (!marked.isEmpty())
                marked += u'|';
            marked += whole.mid(from, end - from).replace(u'|', QStringLiteral("||"));
        }
        cut = end;
    }
    return units_from_marked_text(marked);
}

} // namespace

WordLine units_for_timing(const QString& line, const QStringList& user_units) {
    if (const std::optional<ParsedWordLine> parsed = parse_word_line(line)) {
        WordLine timed = parsed->line;
        if (!timed.units.isEmpty() && !timed.units.last().end_ms) {
            const QString whole = line_text(timed);
            const QString last = timed.units.last().text;
            // The last unit is taken as the tail of the whole text, so its offset is the whole
            // length minus its own.
            QList<WordUnit> rest = split_rest(last, whole.size() - last.size(), whole, user_units);
            // Only a tail that splits into several units is replaced; the first piece keeps the
            // old unit's start and the others stay untimed.
            if (rest.size() > 1) {
                rest.first().start_ms = timed.units.last().start_ms;
                timed.units.removeLast();
                timed.units.append(rest);
            }
        }
        return timed;
    }
    WordLine plain;
    if (const std::optional<qint64> tag = first_tag_to_ms(line))
        plain.line_tags_ms = {*tag};
    const QString text = remove_all_tags(line);
    plain.units = split_rest(text, 0, text, user_units);
    return plain;
}

QString unit_text_of(const QString& line) {
    if (const std::optional<ParsedWordLine> parsed = parse_word_line(line))
        return line_text(parsed->line);
    return remove_all_tags(line);
}

QStringList rewrite_word_lines(const QStringList& lines, WordTagDialect dialect) {
    QStringList written = lines;
    for (QString& line : written) {
        if (const std::optional<ParsedWordLine> parsed = parse_word_line(line)) {
            WordTagStyle style = default_word_tag_style(dialect);
            // The separator comes from the dialect's default style, while a line's milliseconds
            // survive the rewrite.
            style.fraction_digits = parsed->style.fraction_digits;
            line = write_word_line(parsed->line, style);
        }
    }
    return written;
}

std::optional<int> first_row_with_unit_faults(const QStringList& lines,
                                              std::optional<qint64> track_ms) {
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const std::optional<ParsedWordLine> parsed = parse_word_line(lines[row]);
        if (!parsed)
            continue;
        std::optional<qint64> next_start;
        // The next line's start is the first tag of the nearest later line that has one; untagged
        // lines in between are skipped.
        for (qsizetype next = row + 1; next < lines.size() && !next_start; ++next)
            next_start = first_tag_to_ms(lines[next]);
        if (!unit_time_problems(parsed->line, next_start, track_ms).isEmpty())
            return int(row);
    }
    return std::nullopt;
}

double unit_sung_share(const WordLine& line, qsizetype unit, qint64 position_ms) {
    if (unit < 0 || unit >= line.units.size())
        return 0.0;
    const WordUnit& here = line.units[unit];
    if (!here.start_ms || position_ms < *here.start_ms)
        return 0.0;
    std::optional<qint64> until = here.end_ms;
    if (!until && unit + 1 < line.units.size())
        until = line.units[unit + 1].start_ms;
    // With start 1000, next start 1500 and position 1250, the share is 250 / 500 = 0.5.
    if (!until || *until <= *here.start_ms)
        return 1.0;
    return std::clamp(double(position_ms - *here.start_ms) / double(*until - *here.start_ms), 0.0,
                      1.0);
}

double line_sung_share(const WordLine& line, qint64 position_ms) {
    if (line.units.isEmpty())
        return 0.0;
    double sung = 0.0;
    for (qsizetype unit = 0; unit < line.units.size(); ++unit)
        sung += unit_sung_share(line, unit, position_ms);
    // With four units, two sung, the third half sung, this gives 2.5 / 4 = 0.625.
    return sung / double(line.units.size());
}

qsizetype next_unit_to_stamp(const WordLine& line) {
    // Scans from the end, so untimed units before the last started one do not count; no started
    // unit returns 0.
    for (qsizetype unit = line.units.size(); unit > 0; --unit) {
        if (line.units[unit - 1].start_ms)
            return unit;
    }
    return 0;
}
