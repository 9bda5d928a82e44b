#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A tag that can be dragged on the zoomed strip: a line's first tag, or in
// word mode a unit's start or end. Plain values, made from the lines each
// time they change.
struct TimingHandle {
    int row = 0;
    // The unit whose time this is; -1 for the line's own tag.
    qsizetype unit = -1;
    bool unit_end = false;
    qint64 ms = 0;
    // How far it may be dragged: not past the tags next to it. An order the
    // lines already break does not hold the handle back on that side.
    qint64 earliest_ms = 0;
    qint64 latest_ms = 0;
    // A unit's text, drawn beside its handle. A line's own text is asked for
    // only when its handle is drawn: a long document's lines are not read
    // again at every edit.
    QString label;

    bool is_line_tag() const { return unit < 0; }
    bool operator==(const TimingHandle&) const = default;
};

class LineTimeIndex;

// The handles of every timed line, in row order, from the index of their
// times; with `units` also every timed unit's start and end after its
// line's tag, read from `lines`. `last_ms` bounds the last handle (the
// track's end, or the last time a tag can hold).
std::vector<TimingHandle> timing_handles(const LineTimeIndex& times, const QStringList& lines,
                                         bool units, qint64 last_ms);

// A text's first characters, as a handle shows them.
QString handle_label(const QString& text);
