#include "lyrics/time_tag.h"

#include "lyrics/text_rules.h"

#include <QChar>

namespace {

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

namespace {

// Read by hand, not by a pattern: a line is read on every edit and every
// file open, and the pattern engine spends over a microsecond a line where
// this takes a few dozen nanoseconds; tests hold the two to the same answers.
// A lone surrogate (pasted text can carry one) is simply no digit here, where
// the pattern engine would refuse the whole line.
class TagScanner {
  public:
    explicit TagScanner(const QString& line) : s(line.constData()), n(line.size()) {}

    // The first tag that starts at or after `from`.
    std::optional<TagInLine> next(qsizetype from) const {
        for (qsizetype i = from; i < n; ++i) {
            if (auto tag = at(i))
                return tag;
        }
        return std::nullopt;
    }

    // The tag that starts exactly at `start`, if one does. The pattern is
    // anchored by its brackets and separators, none of which is a digit, so
    // reading digits greedily never needs to back off.
    std::optional<TagInLine> at(qsizetype start) const {
        if (!is(start, u'['))
            return std::nullopt;
        TagInLine tag;
        tag.start = start;
        qsizetype i = start + 1;
        qint64 minutes = 0;
        qint64 seconds = 0;
        qint64 fraction = 0;
        int count = 0;
        if (!digits(i, 1, 2, tag.minute_digits, minutes) || !is(i, u':'))
            return std::nullopt;
        ++i;
        if (!digits(i, 2, 2, count, seconds) || !(is(i, u'.') || is(i, u':')))
            return std::nullopt;
        tag.separator = s[i];
        ++i;
        if (!digits(i, 1, 3, tag.fraction_digits, fraction) || !is(i, u']'))
            return std::nullopt;
        tag.length = i + 1 - start;
        // The fraction is a decimal fraction of a second: other programs
        // write tenths or milliseconds, and [01:23.456] is 83456 ms, not 87560.
        static constexpr qint64 ms_per_unit[] = {0, 100, 10, 1};
        tag.ms = (minutes * 60 + seconds) * 1000 + fraction * ms_per_unit[tag.fraction_digits];
        return tag;
    }

  private:
    // A decimal digit of any script at i (a surrogate pair outside the BMP
    // counts as one), its value in `value`; i moves past it.
    bool digit(qsizetype& i, int& value) const {
        if (i >= n)
            return false;
        const char16_t c = s[i].unicode();
        if (c >= u'0' && c <= u'9') {
            value = c - u'0';
            ++i;
            return true;
        }
        if (c < 0x80)
            return false;
        char32_t code = c;
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, s[i + 1].unicode());
            width = 2;
        }
        if (QChar::category(code) != QChar::Number_DecimalDigit)
            return false;
        value = QChar::digitValue(code);
        i += width;
        return true;
    }

    // Up to `most` digits, at least `least`; their count and value.
    bool digits(qsizetype& i, int least, int most, int& count, qint64& value) const {
        count = 0;
        value = 0;
        int d = 0;
        while (count < most && digit(i, d)) {
            value = value * 10 + d;
            ++count;
        }
        return count >= least;
    }

    bool is(qsizetype i, char16_t c) const { return i < n && s[i] == c; }

    const QChar* s;
    qsizetype n;
};

} // namespace

std::optional<TagInLine> first_tag_in_line(const QString& line) {
    return TagScanner(line).next(0);
}

std::optional<TagInLine> next_tag_in_line(const QString& line, qsizetype from) {
    return TagScanner(line).next(from);
}

std::vector<TagInLine> tags_in_line(const QString& line) {
    std::vector<TagInLine> tags;
    const TagScanner scanner(line);
    for (auto tag = scanner.next(0); tag; tag = scanner.next(tag->start + tag->length))
        tags.push_back(*tag);
    return tags;
}

std::optional<qint64> first_tag_to_ms(const QString& line) {
    if (const auto tag = first_tag_in_line(line))
        return tag->ms;
    return std::nullopt;
}

QString format_time(qint64 ms) {
    const qint64 all_seconds = floor_div(ms, 1000);
    const qint64 minutes = floor_div(all_seconds, 60);
    const qint64 seconds = floor_mod(all_seconds, 60);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes),
                             static_cast<long long>(seconds));
}

QString remove_all_tags(const QString& line) {
    // Only two-digit fractions count here, so a tag this program would not
    // have written (one or three fraction digits) survives a re-stamp
    // untouched.
    const TagScanner scanner(line);
    qsizetype cut = 0;
    for (auto tag = scanner.at(0); tag && tag->fraction_digits == 2; tag = scanner.at(cut))
        cut += tag->length;
    return trim_leading_whitespace(line.mid(cut));
}
