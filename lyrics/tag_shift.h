#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Moving time tags that are already written: correcting a stamp that came a
// little early or late without stamping it again. A moved tag keeps the way
// it was written (minute digits, separator, fraction digits) so that a file
// from another program comes back in its own form.

// The first tag of a line, moved.
struct NudgedLine {
    QString text;
    qint64 ms = 0; // the tag's new time
    // The move was cut short at 0 or at the latest time the tag can hold.
    bool clamped = false;
};

// The line with its first readable tag moved by delta_ms. No value when the
// line has no tag. A fraction too coarse for the new time (a tenths tag moved
// by 10 ms) is widened to hundredths; hundredths round half to even, as a
// stamp does. The time stays within 0 and the last time a tag can hold
// (99:59 and the fraction's largest value).
std::optional<NudgedLine> nudge_first_tag(const QString& line, qint64 delta_ms);

// The line with every readable tag moved by delta_ms, each held within the
// same bounds as a nudge. A line without tags comes back unchanged.
QString shift_tags(const QString& line, qint64 delta_ms);

// shift_tags over lines[first] to the end; rows before first are not in the
// result. The texts of lines without tags are shared, not copied.
QStringList shift_tags_from(const QStringList& lines, qsizetype first, qint64 delta_ms);
