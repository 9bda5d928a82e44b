/*
 * Holds the command table and the help lines and turns them into action texts, key names and help
 * output. command_table() builds its static array on first call. command_entry() finds an entry by
 * name with a linear search and aborts on a miss, and command_text() fills a %1 with key_name() of
 * the entry's keys. key_name() formats a sequence in the platform's text and, for a single key,
 * replaces the key's own name at its end with the KEY_CAPS name. key_help_rows() walks HELP_LINES,
 * looks up each named command and joins its key names with slashes, and key_table_markdown() lays
 * these rows out as a Markdown table.
 */
#include "app/commands.h"

#include <QGuiApplication>

#include <algorithm>
#include <array>

namespace {

// One help-box row: the commands whose keys it lists and what it says they do.
struct HelpLine {
    std::array<const char*, 2> commands; // the second is null for a single key
    const char* does;
};

// Every name here must be in command_table(), since key_help_rows() looks each one up and
// command_entry() aborts on an unknown name.
const HelpLine HELP_LINES[] = {
    {{"stamp_time", nullptr}, "タイムスタンプ付与"},
    {{"stamp_blank", nullptr}, "間奏スタンプ"},
    {{"move_up", "move_down"}, "選択行移動"},
    {{"skip_back", "skip_forward"}, "5秒巻戻/早送り"},
    {{"play_pause", nullptr}, "再生/停止"},
    {{"insert_line", nullptr}, "新規行挿入"},
    {{"delete_line", nullptr}, "選択行削除"},
    {{"undo", nullptr}, "元に戻す"},
    {{"redo", nullptr}, "やり直す"},
    {{"nudge_earlier", "nudge_later"}, "選択行のタイムを10ms早く/遅く"},
    {{"nudge_earlier_more", "nudge_later_more"}, "選択行のタイムを100ms早く/遅く"},
    {{"replay_line", nullptr}, "選択行を再生"},
    {{"word_mode", nullptr}, "単語タイミングの切り替え"},
    {{"split_unit", "merge_unit"}, "単語タイミング中: 単語を分割/次の単語と結合"},
};

// A single key's name as printed on keyboards, used in place of Qt's name.
struct KeyCap {
    Qt::Key key;
    const char* name;
};

const KeyCap KEY_CAPS[] = {
    {Qt::Key_Return, "Enter"}, {Qt::Key_Up, "\u2191"},    {Qt::Key_Down, "\u2193"},
    {Qt::Key_Left, "\u2190"},  {Qt::Key_Right, "\u2192"},
};

} // namespace

std::span<const CommandEntry> command_table() {
    // Built on first use, which must come after the application object: the
    // platform decides what the standard Undo keys are.
    Q_ASSERT(QGuiApplication::instance());
    static const CommandEntry entries[] = {
        {"open_audio", "音楽ファイルを開く", {}},
        {"open_lyrics", "歌詞ファイルを開く", {}},
        {"import_clipboard", "クリップボード取込", {}},
        {"stamp_time", "タイムスタンプ (%1)", QKeySequence(Qt::Key_Return)},
        {"stamp_blank", "間奏タイムスタンプ (%1)", QKeySequence(Qt::SHIFT | Qt::Key_Return)},
        {"clear_all_lines", "歌詞を全て削除", {}},
        {"save_lrc", "lrc書き出し", {}},
        {"export_as", "書き出し形式...", {}},
        {"open_settings", "設定", {}},
        {"show_help", "ヘルプ", {}},
        {"move_up", "選択行を上へ", QKeySequence(Qt::Key_Up)},
        {"move_down", "選択行を下へ", QKeySequence(Qt::Key_Down)},
        {"play_pause", "再生/一時停止(%1)", QKeySequence(Qt::Key_Space)},
        {"skip_back", "5秒巻戻", QKeySequence(Qt::Key_Left)},
        {"skip_forward", "5秒早送り", QKeySequence(Qt::Key_Right)},
        {"rate_down", "-0.25x", {}},
        {"rate_reset", "1.0x", {}},
        {"rate_up", "+0.25x", {}},
        {"apply_edit", "反映", {}},
        // Ctrl, not a "command" modifier: Qt maps Ctrl to the Command key on
        // macOS, so this is the same chord on every platform.
        {"insert_line", "選択行の前に新規行挿入", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"delete_line", "選択行を削除", QKeySequence(Qt::Key_Backspace)},
        {"undo", "元に戻す", QKeySequence(QKeySequence::Undo)},
        {"redo", "やり直す", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
         QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {"nudge_earlier", "10ms 早く", QKeySequence(Qt::ALT | Qt::Key_Left)},
        {"nudge_later", "10ms 遅く", QKeySequence(Qt::ALT | Qt::Key_Right)},
        // Some window managers take Alt+Shift+arrows for moving the window to
        // another desktop; Alt+, and Alt+. (the keys under < and >) reach us.
        {"nudge_earlier_more", "100ms 早く", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Left),
         QKeySequence(Qt::ALT | Qt::Key_Comma)},
        {"nudge_later_more", "100ms 遅く", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Right),
         QKeySequence(Qt::ALT | Qt::Key_Period)},
        {"replay_line", "この行を再生", QKeySequence(Qt::Key_P)},
        {"shift_from_here", "ここから後ろのタイムをずらす...", {}},
        {"word_mode", "単語タイミング (%1)", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {"split_unit", "単語を分割 (%1)", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"merge_unit", "次の単語と結合 (%1)", QKeySequence(Qt::CTRL | Qt::Key_J)},
        {"lrclib_search", "lrclibで検索", {}},
        {"lrclib_publish", "lrclibに公開", {}},
    };
    return entries;
}

const CommandEntry& command_entry(QStringView name) {
    const auto entries = command_table();
    const auto found = std::ranges::find_if(entries, [name](const CommandEntry& entry) {
        // Compares the view with the Latin-1 name directly, so no QString is built per entry.
        return name == QLatin1StringView(entry.name);
    });
    if (found == entries.end())
        qFatal("no command named %s", qPrintable(name.toString()));
    return *found;
}

QString command_text(const CommandEntry& entry) {
    const QString text = QString::fromUtf8(entry.text);
    // A text without %1 is returned as it is; for stamp_time, whose key is Return, the %1 becomes
    // Enter.
    return text.contains(u"%1") ? text.arg(key_name(entry.keys)) : text;
}

QString key_name(const QKeySequence& keys) {
#ifdef Q_OS_MACOS
    // The symbols printed on a Mac's keys.
    constexpr auto format = QKeySequence::NativeText;
#else
    // Keycaps carry English names, and Qt's own translations misspell some
    // of them (Japanese gives "Backspae"): the names are ours.
    constexpr auto format = QKeySequence::PortableText;
#endif
    QString text = keys.toString(format);
    // A sequence of several key combinations keeps Qt's text unchanged.
    if (keys.count() != 1)
        return text;
    const Qt::Key key = keys[0].key();
    for (const KeyCap& cap : KEY_CAPS) {
        if (cap.key != key)
            continue;
        // The key's name without modifiers: with PortableText, Alt+Left ends with Left, and that
        // end is replaced to give Alt+←.
        const QString bare = QKeySequence(key).toString(format);
        if (text.endsWith(bare))
            text = text.chopped(bare.size()) + QString::fromUtf8(cap.name);
    }
    return text;
}

QList<HelpRow> key_help_rows() {
    QList<HelpRow> rows;
    for (const HelpLine& line : HELP_LINES) {
        QStringList keys;
        for (const char* command : line.commands) {
            if (!command)
                continue;
            const CommandEntry& entry = command_entry(QString::fromLatin1(command));
            keys << key_name(entry.keys);
            // A second chord is listed after the first, so the redo row shows Ctrl+Shift+Z/Ctrl+Y.
            if (!entry.also_keys.isEmpty())
                keys << key_name(entry.also_keys);
        }
        // A pair such as move_up and move_down gives ↑/↓.
        rows.append({keys.join(u'/'), QString::fromUtf8(line.does)});
    }
    return rows;
}

QString key_table_markdown() {
    QString table = QStringLiteral("| Key | 操作 |\n|---|---|\n");
    for (const HelpRow& row : key_help_rows())
        table += QStringLiteral("| %1 | %2 |\n").arg(row.keys, row.does);
    return table;
}
