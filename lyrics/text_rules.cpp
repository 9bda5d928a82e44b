#include "lyrics/text_rules.h"

// Every whitespace character and every line break lies in the BMP outside the
// surrogate range, so a UTF-16 unit that equals one of them is that character
// and never half of a pair; scanning unit by unit therefore never splits one.

bool is_lyric_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_blank(const QString& text) {
    for (QChar c : text) {
        if (!is_lyric_whitespace(c.unicode()))
            return false;
    }
    return true;
}

QString trim_leading_whitespace(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && is_lyric_whitespace(text.at(i).unicode()))
        ++i;
    return text.mid(i);
}

namespace {

bool is_line_break(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

} // namespace

QStringList split_lines(const QString& text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text.at(i).unicode();
        if (!is_line_break(c)) {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start));
        i += (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ? 2 : 1;
        start = i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
