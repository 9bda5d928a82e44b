#include "app/rate_text.h"

#include "lyrics/text_rules.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace {

bool is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Decimal order of magnitude of a well-formed unsigned number: 1 for values in
// [1, 10), 0 for [0.1, 1), and so on. Only used to tell an overflow from an
// underflow, so the exponent saturates instead of wrapping.
qint64 decimal_order(const std::string& number) {
    qint64 order = 0;
    bool seen_point = false;
    bool seen_significant = false;
    std::size_t i = 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            seen_point = true;
        } else if (!seen_significant && c == '0') {
            if (seen_point)
                --order;
        } else if (!seen_significant) {
            seen_significant = true;
            if (!seen_point)
                ++order;
        } else if (!seen_point) {
            ++order;
        }
    }
    if (i < number.size()) {
        ++i;
        bool negative = false;
        if (number[i] == '+' || number[i] == '-')
            negative = number[i++] == '-';
        qint64 exponent = 0;
        for (; i < number.size(); ++i)
            exponent = std::min<qint64>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
        order += negative ? -exponent : exponent;
    }
    return order;
}

} // namespace

std::optional<double> parse_rate_text(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_lyric_whitespace(text[begin].unicode()))
        ++begin;
    while (end > begin && is_lyric_whitespace(text[end - 1].unicode()))
        --end;

    qsizetype i = begin;
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    std::string number;
    int digits = 0;
    bool seen_point = false;
    for (; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (is_digit(c)) {
            ++digits;
        } else if ((c == u'.' || c == u',') && !seen_point) {
            // Either mark means the decimal point, whatever the locale: a
            // rate is never large enough to need a thousands separator.
            seen_point = true;
            number += '.';
            continue;
        } else {
            break;
        }
        number += char(c);
    }
    if (digits == 0)
        return std::nullopt;

    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        number += 'e';
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-'))
            number += char(text[i++].unicode());
        int exponent_digits = 0;
        for (; i < end && is_digit(text[i].unicode()); ++i, ++exponent_digits)
            number += char(text[i].unicode());
        if (exponent_digits == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;

    double value = 0.0;
    const auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range)
        value = decimal_order(number) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc() || ptr != number.data() + number.size())
        return std::nullopt;
    return negative ? -value : value;
}

QString format_rate(double rate) {
    // QString::number rounds an exact tie away from zero (1.125 -> "1.13");
    // to_chars rounds the exact binary value correctly, ties to even.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rate, std::chars_format::fixed, 2);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString rate_field_pattern() {
    return QStringLiteral(R"(\s*[+-]?\d*(?:[.,]\d{0,2})?(?:[eE][+-]?\d*)?\s*)");
}
