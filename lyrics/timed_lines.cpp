#include "lyrics/timed_lines.h"

#include "lyrics/time_tag.h"
#include "lyrics/word_line.h"
#include "lyrics/word_line_format.h"

#include <algorithm>
#include <vector>

namespace {

struct OpenUnit {
    QString text;
    std::optional<qint64> start_ms;
    std::optional<qint64> end_ms;
};

// A cue as the file states it, before the ends it leaves open are closed.
struct OpenLine {
    qint64 start_ms = 0;
    std::optional<qint64> own_end_ms;
    QString text;
    QList<OpenUnit> units;
    bool gap = false; // a tag alone: no cue, but the end of the line before
};

qint64 shifted(qint64 ms, qint64 offset) {
    return std::max<qint64>(0, ms - offset);
}

// The line tags at the very start and the text after them, for a line that
// is timed by its line tags alone. Any fraction length is read here, where
// remove_all_tags keeps a tag with milliseconds as text.
void add_line_timed(const QString& line, std::vector<OpenLine>& out) {
    qsizetype at = 0;
    std::vector<qint64> tags;
    for (const TagInLine& tag : tags_in_line(line)) {
        if (tag.start != at)
            break;
        tags.push_back(tag.ms);
        at = tag.start + tag.length;
    }
    const QString text = line.mid(at).trimmed();
    for (qint64 ms : tags)
        out.push_back({ms, std::nullopt, text, {}, text.isEmpty()});
}

void add_word_timed(const WordLine& line, std::vector<OpenLine>& out) {
    const qsizetype repetitions = std::max<qsizetype>(1, qsizetype(line.line_tags_ms.size()));
    for (qsizetype rep = 0; rep < repetitions; ++rep) {
        const QList<WordUnit> units = units_at_repetition(line, rep);
        OpenLine open;
        // A unit without a start cannot be timed apart: it sounds as part of
        // the unit before it.
        for (const WordUnit& unit : units) {
            // The spaces after an end tag still part the words on screen.
            const QString text = unit.text + unit.after_end;
            if (!unit.start_ms && !open.units.isEmpty()) {
                open.units.last().text += text;
                if (unit.end_ms)
                    open.units.last().end_ms = unit.end_ms;
                continue;
            }
            open.units.append({text, unit.start_ms, unit.end_ms});
        }
        if (!line.line_tags_ms.empty())
            open.start_ms = line.line_tags_ms[size_t(rep)];
        else if (const auto first = std::ranges::find_if(
                     open.units, [](const OpenUnit& u) { return bool(u.start_ms); });
                 first != open.units.end())
            open.start_ms = *first->start_ms;
        if (!open.units.isEmpty() && !open.units.first().start_ms)
            open.units.first().start_ms = open.start_ms;
        open.own_end_ms = open.units.isEmpty() ? std::nullopt : open.units.last().end_ms;
        for (const OpenUnit& unit : open.units)
            open.text += unit.text;
        open.text = open.text.trimmed();
        open.gap = open.text.isEmpty();
        out.push_back(std::move(open));
    }
}

// Closes the units' open ends and keeps every unit inside the line and after
// the one before; counts each unit that had to move, once.
QList<TimedUnit> close_units(const QList<OpenUnit>& open, qint64 line_start, qint64 line_end,
                             int& clamped) {
    QList<TimedUnit> units;
    QList<bool> moved;
    for (qsizetype i = 0; i < open.size(); ++i) {
        const qint64 stated_start = open[i].start_ms.value_or(line_start);
        const qint64 next_start =
            i + 1 < open.size() ? open[i + 1].start_ms.value_or(line_end) : line_end;
        const qint64 stated_end = open[i].end_ms.value_or(std::max(stated_start, next_start));
        qint64 start = std::clamp(stated_start, line_start, line_end);
        if (!units.isEmpty()) {
            start = std::max(start, units.last().start_ms);
            if (units.last().end_ms > start) {
                units.last().end_ms = start;
                moved.last() = true;
            }
        }
        const qint64 end = std::clamp(stated_end, start, line_end);
        units.append({open[i].text, start, end});
        moved.append(start != stated_start || end != stated_end);
    }
    clamped += int(moved.count(true));
    return units;
}

} // namespace

qint64 offset_ms(const QString& offset) {
    bool ok = false;
    const qint64 ms = offset.trimmed().toLongLong(&ok);
    return ok ? ms : 0;
}

TimedLines timed_lines(const QStringList& lines, const QString& offset,
                       std::optional<qint64> track_ms) {
    std::vector<OpenLine> open;
    for (const QString& line : lines) {
        const std::optional<ParsedWordLine> parsed = parse_word_line(line);
        if (parsed && has_unit_times(parsed->line))
            add_word_timed(parsed->line, open);
        else
            add_line_timed(line, open);
    }
    // [offset:+500] shows every line half a second sooner.
    const qint64 shift = offset_ms(offset);
    for (OpenLine& line : open) {
        line.start_ms = shifted(line.start_ms, shift);
        if (line.own_end_ms)
            line.own_end_ms = shifted(*line.own_end_ms, shift);
        for (OpenUnit& unit : line.units) {
            if (unit.start_ms)
                unit.start_ms = shifted(*unit.start_ms, shift);
            if (unit.end_ms)
                unit.end_ms = shifted(*unit.end_ms, shift);
        }
    }
    std::ranges::stable_sort(open, {}, &OpenLine::start_ms);

    TimedLines timed;
    for (size_t i = 0; i < open.size(); ++i) {
        const OpenLine& line = open[i];
        if (line.gap)
            continue;
        if (track_ms && line.start_ms >= *track_ms) {
            ++timed.lines_after_track;
            continue;
        }
        qint64 end = line.start_ms + LAST_LINE_MS;
        if (line.own_end_ms && *line.own_end_ms > line.start_ms) {
            end = *line.own_end_ms;
        } else {
            // A line shown at the same moment as this one does not end it.
            for (size_t j = i + 1; j < open.size(); ++j) {
                if (open[j].start_ms > line.start_ms) {
                    end = open[j].start_ms;
                    break;
                }
            }
        }
        if (track_ms)
            end = std::min(end, *track_ms);
        TimedLine out{line.text, line.start_ms, end, {}};
        if (!line.units.isEmpty()) {
            out.units = close_units(line.units, line.start_ms, end, timed.clamped_units);
            timed.word_timed = true;
        }
        timed.lines.append(std::move(out));
    }
    return timed;
}
