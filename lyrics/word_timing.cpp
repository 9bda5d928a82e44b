#include "lyrics/word_timing.h"

#include "lyrics/time_tag.h"
#include "lyrics/unit_split.h"
#include "lyrics/word_line_format.h"
#include "lyrics/word_time_faults.h"

WordLine units_for_timing(const QString& line) {
    if (const std::optional<ParsedWordLine> parsed = parse_word_line(line)) {
        WordLine timed = parsed->line;
        if (!timed.units.isEmpty() && !timed.units.last().end_ms) {
            QList<WordUnit> rest = split_into_units(timed.units.last().text);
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
    plain.units = split_into_units(remove_all_tags(line));
    return plain;
}

QStringList rewrite_word_lines(const QStringList& lines, WordTagDialect dialect) {
    QStringList written = lines;
    for (QString& line : written) {
        if (const std::optional<ParsedWordLine> parsed = parse_word_line(line)) {
            WordTagStyle style = default_word_tag_style(dialect);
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
        for (qsizetype next = row + 1; next < lines.size() && !next_start; ++next)
            next_start = first_tag_to_ms(lines[next]);
        if (!unit_time_problems(parsed->line, next_start, track_ms).isEmpty())
            return int(row);
    }
    return std::nullopt;
}

qsizetype next_unit_to_stamp(const WordLine& line) {
    for (qsizetype unit = line.units.size(); unit > 0; --unit) {
        if (line.units[unit - 1].start_ms)
            return unit;
    }
    return 0;
}
