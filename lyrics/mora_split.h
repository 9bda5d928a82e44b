#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Kana cut into the beats a singer gives them. Peers disagree on some
// sounds, so each disputed rule is the user's to set.
struct MoraRules {
    // ゃゅょぁぃぅぇぉゎ (and katakana, half-width) sung with the kana before.
    bool join_small_kana = true;
    // ー and ～ stretch the mora before instead of taking a beat of their own.
    bool join_long_vowel = true;
    // ん is a beat of its own; off joins it to the mora before.
    bool split_moraic_n = true;
    // っ is a beat of its own (促音を分ける); off joins it to the mora before.
    bool split_sokuon = true;
    bool operator==(const MoraRules&) const = default;
};

// The text cut into mora. Characters that are no kana (a Latin letter, a
// kanji, a mark) are a piece each, and a joining sound at the very start,
// with nothing to join, is a piece of its own. The pieces joined are the
// text given.
QStringList split_mora(QStringView kana, const MoraRules& rules = {});
