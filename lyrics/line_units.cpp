/*
 * Turns a line into timing units. Japanese text goes through the analyser's words, corrected by
 * lyric readings and then by the user's. Any other text, and all text when there is no analyser,
 * uses the plain split.
 */
#include "lyrics/line_units.h"

#include "lyrics/unit_split.h"

UserReadings lyric_readings() {
    UserReadings readings;
    // Counting people: the dictionaries read the counter 人 as にん after
    // any number, songs say ひとり and ふたり.
    readings.set(QStringLiteral("一人"), QStringLiteral("ひとり"));
    readings.set(QStringLiteral("二人"), QStringLiteral("ふたり"));
    return readings;
}

LineUnits::LineUnits(std::unique_ptr<ReadingAnalyser> analyser, UserReadings user)
    : analyser(std::move(analyser)), lyric(lyric_readings()), user(std::move(user)) {}

QList<AnalysedWord> LineUnits::words(const QString& text,
                                     ReadingAnalyser::Alternatives alternatives) {
    // Without an analyser the whole text comes back as a single word with an empty reading.
    if (!analyser)
        return {AnalysedWord{text, QString(), {}}};
    // User readings are applied to the output of the lyric corrections, so the user has the last
    // word.
    return user.apply(lyric.apply(analyser->analyse(text, alternatives)));
}

QList<WordUnit> LineUnits::units(const QString& text, UnitSplit split, const MoraRules& rules) {
    if (!analyser || split == UnitSplit::character || !is_japanese_text(text))
        return split_into_units(text);
    return units_from_words(words(text, ReadingAnalyser::Alternatives::none), split, rules,
                            [this](char32_t kanji) { return analyser->kanji_readings(kanji); });
}
