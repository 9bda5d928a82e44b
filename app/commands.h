#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <span>

// The window's commands as the user meets them: what each is called, the
// key that runs it and the help line that names the key. Buttons, shortcuts,
// the help box and the README's key table are all made from these lists, so
// a key is written down once.

struct CommandEntry {
    // The QAction's object name; tests and the window find the action by it.
    const char* name;
    // The action's text, shown on its button; a "%1" there is replaced by
    // the key's name, so the button names the key the way the help box does.
    const char* text;
    QKeySequence keys;
    // A second chord for the same command, where platforms disagree on the
    // usual one (redo is Ctrl+Shift+Z on some, Ctrl+Y on others).
    QKeySequence also_keys = {};
};

std::span<const CommandEntry> command_table();
// The command of that name; aborts on an unknown name, which is a typing
// error in the program, not a condition the user can cause.
const CommandEntry& command_entry(QStringView name);

// The text for the command's action and button.
QString command_text(const CommandEntry& entry);

// The platform's name for the keys (Ctrl+I here, ⌘I on macOS), except that
// Return is called Enter and the arrow keys are drawn as arrows, as printed
// on most keyboards.
QString key_name(const QKeySequence& keys);

struct HelpRow {
    QString keys; // "↑/↓" for a pair of commands
    QString does;
};

// The key lines of the help box, in the order shown.
QList<HelpRow> key_help_rows();

// The key table as Markdown, as README.md carries it.
QString key_table_markdown();
