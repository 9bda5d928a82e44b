#include "lyrics/word_timing.h"

#include "lyrics/time_tag.h"
#include "lyrics/unit_split.h"
#include "lyrics/word_line_format.h"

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

qsizetype next_unit_to_stamp(const WordLine& line) {
    for (qsizetype unit = line.units.size(); unit > 0; --unit) {
        if (line.units[unit - 1].start_ms)
            return unit;
    }
    return 0;
}
