#pragma once

#include <QString>
#include <QStringView>

// Character classes of Japanese text and the one kana conversion the
// readings need. Readings are kept in hiragana: the analyser's dictionaries
// write them in katakana, users type them in either.

bool is_hiragana(char32_t c);
bool is_katakana(char32_t c);
bool is_kana(char32_t c);
// Kanji, including 々 (which repeats the kanji before it and is read with it)
// and 〆.
bool is_kanji(char32_t c);

// True when the text is not empty and every character is kana (ー included).
bool is_all_kana(QStringView text);
// True when the text holds a kanji anywhere.
bool has_kanji(QStringView text);

// Katakana turned into hiragana; ー, ヴ-less letters without a hiragana twin
// (ヷ…ヺ) and every other character stay as they are.
QString to_hiragana(QStringView text);

// The code points of the text, so that a character outside the basic plane
// (a rare kanji) is one character and never split.
std::u32string code_points(QStringView text);
QString from_code_points(std::u32string_view points);
