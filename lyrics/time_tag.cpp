#include "lyrics/time_tag.h"

#include "lyrics/text_rules.h"

#include <QChar>

// Without the Unicode-properties option \d matches only 0-9, and lines typed
// with full-width or other-script digits would lose their tags.
const QRegularExpression TIME_TAG_RE(QStringLiteral(R"(\[(\d{1,2}):(\d{2})[.:](\d{1,3})\])"),
                                     QRegularExpression::UseUnicodePropertiesOption);

namespace {

// Only two-digit fractions count here, so a tag this program would not have
// written (one or three fraction digits) survives a re-stamp untouched. One
// tag per match: a repeated group gives up silently past the matcher's
// limits (65,536 repeats), and a long run of tags must still be stripped.
// Each match sees only a window as long as the longest tag (every digit a
// surrogate pair), since the matcher walks the whole subject on every call.
constexpr qsizetype LONGEST_WRITTEN_TAG = 1 + 2 * 2 + 1 + 2 * 2 + 1 + 2 * 2 + 1;
const QRegularExpression WRITTEN_TAG_RE(QStringLiteral(R"(\[\d{1,2}:\d{2}[.:]\d{2}\])"),
                                        QRegularExpression::UseUnicodePropertiesOption);

qint64 floor_div(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Not a - b * floor_div(a, b): that product overflows near the ends of the
// range, and every qint64 is a valid argument.
qint64 floor_mod(qint64 a, qint64 b) {
    qint64 m = a % b;
    if (m != 0 && ((m < 0) != (b < 0)))
        m += b;
    return m;
}

// Decimal value of a run of Unicode Nd digits; the regex guarantees that every
// code point is one, but a non-digit is skipped rather than trusted.
qint64 digits_value(QStringView digits) {
    qint64 value = 0;
    for (char32_t c : digits.toUcs4()) {
        const int d = QChar::digitValue(c);
        if (d >= 0)
            value = value * 10 + d;
    }
    return value;
}

// QRegularExpression refuses to match anywhere in a text holding a lone
// surrogate (pasted text can carry one). U+FFFD in its place keeps every
// offset and cannot be part of a tag.
QString matchable(const QString& text) {
    const qsizetype n = text.size();
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (out.isNull())
            out = text;
        out[i] = QChar::ReplacementCharacter;
    }
    return out.isNull() ? text : out;
}

} // namespace

QString ms_to_tag(qint64 ms) {
    const qint64 q = floor_div(ms, 10);
    const qint64 r = floor_mod(ms, 10);
    qint64 total = q;
    if (r > 5 || (r == 5 && q % 2 != 0))
        total = q + 1;
    const qint64 minutes = floor_div(total, 6000);
    const qint64 seconds = floor_mod(total, 6000) / 100;
    const qint64 hundredths = floor_mod(total, 100);
    return QString::asprintf("[%02lld:%02lld.%02lld]", static_cast<long long>(minutes),
                             static_cast<long long>(seconds), static_cast<long long>(hundredths));
}

std::optional<qint64> first_tag_to_ms(const QString& line) {
    const QRegularExpressionMatch m = TIME_TAG_RE.match(matchable(line));
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 minutes = digits_value(m.capturedView(1));
    const qint64 seconds = digits_value(m.capturedView(2));
    // The fraction is a decimal fraction of a second: other programs write
    // tenths or milliseconds, and [01:23.456] is 83456 ms, not 87560.
    const QStringView fraction = m.capturedView(3);
    static constexpr qint64 ms_per_unit[] = {0, 100, 10, 1};
    const qint64 fraction_ms = digits_value(fraction) * ms_per_unit[fraction.toUcs4().size()];
    return (minutes * 60 + seconds) * 1000 + fraction_ms;
}

QString format_time(qint64 ms) {
    const qint64 all_seconds = floor_div(ms, 1000);
    const qint64 minutes = floor_div(all_seconds, 60);
    const qint64 seconds = floor_mod(all_seconds, 60);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes),
                             static_cast<long long>(seconds));
}

QString remove_all_tags(const QString& line) {
    const QString subject = matchable(line);
    qsizetype cut = 0;
    for (;;) {
        QString window = subject.mid(cut, LONGEST_WRITTEN_TAG);
        // A pair cut in two by the window would make the matcher refuse it.
        if (!window.isEmpty() && window.back().isHighSurrogate())
            window.chop(1);
        const QRegularExpressionMatch m =
            WRITTEN_TAG_RE.match(window, 0, QRegularExpression::NormalMatch,
                                 QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            break;
        cut += m.capturedEnd(0);
    }
    return trim_leading_whitespace(line.mid(cut));
}
