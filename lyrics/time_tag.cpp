#include "lyrics/time_tag.h"

#include "lyrics/text_rules.h"

#include <QChar>

// Without the Unicode-properties option \d matches only 0-9, and lines typed
// with full-width or other-script digits would lose their tags.
const QRegularExpression TIME_TAG_RE(QStringLiteral(R"(\[(\d{1,2}):(\d{2})[.:](\d{1,3})\])"),
                                     QRegularExpression::UseUnicodePropertiesOption);

namespace {

// Only two-digit fractions count here, so a tag this program would not have
// written (one or three fraction digits) survives a re-stamp untouched.
const QRegularExpression LEADING_TAG_RUN_RE(QStringLiteral(R"(^(?:\[\d{1,2}:\d{2}[.:]\d{2}\])+)"),
                                            QRegularExpression::UseUnicodePropertiesOption);

qint64 floor_div(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 floor_mod(qint64 a, qint64 b) {
    return a - b * floor_div(a, b);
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

} // namespace

QString ms_to_tag(qint64 ms) {
    const qint64 q = floor_div(ms, 10);
    const qint64 r = ms - 10 * q;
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
    const QRegularExpressionMatch m = TIME_TAG_RE.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 minutes = digits_value(m.capturedView(1));
    const qint64 seconds = digits_value(m.capturedView(2));
    // The fraction is taken as hundredths whatever its length: [00:01.5] is
    // 1050 ms and [00:01.500] is 6000 ms, matching how such files were read
    // before.
    const qint64 fraction = digits_value(m.capturedView(3));
    return (minutes * 60 + seconds) * 1000 + fraction * 10;
}

QString format_time(qint64 ms) {
    const qint64 all_seconds = floor_div(ms, 1000);
    const qint64 minutes = floor_div(all_seconds, 60);
    const qint64 seconds = floor_mod(all_seconds, 60);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes),
                             static_cast<long long>(seconds));
}

QString remove_all_tags(const QString& line) {
    const QRegularExpressionMatch m = LEADING_TAG_RUN_RE.match(line);
    const qsizetype cut = m.hasMatch() ? m.capturedEnd(0) : 0;
    return trim_leading_whitespace(line.mid(cut));
}
