#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Files handed to the program on its command line or dropped on its window,
// sorted into the one track and the one lyric file to open. Whatever cannot
// be opened is said in `problems`, one Japanese sentence a file.
struct HandedFiles {
    std::optional<QString> audio;
    std::optional<QString> lyrics;
    QStringList problems;
};

// The kinds the open dialogs offer: audio by its suffix or its content, a
// lyric text by .lrc or .txt. Only the first of each kind opens; the order
// of the paths does not matter otherwise.
HandedFiles sort_handed_files(const QStringList& paths);
