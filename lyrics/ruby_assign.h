#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Where a word's reading sits over its characters. A reading is split over
// the kanji one by one (mono-ruby: 夜(よ)明(あ)け) where the okurigana and
// each kanji's own readings allow exactly that; otherwise it stays on the
// kanji run as a whole (group ruby: 今日(きょう)), as a reader of the lyric
// would expect for a word read as a whole.

struct RubyPiece {
    QString base;
    // The reading in hiragana; empty where the base is read as written
    // (kana, Latin letters, marks).
    QString reading;
    bool operator==(const RubyPiece&) const = default;
};

// The readings a kanji has on its own, in hiragana, most usual first.
using KanjiReadings = std::function<QStringList(char32_t kanji)>;

// The word cut into pieces. The pieces' bases joined are the word. A word
// without kanji is one piece without reading; a reading that does not fit
// the word's kana at all is put on the whole word.
QList<RubyPiece> assign_ruby(const QString& word, const QString& reading,
                             const KanjiReadings& kanji_readings);
