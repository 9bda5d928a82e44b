#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <expected>

// The five header fields of an LRC file, in the order they are written.
struct LrcHeader {
    QString ti;
    QString ar;
    QString al;
    QString by;
    QString offset;
    bool operator==(const LrcHeader&) const = default;
};

struct LyricsDocument {
    LrcHeader header;
    QStringList lines; // lyric lines in file order, untrimmed
    bool operator==(const LyricsDocument&) const = default;
};

// Bytes to text: UTF-8 with every byte that is not part of a well-formed
// sequence dropped; a leading byte-order mark stays as U+FEFF.
QString decode_utf8_dropping_invalid(QByteArrayView bytes);

// Header lines and lyric lines from the bytes of a lyric or LRC file.
LyricsDocument parse_lrc_bytes(QByteArrayView bytes);

// Reads a file and parses it; the error is a short reason fit for the user.
std::expected<LyricsDocument, QString> parse_lrc_or_txt(const QString& path);

// The bytes of an LRC file: headers of non-empty fields, then every line,
// each followed by LF or CR LF. UTF-8 without a byte-order mark.
QByteArray lrc_bytes(const LrcHeader& header, const QStringList& lines, bool crlf);

// song.mp3 -> song.lrc, track -> track.lrc, .hidden -> .hidden.lrc,
// take. -> take..lrc; the folder part is kept.
QString lrc_path_for(const QString& audio_path);

// Replaces the file at path with the bytes as a whole or not at all; the
// error is a short reason fit for the user.
std::expected<void, QString> write_file_atomically(const QString& path, const QByteArray& bytes);
