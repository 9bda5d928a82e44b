#include "lyrics/tag_shift.h"

#include "lyrics/time_tag.h"

#include <algorithm>

namespace {

constexpr qint64 LARGEST_MINUTES = 99; // two minute digits is all a tag is read with

qint64 unit_ms(int fraction_digits) {
    return fraction_digits == 1 ? 100 : fraction_digits == 2 ? 10 : 1;
}

// Half to even, as the stamp rounds: a time moved by a whole number of units
// lands exactly, so only typed shifts ever round.
qint64 rounded_to(qint64 ms, qint64 unit) {
    const qint64 q = ms / unit;
    const qint64 r = ms % unit;
    if (2 * r > unit || (2 * r == unit && q % 2 != 0))
        return (q + 1) * unit;
    return q * unit;
}

struct Placed {
    QString text;
    qint64 ms;
    bool clamped;
};

// The tag rewritten at its time plus delta_ms, in its own form where that
// holds the new time exactly.
Placed moved_tag(const TagInLine& tag, qint64 delta_ms) {
    constexpr qint64 LAST_MS = (LARGEST_MINUTES * 60 + 59) * 1000 + 999;
    const qint64 wanted = tag.ms + delta_ms;
    bool clamped = wanted < 0 || wanted > LAST_MS;
    qint64 ms = std::clamp<qint64>(wanted, 0, LAST_MS);
    // Tenths cannot show a 10 ms move; hundredths are what this program
    // writes itself, so a tenths tag widens to them rather than stay put.
    int digits = tag.fraction_digits;
    if (digits == 1 && ms % 100 != 0)
        digits = 2;
    const qint64 unit = unit_ms(digits);
    ms = rounded_to(ms, unit);
    if (const qint64 latest = LAST_MS + 1 - unit; ms > latest) {
        ms = latest;
        clamped = true;
    }

    const qint64 minutes = ms / 60000;
    const qint64 seconds = ms / 1000 % 60;
    const qint64 fraction = ms % 1000 / unit;
    QString text = QStringLiteral("[%1:%2%3%4]")
                       .arg(minutes, tag.minute_digits, 10, QChar(u'0'))
                       .arg(seconds, 2, 10, QChar(u'0'))
                       .arg(tag.separator)
                       .arg(fraction, digits, 10, QChar(u'0'));
    return {std::move(text), ms, clamped};
}

} // namespace

std::optional<NudgedLine> nudge_first_tag(const QString& line, qint64 delta_ms) {
    const std::optional<TagInLine> tag = first_tag_in_line(line);
    if (!tag)
        return std::nullopt;
    Placed placed = moved_tag(*tag, delta_ms);
    QString text = line;
    text.replace(tag->start, tag->length, placed.text);
    return NudgedLine{std::move(text), placed.ms, placed.clamped};
}

QString shift_tags(const QString& line, qint64 delta_ms) {
    const std::vector<TagInLine> tags = tags_in_line(line);
    if (tags.empty() || delta_ms == 0)
        return line;
    QString text;
    text.reserve(line.size() + qsizetype(tags.size()) * 2);
    qsizetype copied = 0;
    for (const TagInLine& tag : tags) {
        text += QStringView(line).sliced(copied, tag.start - copied);
        text += moved_tag(tag, delta_ms).text;
        copied = tag.start + tag.length;
    }
    text += QStringView(line).sliced(copied);
    // An unchanged line keeps sharing its text with the document's copy.
    return text == line ? line : text;
}

QStringList shift_tags_from(const QStringList& lines, qsizetype first, qint64 delta_ms) {
    QStringList shifted;
    if (first < 0 || first >= lines.size())
        return shifted;
    shifted.reserve(lines.size() - first);
    for (qsizetype row = first; row < lines.size(); ++row)
        shifted.append(shift_tags(lines[row], delta_ms));
    return shifted;
}
