#pragma once

#include <QObject>

#include <optional>
#include <vector>

class LyricDocument;

// The first-tag time of every line of a document, kept as the document
// changes. The tick asks twenty times a second, and reading the tags of a
// long list each time would cost more than all the rest of the tick; the
// document says which rows changed, and only those are read again.
class LineTimeIndex : public QObject {
    Q_OBJECT

  public:
    // Reads the document once, then follows its change signals. The
    // document must outlive the index or be its parent.
    explicit LineTimeIndex(const LyricDocument* document, QObject* parent = nullptr);

    // The rows indexed: the document's lines.
    int row_count() const { return int(times.size()); }
    // Every tag time in row order, rows without a tag left out.
    std::vector<qint64> tagged_times() const;

    // The time of the row's first tag; no value for a row without a tag or
    // outside the list.
    std::optional<qint64> at(qsizetype row) const;

    // The last row in list order whose first tag lies at or before the
    // position. Rows out of order do not stop the scan: the last one wins.
    std::optional<int> last_started_at(qint64 position) const;

    // Where replaying a row starts and stops: from its tag less the lead-in
    // (never before 0) until the first later row whose tag lies after the
    // row's own; no stop means to the end of the track. No value when the
    // row has no tag. A later row stamped earlier (lines out of order) is
    // passed over, or the replay would stop before it began.
    struct ReplaySpan {
        qint64 from_ms = 0;
        std::optional<qint64> until_ms;
        bool operator==(const ReplaySpan&) const = default;
    };
    std::optional<ReplaySpan> replay_span(int row, qint64 lead_in_ms) const;

  private:
    void read_rows(int first, int last);
    void read_all();

    const LyricDocument* document;
    std::vector<std::optional<qint64>> times;
};
