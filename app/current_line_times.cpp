#include "app/current_line_times.h"

#include "lyrics/time_tag.h"

void LineTimes::refresh(const QStringList& lines) {
    if (read_lines.isSharedWith(lines) && qsizetype(times.size()) == lines.size())
        return;
    read_lines = lines;
    times.clear();
    times.reserve(lines.size());
    for (const QString& line : lines)
        times.push_back(first_tag_to_ms(line));
}

std::optional<qint64> LineTimes::at(qsizetype row) const {
    if (row < 0 || row >= qsizetype(times.size()))
        return std::nullopt;
    return times[row];
}

std::optional<int> LineTimes::last_started_at(qint64 position) const {
    std::optional<int> found;
    for (std::size_t row = 0; row < times.size(); ++row) {
        if (times[row] && *times[row] <= position)
            found = int(row);
    }
    return found;
}
