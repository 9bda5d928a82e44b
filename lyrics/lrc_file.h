#pragma once

#include "lyrics/file_error.h"
#include "lyrics/lrc_text.h"

#include <QByteArray>
#include <QString>

#include <expected>

// Reads a lyric file and parses it; a TTML, ASS, SRT or WebVTT file (by its
// extension) is read back into timed lines. Only a regular file of at most
// MAX_LYRICS_FILE_BYTES (lyrics_file_reader.h) is read.
std::expected<LyricsDocument, FileError> parse_lrc_or_txt(const QString& path);

// Replaces the file at path with the bytes as a whole or not at all: the new
// content goes to a temporary file beside it, is forced to disk, and only then
// is renamed over the old one. On failure the old file is as it was and no
// temporary file is left. A symbolic link at path is followed: its file is
// replaced and the link stays.
std::expected<void, FileError> write_file_atomically(const QString& path, const QByteArray& bytes);
