#include "lyrics/mora_units.h"

#include "lyrics/kana.h"
#include "lyrics/text_rules.h"
#include "lyrics/unit_split.h"

#include <utility>

namespace {

// Spaces and marks that close (、。」！…) stay with the unit before them;
// marks that open (「『（) wait for the unit after.
bool opens(const QString& text) {
    for (QChar c : text) {
        if (c.category() == QChar::Punctuation_Open ||
            c.category() == QChar::Punctuation_InitialQuote)
            return true;
    }
    return false;
}

// Splits what is no Japanese word (Latin, digits, marks, spaces) the way
// the line splitter does, so that "I love you" is timed word by word.
void append_other(QList<WordUnit>& units, QString& pending, const QString& text) {
    const QList<WordUnit> pieces = split_into_units(text);
    for (const WordUnit& piece : pieces) {
        const QString& t = piece.text;
        bool letters = false;
        for (QChar c : t)
            letters = letters || c.isLetterOrNumber();
        if (letters) {
            WordUnit unit = piece;
            unit.text = std::exchange(pending, QString()) + unit.text;
            units.append(unit);
        } else if (units.isEmpty() || opens(t)) {
            pending += t;
        } else {
            units.last().text += t;
        }
    }
}

void append_unit(QList<WordUnit>& units, QString& pending, const QString& text, const QString& ruby,
                 bool continues) {
    WordUnit unit;
    unit.text = continues ? text : pending + text;
    if (!continues)
        pending.clear();
    unit.ruby = ruby;
    unit.continues_base = continues;
    units.append(unit);
}

} // namespace

bool is_japanese_text(const QString& text) {
    for (char32_t c : code_points(text)) {
        if (is_kana(c) || is_kanji(c))
            return true;
    }
    return false;
}

QList<WordUnit> units_from_words(const QList<AnalysedWord>& words, UnitSplit split,
                                 const MoraRules& rules, const KanjiReadings& kanji_readings) {
    QList<WordUnit> units;
    QString pending; // opening marks waiting for the unit after them
    if (split == UnitSplit::character) {
        QString line;
        for (const AnalysedWord& w : words)
            line += w.text;
        return split_into_units(line);
    }
    for (const AnalysedWord& word : words) {
        if (!is_japanese_text(word.text)) {
            append_other(units, pending, word.text);
            continue;
        }
        const QList<RubyPiece> pieces = assign_ruby(word.text, word.reading, kanji_readings);
        if (split == UnitSplit::word) {
            // The word whole; its reading shown over it where it has kanji.
            const QString ruby = has_kanji(word.text) ? to_hiragana(word.reading) : QString();
            append_unit(units, pending, word.text, ruby, false);
            continue;
        }
        for (const RubyPiece& piece : pieces) {
            if (piece.reading.isEmpty()) {
                // Kana are their own reading; a kanji without one (not in the
                // dictionary) is a unit of its own.
                for (const QString& mora : split_mora(piece.base, rules))
                    append_unit(units, pending, mora, QString(), false);
                continue;
            }
            const QStringList mora = split_mora(piece.reading, rules);
            for (qsizetype i = 0; i < mora.size(); ++i)
                append_unit(units, pending, i == 0 ? piece.base : QString(), mora[i], i > 0);
        }
    }
    if (!pending.isEmpty()) {
        if (units.isEmpty())
            units.append(WordUnit{pending, std::nullopt, std::nullopt, QString()});
        else
            units.last().text += pending;
    }
    return units;
}
