/*
 * Cuts kana text into mora in one pass over its code points: each character either starts a new
 * piece or is glued onto the last one. A character is glued only when it and the one before are
 * both kana-like and joins_before allows it under the given MoraRules. Voicing marks always join;
 * the other joining sounds follow their rule. For example, "きゃっ" with the default rules gives "きゃ"
 * and "っ".
 */
#include "lyrics/mora_split.h"

#include "lyrics/kana.h"

#include <algorithm>
#include <iterator>

namespace {

template <std::size_t N> bool one_of(char32_t c, const char32_t (&set)[N]) {
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

// ゕゖヵヶ are left out: they are read as a mora of their own (一ヶ月).
bool is_small_kana(char32_t c) {
    static constexpr char32_t SMALL[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3083,
                                         0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5,
                                         0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30EE};
    return one_of(c, SMALL) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF67 && c <= 0xFF6E);
}

bool is_sokuon(char32_t c) {
    return c == 0x3063 || c == 0x30C3 || c == 0xFF6F;
}

bool is_moraic_n(char32_t c) {
    return c == 0x3093 || c == 0x30F3 || c == 0xFF9D;
}

bool is_long_vowel(char32_t c) {
    return c == 0x30FC || c == 0xFF70 || c == 0x301C || c == 0xFF5E;
}

// The voicing marks written apart (half-width ﾞﾟ, ゛゜) always belong to the
// kana they follow: they are no sound of their own.
bool is_voicing_mark(char32_t c) {
    return c == 0xFF9E || c == 0xFF9F || c == 0x309B || c == 0x309C;
}

bool joins_before(char32_t c, const MoraRules& rules) {
    if (is_voicing_mark(c))
        return true;
    if (is_small_kana(c))
        return rules.join_small_kana;
    if (is_long_vowel(c))
        return rules.join_long_vowel;
    if (is_sokuon(c))
        return !rules.split_sokuon;
    if (is_moraic_n(c))
        return !rules.split_moraic_n;
    return false;
}

} // namespace

QStringList split_mora(QStringView kana, const MoraRules& rules) {
    QStringList mora;
    bool last_is_kana = false;
    for (char32_t c : code_points(kana)) {
        // Built from the whole code point, so a character outside the BMP stays one piece as a
        // surrogate pair.
        const QString piece = QString::fromUcs4(&c, 1);
        // ー and ～ count as kana-like whatever is_kana says. That lets them join the mora before,
        // and lets a kana after them see kana before it.
        const bool kana_like = is_kana(c) || is_long_vowel(c);
        // last_is_kana is false at the start and after any non-kana, so mora.last() always exists
        // here. A joining sound after a kanji or a Latin letter becomes its own piece.
        if (kana_like && last_is_kana && joins_before(c, rules))
            mora.last() += piece;
        else
            mora.append(piece);
        last_is_kana = kana_like;
    }
    return mora;
}
