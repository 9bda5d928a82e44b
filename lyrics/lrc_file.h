#pragma once

#include "lyrics/lrc_text.h"

#include <QByteArray>
#include <QString>

#include <expected>

// Reads a file and parses it; the error is a short reason fit for the user.
std::expected<LyricsDocument, QString> parse_lrc_or_txt(const QString& path);

// Replaces the file at path with the bytes as a whole or not at all: the new
// content goes to a temporary file beside it that is renamed over the old one
// only once complete. The error is a short reason fit for the user.
std::expected<void, QString> write_file_atomically(const QString& path, const QByteArray& bytes);
