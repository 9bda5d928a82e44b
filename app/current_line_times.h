#pragma once

#include <QStringList>

#include <optional>
#include <vector>

// The first-tag time of every line, kept between ticks. The tick asks twenty
// times a second, and reading the tags of a long list each time would cost
// more than all the rest of the tick; the times are read again only after the
// list changed.
class LineTimes {
  public:
    // Brings the times up to date with `lines`. Cheap when `lines` is the
    // list read last time: the copy kept here shares its data, and any change
    // to `lines` detaches it from that copy. After a change only the lines
    // whose text is no longer shared with the copy are read again.
    void refresh(const QStringList& lines);

    // The time of the row's first tag; no value for a row without a tag or
    // outside the list.
    std::optional<qint64> at(qsizetype row) const;

    // The last row in list order whose first tag lies at or before the
    // position. Rows out of order do not stop the scan: the last one wins.
    std::optional<int> last_started_at(qint64 position) const;

  private:
    QStringList read_lines;
    std::vector<std::optional<qint64>> times;
};
