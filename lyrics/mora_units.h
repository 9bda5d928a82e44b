#pragma once

#include "lyrics/mora_split.h"
#include "lyrics/reading_analyser.h"
#include "lyrics/ruby_assign.h"
#include "lyrics/word_line.h"

#include <QList>

// The units a Japanese line is timed in, made from its analysed words:
// what Enter stamps one after another and what the ruby shows above.

enum class UnitSplit {
    // One unit per mora of the reading: a kanji sung over three beats is
    // three units under one base (the default for Japanese lines).
    mora,
    // One unit per character, as a line without readings is split.
    character,
    // One unit per word, its reading shown whole.
    word,
};

// Every character of the words is kept: the units' texts joined are the
// words' texts joined. Latin words are one unit each, with the spaces after
// them; opening marks go with the unit after, closing marks and spaces with
// the unit before. No times are set.
QList<WordUnit> units_from_words(const QList<AnalysedWord>& words, UnitSplit split,
                                 const MoraRules& rules, const KanjiReadings& kanji_readings);

// True when the text holds kana or kanji, so that readings and mora apply.
bool is_japanese_text(const QString& text);
