/*
 * Keeps a vector of optional first-tag times parallel to the document's lines. read_all fills it
 * at construction, and the model's signals patch it so that only touched rows are parsed again
 * with first_tag_to_ms. The query methods read only this vector, never the document. Its size must
 * always equal the document's row count, or the row indices of the two drift apart.
 */
#include "lyrics/line_time_index.h"

#include "lyrics/lyric_document.h"
#include "lyrics/time_tag.h"

#include <algorithm>

LineTimeIndex::LineTimeIndex(const LyricDocument* document, QObject* parent)
    : QObject(parent), document(document) {
    read_all();
    connect(document, &QAbstractItemModel::modelReset, this, &LineTimeIndex::read_all);
    connect(document, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // Placeholders go in first so later rows shift down with their cached times and
                // read_rows writes the new rows at their final indices; inserting rows 2..3 into
                // five rows grows the vector to seven, and the old row 2 moves to index 4.
                times.insert(times.begin() + first, std::size_t(last - first + 1), std::nullopt);
                read_rows(first, last);
            });
    connect(document, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // Removal only erases: the following rows move up with their cached times, so
                // nothing is parsed again.
                times.erase(times.begin() + first, times.begin() + last + 1);
            });
    connect(document, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                // The playing mark moves every few ticks and changes no text.
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))
                    return;
                // An empty role list means any role may have changed, so those rows are read again
                // too.
                read_rows(top.row(), bottom.row());
            });
}

void LineTimeIndex::read_all() {
    const QStringList& lines = document->lines();
    times.assign(std::size_t(lines.size()), std::nullopt);
    if (!lines.isEmpty())
        read_rows(0, int(lines.size()) - 1);
}

void LineTimeIndex::read_rows(int first, int last) {
    const QStringList& lines = document->lines();
    for (int row = first; row <= last; ++row)
        times[std::size_t(row)] = first_tag_to_ms(lines[row]);
}

std::optional<qint64> LineTimeIndex::at(qsizetype row) const {
    if (row < 0 || row >= qsizetype(times.size()))
        return std::nullopt;
    return times[std::size_t(row)];
}

std::vector<qint64> LineTimeIndex::tagged_times() const {
    std::vector<qint64> tagged;
    for (const std::optional<qint64>& time : times)
        if (time)
            tagged.push_back(*time);
    return tagged;
}

std::optional<int> LineTimeIndex::last_started_at(qint64 position) const {
    std::optional<int> found;
    // Every row is scanned rather than searched by halves, because the times need not be sorted;
    // times 0, 5000, 3000 at position 4000 give row 2.
    for (std::size_t row = 0; row < times.size(); ++row) {
        if (times[row] && *times[row] <= position)
            found = int(row);
    }
    return found;
}

std::optional<LineTimeIndex::ReplaySpan> LineTimeIndex::replay_span(int row,
                                                                    qint64 lead_in_ms) const {
    const std::optional<qint64> start = at(row);
    if (!start)
        return std::nullopt;
    // The start is clamped at zero: a tag at 1000 with a lead-in of 2000 starts at 0, and the stop
    // is the next row whose tag is after 1000.
    ReplaySpan span{std::max<qint64>(*start - lead_in_ms, 0), std::nullopt};
    for (std::size_t next = std::size_t(row) + 1; next < times.size(); ++next) {
        if (times[next] && *times[next] > *start) {
            span.until_ms = times[next];
            break;
        }
    }
    return span;
}
