/*
 * Classifies Unicode code points as hiragana, katakana or kanji by fixed ranges, and converts
 * between UTF-16 text and code points. The text-level checks first decode to code points;
 * to_hiragana works on UTF-16 units directly.
 */
#include "lyrics/kana.h"

namespace {

bool in(char32_t c, char32_t first, char32_t last) {
    return c >= first && c <= last;
}

} // namespace

bool is_hiragana(char32_t c) {
    return in(c, 0x3041, 0x309F);
}

bool is_katakana(char32_t c) {
    // Includes the phonetic extension block and half-width katakana U+FF66 to U+FF9F.
    return in(c, 0x30A0, 0x30FF) || in(c, 0x31F0, 0x31FF) || in(c, 0xFF66, 0xFF9F);
}

bool is_kana(char32_t c) {
    return is_hiragana(c) || is_katakana(c);
}

bool is_kanji(char32_t c) {
    // U+3005 and U+3006 count as kanji alongside the ideograph blocks.
    return in(c, 0x4E00, 0x9FFF) || in(c, 0x3400, 0x4DBF) || in(c, 0xF900, 0xFAFF) ||
           in(c, 0x20000, 0x3FFFF) || c == 0x3005 || c == 0x3006;
}

std::u32string code_points(QStringView text) {
    std::u32string points;
    points.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A valid surrogate pair becomes one code point; an unpaired surrogate is kept as its own
        // value.
        if (i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(text[i], text[i + 1]));
            ++i;
        } else {
            points.push_back(text[i].unicode());
        }
    }
    return points;
}

QString from_code_points(std::u32string_view points) {
    return QString::fromUcs4(points.data(), qsizetype(points.size()));
}

bool is_all_kana(QStringView text) {
    const std::u32string points = code_points(text);
    // Empty text is not all kana.
    if (points.empty())
        return false;
    for (char32_t c : points) {
        if (!is_kana(c))
            return false;
    }
    return true;
}

bool has_kanji(QStringView text) {
    for (char32_t c : code_points(text)) {
        if (is_kanji(c))
            return true;
    }
    return false;
}

QString to_hiragana(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // ァ (U+30A1) to ヶ (U+30F6) sit 0x60 above their hiragana twins;
        // ヽヾ repeat marks too.
        const char16_t u = c.unicode();
        // For example, U+30AB becomes U+304B, and U+30FD/U+30FE become U+309D/U+309E. Half-width
        // katakana fall outside these ranges and are left as they are.
        if ((u >= 0x30A1 && u <= 0x30F6) || u == 0x30FD || u == 0x30FE)
            out += QChar(char16_t(u - 0x60));
        else
            out += c;
    }
    return out;
}
