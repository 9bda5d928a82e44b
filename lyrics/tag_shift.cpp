#include "lyrics/tag_shift.h"

#include "lyrics/time_tag.h"

#include <algorithm>

namespace {

constexpr qint64 LARGEST_MINUTES = 99; // two minute digits is all a tag is read with
constexpr qint64 LAST_MS = (LARGEST_MINUTES * 60 + 59) * 1000 + 999;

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
    qint64 ms;
    bool clamped;
};

// Appends the tag rewritten at its time plus delta_ms, in its own form where
// that holds the new time exactly. Written by hand into the text: a shift
// rewrites every tag of the document, and QString::arg parses its pattern and
// allocates at every call.
Placed append_moved_tag(QString& out, const TagInLine& tag, qint64 delta_ms) {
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

    char16_t buffer[16];
    qsizetype length = 0;
    const auto put = [&](qint64 value, int width) {
        char16_t reversed[4];
        int count = 0;
        do {
            reversed[count++] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int pad = count; pad < width; ++pad)
            buffer[length++] = u'0';
        while (count > 0)
            buffer[length++] = reversed[--count];
    };
    buffer[length++] = u'[';
    put(ms / 60000, tag.minute_digits);
    buffer[length++] = u':';
    put(ms / 1000 % 60, 2);
    buffer[length++] = tag.separator.unicode();
    put(ms % 1000 / unit, digits);
    buffer[length++] = u']';
    out.append(reinterpret_cast<const QChar*>(buffer), length);
    return {ms, clamped};
}

} // namespace

std::optional<NudgedLine> nudge_first_tag(const QString& line, qint64 delta_ms) {
    const std::optional<TagInLine> tag = first_tag_in_line(line);
    if (!tag)
        return std::nullopt;
    NudgedLine nudged;
    nudged.text.reserve(line.size() + 2);
    nudged.text += QStringView(line).first(tag->start);
    const Placed placed = append_moved_tag(nudged.text, *tag, delta_ms);
    nudged.text += QStringView(line).sliced(tag->start + tag->length);
    nudged.ms = placed.ms;
    nudged.clamped = placed.clamped;
    return nudged;
}

QString shift_tags(const QString& line, qint64 delta_ms) {
    std::optional<TagInLine> tag = first_tag_in_line(line);
    if (!tag || delta_ms == 0)
        return line;
    QString text;
    // A widened tenths tag grows by one unit; most lines hold one tag.
    text.reserve(line.size() + 2);
    qsizetype copied = 0;
    for (; tag; tag = next_tag_in_line(line, copied)) {
        text += QStringView(line).sliced(copied, tag->start - copied);
        append_moved_tag(text, *tag, delta_ms);
        copied = tag->start + tag->length;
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
