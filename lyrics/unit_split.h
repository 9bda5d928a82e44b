#pragma once

#include "lyrics/word_line.h"

#include <QList>
#include <QString>

// A line's text cut into the units the user times, until readings of the
// Japanese text give syllables. Every function keeps every character: the
// units' texts joined are the text given.

// Spaced text by word, a word taking the spaces after it; Japanese (and
// Chinese) text by character, the small kana, ー and ～ joined to the
// character before. Opening brackets and quotes go with the unit after
// them, closing punctuation (、。！？」』） …) with the unit before. Spaces
// at the very start go with the first unit. No times are set.
QList<WordUnit> split_into_units(const QString& text);

// The user's correction: a single '|' between two characters cuts a unit
// there, '||' is a literal '|'. A cut that would leave an empty unit is no
// cut, and a unit of spaces alone joins the unit before it (the first unit
// the one after), as no file can hold it apart. In a run of an odd number of
// bars, the literal ones stay with the unit before the cut.
QList<WordUnit> units_from_marked_text(const QString& marked);

// The units' texts with a '|' between every two and each literal '|'
// doubled. Read back by units_from_marked_text it gives the same texts,
// except where a unit begins with a literal '|': that bar comes back at the
// end of the unit before.
QString marked_text_from_units(const QList<WordUnit>& units);
