#include "app/current_line_times.h"

#include "lyrics/time_tag.h"

namespace {

// The same text without reading it: the copy kept in LineTimes holds a
// reference, so a shared buffer cannot have changed under it, and empty and
// literal texts (which share no buffer) still compare by their static data.
bool same_text(const QString& a, const QString& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

void LineTimes::refresh(const QStringList& lines) {
    if (read_lines.isSharedWith(lines))
        return;
    // A command changes one place of the list (a stamp, an insert, a
    // delete), and the lines it did not touch still share their text with the
    // copy kept here: only the stretch between the untouched start and the
    // untouched end is read again.
    const qsizetype old_count = read_lines.size();
    const qsizetype count = lines.size();
    qsizetype same_start = 0;
    while (same_start < old_count && same_start < count &&
           same_text(lines[same_start], read_lines[same_start]))
        ++same_start;
    qsizetype same_end = 0;
    while (same_end < old_count - same_start && same_end < count - same_start &&
           same_text(lines[count - 1 - same_end], read_lines[old_count - 1 - same_end]))
        ++same_end;

    std::vector<std::optional<qint64>> fresh;
    fresh.reserve(count);
    fresh.insert(fresh.end(), times.begin(), times.begin() + same_start);
    for (qsizetype row = same_start; row < count - same_end; ++row)
        fresh.push_back(first_tag_to_ms(lines[row]));
    fresh.insert(fresh.end(), times.end() - same_end, times.end());
    times = std::move(fresh);
    read_lines = lines;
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
