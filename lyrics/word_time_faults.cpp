/*
 * Walks a word-timed line's stamps in written order and collects each ordering or range fault per
 * unit, checking every present start and end against the line's first line tag, the stamp before
 * it, the next line's start and the track length.
 */
#include "lyrics/word_time_faults.h"

QList<UnitTimeProblem> unit_time_problems(const WordLine& line,
                                          std::optional<qint64> next_line_start_ms,
                                          std::optional<qint64> track_length_ms) {
    QList<UnitTimeProblem> problems;
    const auto report = [&](qsizetype unit, UnitTimeFault fault) {
        const UnitTimeProblem problem{unit, fault};
        // A unit whose start and end break the same rule yields one entry, not two, since both
        // stamps report under the same unit index.
        if (!problems.contains(problem))
            problems.append(problem);
    };
    std::optional<qint64> previous;
    if (!line.line_tags_ms.empty())
        previous = line.line_tags_ms.front();
    for (qsizetype i = 0; i < line.units.size(); ++i) {
        for (const std::optional<qint64>& time : {line.units[i].start_ms, line.units[i].end_ms}) {
            if (!time)
                continue;
            if (previous && *time < *previous)
                report(i, UnitTimeFault::before_previous);
            if (next_line_start_ms && *time > *next_line_start_ms)
                report(i, UnitTimeFault::after_next_line);
            if (track_length_ms && *time > *track_length_ms)
                report(i, UnitTimeFault::past_track_end);
            // The stamp just read becomes the reference even when it was faulty: with times 500,
            // 300, 400, only 300 is reported, and 400 passes against 300.
            previous = time;
        }
    }
    return problems;
}
