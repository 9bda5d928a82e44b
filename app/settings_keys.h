#pragma once

#include <QDir>
#include <QSettings>
#include <QString>

// Every preference the program keeps, each with the value it reads as when
// the store has none. A key is named here and nowhere else.
namespace settings_keys {

inline constexpr const char* ORGANISATION = "Velmorin";
inline constexpr const char* APPLICATION = "Kantrel";

struct IntKey {
    const char* name;
    int fallback;
};

struct TextKey {
    const char* name;
    const char* fallback;
};

// A folder remembered between runs; the user's home until one was chosen.
struct FolderKey {
    const char* name;
};

inline constexpr IntKey VOLUME{"volume", 100};
inline constexpr IntKey LYRICS_FONT_SIZE{"lyrics_font_size", 12};
// The user's reaction time in wall milliseconds, taken off every stamp.
inline constexpr IntKey TAP_COMPENSATION{"tap_compensation_ms", 0};

inline constexpr const char* NEWLINE_LF = "lf";
inline constexpr const char* NEWLINE_CRLF = "crlf";
inline constexpr TextKey NEWLINE{"newline", NEWLINE_LF};

// The word tags a saved LRC file is written with: empty keeps each file's
// own (compact `<>` tags for a document that had none); the others convert.
struct WordTagChoice {
    const char* value;
    const char* label;
};
inline constexpr WordTagChoice WORD_TAG_CHOICES[] = {
    {"", "読み込んだ形式のまま"},
    {"a2", "A2 (空白と終了タグ)"},
    {"compact", "すべての単語に <> タグ"},
    {"line_tag_first", "先頭の単語は行タグ"},
    {"square_inline", "[mm:ss:xx] インライン"},
    {"line_tags_only", "行タグのみ"},
};
inline constexpr TextKey WORD_TAG_FORMAT{"word_tag_format", ""};
// In word mode, Enter held down is the unit sung: pressed stamps its start,
// released its end. Off: each press starts the next unit.
inline constexpr IntKey HOLD_TO_SING{"hold_to_sing", 0};
// How a Japanese line is cut into the units word mode times: "mora" (by its
// readings, each kanji under its ruby), "character" or "word". Latin words
// are one unit each in every case.
struct UnitSplitChoice {
    const char* value;
    const char* label;
};
inline constexpr UnitSplitChoice UNIT_SPLIT_CHOICES[] = {
    {"mora", "モーラごと (読み仮名で)"},
    {"character", "文字ごと"},
    {"word", "単語ごと"},
};
inline constexpr TextKey UNIT_SPLIT{"unit_split", "mora"};
// The mora rules (1 on, 0 off): っ and ん a beat of their own, small kana
// and ー with the mora before.
inline constexpr IntKey MORA_SPLIT_SOKUON{"mora_split_sokuon", 1};
inline constexpr IntKey MORA_SPLIT_N{"mora_split_n", 1};
inline constexpr IntKey MORA_JOIN_SMALL_KANA{"mora_join_small_kana", 1};
inline constexpr IntKey MORA_JOIN_LONG_VOWEL{"mora_join_long_vowel", 1};
// A stamp moves to the nearest onset of the sound within this many
// milliseconds either side (after the reaction time is taken off). Off
// unless the user turns it on: the bench figures decide the default.
inline constexpr IntKey SNAP_STAMPS_TO_ONSETS{"snap_stamps_to_onsets", 0};
inline constexpr IntKey ONSET_SNAP_MS{"onset_snap_ms", 60};
// How an ASS export sweeps each timed unit: "k", "kf" or "ko".
inline constexpr TextKey ASS_KARAOKE{"ass_karaoke_tag", "kf"};

// A newly opened track is drawn in these, whatever is stored: the stored
// colours apply from the next acceptance of the settings dialog.
inline constexpr TextKey WAVE_COLOR{"wave_color", "lime"};
inline constexpr TextKey WAVE_BG_COLOR{"wave_bg_color", "black"};

// The window as the user left it: saveGeometry() and the pane splitter's
// saveState(), and the window's normal rectangle, by which a stored geometry
// is checked against the screens there are now.
inline constexpr const char* WINDOW_GEOMETRY = "window_geometry";
inline constexpr const char* WINDOW_RECT = "window_rect";
inline constexpr const char* PANES_STATE = "panes_state";

// The lyrics database: where it is, how long a request may stay silent, and
// whether published synced lyrics keep their word tags (1) or are plain line
// LRC (0), which every player reads.
inline constexpr TextKey LRCLIB_SERVER{"lrclib_server", "https://lrclib.net"};
inline constexpr IntKey LRCLIB_TIMEOUT_MS{"lrclib_timeout_ms", 10000};
inline constexpr IntKey LRCLIB_WORD_TAGS{"lrclib_word_tags", 0};

inline constexpr FolderKey LAST_AUDIO_DIR{"last_audio_dir"};
inline constexpr FolderKey LAST_LYRICS_DIR{"last_lyrics_dir"};

} // namespace settings_keys

// A stored whole number (volume, font size). The program writes only whole
// numbers there, but the store can be edited by hand: anything that does not
// read as one falls back to the default.
inline int stored_int(const QSettings& settings, settings_keys::IntKey key) {
    bool ok = false;
    const int value = settings.value(key.name, key.fallback).toString().trimmed().toInt(&ok);
    return ok ? value : key.fallback;
}

inline QString stored_text(const QSettings& settings, settings_keys::TextKey key) {
    return settings.value(key.name, QString::fromUtf8(key.fallback)).toString();
}

inline QString stored_folder(const QSettings& settings, settings_keys::FolderKey key) {
    return settings.value(key.name, QDir::homePath()).toString();
}
