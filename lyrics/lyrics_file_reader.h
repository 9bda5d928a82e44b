#pragma once

#include "lyrics/file_error.h"
#include "lyrics/lrc_text.h"

#include <QString>

#include <optional>

// Reading a lyric file from disk, kept free of <expected> like lrc_text.h so
// that the fuzz target can reach the same code as the window.

// Larger files are refused before they are read: decoded and laid out they
// would take many times this in memory, and no lyric text comes near it.
inline constexpr qint64 MAX_LYRICS_FILE_BYTES = 64 * 1024 * 1024;

// The document, or why there is none.
struct LyricsFileRead {
    std::optional<LyricsDocument> document;
    FileError error;
};

// Only a regular file of at most max_bytes is read. A FIFO, a device or a
// socket is refused from its metadata before anything opens it, so reading
// never waits on a writer nor sets off a device.
LyricsFileRead read_lyrics_file(const QString& path, qint64 max_bytes = MAX_LYRICS_FILE_BYTES);
