/*
 * Cuts a line's text into the units the user times, and turns units into '|'-marked text and back.
 * split_into_units walks the text one grapheme at a time and classes each cluster by its first
 * code point with the small set tests below. Two pieces of state carry across clusters: a pending
 * prefix of text waiting for the next unit, and an Open state telling whether a spaced word or a
 * CJK run is still growing. marked_text_from_units and units_from_marked_text form a pair: the
 * writer doubles literal bars and puts one bar between units, and the reader halves bar runs and
 * cuts on an odd one.
 */
#include "lyrics/unit_split.h"

#include "lyrics/text_rules.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <iterator>

namespace {

// Both bounds are inclusive.
bool in(char32_t c, char32_t first, char32_t last) {
    return c >= first && c <= last;
}

// A linear search over a fixed table. This is enough for the short tables here.
template <std::size_t N> bool one_of(char32_t c, const char32_t (&set)[N]) {
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

// Written without spaces between words, so timed character by character.
bool is_cjk(char32_t c) {
    return in(c, 0x3005, 0x3007) || in(c, 0x3040, 0x30FF) || in(c, 0x31F0, 0x31FF) ||
           in(c, 0x3400, 0x4DBF) || in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) ||
           in(c, 0xFF66, 0xFF9F) || in(c, 0x20000, 0x3FFFF);
}

// Sounds that belong to the mora before them: the small kana, the long
// vowel marks and the wave dash that stretches a note. ゕ, ゖ, ヵ and ヶ are
// left out: they are read as a mora of their own (一ヶ月).
bool joins_previous(char32_t c) {
    static constexpr char32_t SMALL[] = {
        0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E,
        0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE,
        0x30FC, 0x301C, 0xFF5E, 0x309B, 0x309C, 0xFF70, 0xFF9E, 0xFF9F,
    };
    return in(c, 0x31F0, 0x31FF) || in(c, 0xFF67, 0xFF6F) || one_of(c, SMALL);
}

// Japanese opening marks break even a spaced word ("Sky「夜」"); the ASCII
// ones open a unit only where no word is running ("f(x)" stays whole).
bool is_cjk_opening(char32_t c) {
    static constexpr char32_t SET[] = {0x300C, 0x300E, 0xFF08, 0xFF3B, 0xFF5B, 0x3008,
                                       0x300A, 0x3010, 0x3014, 0x3016, 0x3018, 0x301A,
                                       0x201C, 0x2018, 0xFF62, 0x301D};
    return one_of(c, SET);
}

bool is_opening(char32_t c) {
    return is_cjk_opening(c) || c == u'(' || c == u'[' || c == u'{';
}

bool is_closing(char32_t c) {
    static constexpr char32_t SET[] = {
        0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01, 0xFF1F, 0x300D, 0x300F, 0xFF09, 0xFF3D,
        0xFF5D, 0x3009, 0x300B, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x201D, 0x2019,
        0x30FB, 0x2026, 0x2025, 0xFF1A, 0xFF1B, 0xFF63, 0xFF64, 0xFF61, 0x301F, 0x301E,
        u')',   u']',   u'}',   u',',   u'.',   u'!',   u'?',   u':',   u';'};
    return one_of(c, SET);
}

// The caller never passes an empty cluster, because the loop only slices when to > from. A high
// surrogate with no low one after it is returned as its own value.
char32_t first_code_point(QStringView cluster) {
    if (cluster.size() > 1 && cluster[0].isHighSurrogate() && cluster[1].isLowSurrogate())
        return QChar::surrogateToUcs4(cluster[0], cluster[1]);
    return cluster[0].unicode();
}

// Each text becomes a unit with no start, no end, and empty after_end and ruby.
QList<WordUnit> units_of(const QStringList& texts) {
    QList<WordUnit> units;
    units.reserve(texts.size());
    for (const QString& text : texts)
        units.append(WordUnit{text, std::nullopt, std::nullopt, QString()});
    return units;
}

} // namespace

QList<WordUnit> split_into_units(const QString& text) {
    // none means the next letter starts a unit: at the start, after whitespace, or after an
    // opening mark. word means a spaced word is running. cjk means a CJK character came last, so
    // small kana may join it.
    enum class Open { none, word, cjk };
    QStringList units;
    QString prefix;
    Open open = Open::none;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary gives -1 at the end of the text, which ends the loop through to > from.
    for (qsizetype from = 0, to = graphemes.toNextBoundary(); to > from;
         from = to, to = graphemes.toNextBoundary()) {
        const QStringView g = QStringView(text).sliced(from, to - from);
        const char32_t c = first_code_point(g);
        // A pending prefix must open the next unit. So while one is waiting, nothing may be added
        // to the last unit.
        const bool follows_unit = !units.isEmpty() && prefix.isEmpty();
        // Whitespace and closers go with the unit before. At the start of the line they wait in
        // the prefix and go with the first unit. Only whitespace ends a running word: "a.b" stays
        // one unit, because the word is still open after the '.'.
        if (is_lyric_whitespace(c) || is_closing(c)) {
            if (follows_unit)
                units.last() += g;
            else
                prefix += g;
            if (is_lyric_whitespace(c))
                open = Open::none;
        } else if (joins_previous(c) && open == Open::cjk && follows_unit) {
            units.last() += g;
        } else if (is_opening(c) && (open != Open::word || is_cjk_opening(c))) {
            prefix += g;
            open = Open::none;
        } else if (!is_cjk(c) && !joins_previous(c) && open == Open::word && follows_unit) {
            units.last() += g;
        } else {
            units.append(std::exchange(prefix, QString()));
            units.last() += g;
            // Small kana that start a unit (after Latin or at the start) still set cjk, so a
            // following small kana joins them.
            open = is_cjk(c) || joins_previous(c) ? Open::cjk : Open::word;
        }
    }
    // A prefix left at the end joins the last unit. This happens with trailing opening marks, or
    // with leading spaces and closers in a line of nothing else. Empty text gives no unit at all.
    if (!prefix.isEmpty()) {
        if (units.isEmpty())
            units.append(prefix);
        else
            units.last() += prefix;
    }
    return units_of(units);
}

QList<WordUnit> units_from_marked_text(const QString& marked) {
    QStringList pieces{QString()};
    for (qsizetype i = 0; i < marked.size();) {
        if (marked[i] != u'|') {
            pieces.last() += marked[i++];
            continue;
        }
        // "a|||b": the run of three gives one literal bar and a cut, so the pieces are "a|" and
        // "b". "a||b" stays one piece, "a|b".
        qsizetype bars = 0;
        while (i < marked.size() && marked[i] == u'|') {
            ++bars;
            ++i;
        }
        pieces.last() += QString(bars / 2, u'|');
        if (bars % 2 != 0)
            pieces.append(QString());
    }
    QStringList texts;
    QString pending; // spaces with no unit before them yet
    for (QString& piece : pieces) {
        // A bar at either end, or a cut right after another, leaves an empty piece. Skipping it
        // keeps every unit non-empty.
        if (piece.isEmpty())
            continue;
        if (is_blank(piece) && !texts.isEmpty())
            texts.last() += piece;
        else if (is_blank(piece))
            pending += piece;
        else
            texts.append(std::exchange(pending, QString()) + piece);
    }
    // Text that is nothing but spaces becomes a single unit.
    if (!pending.isEmpty())
        texts.append(pending);
    return units_of(texts);
}

// Units "a|" and "b" give "a|||b", which reads back as the same two units.
QString marked_text_from_units(const QList<WordUnit>& units) {
    QString marked;
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (i > 0)
            marked += u'|';
        QString text = units[i].text;
        marked += text.replace(u'|', QStringLiteral("||"));
    }
    return marked;
}
