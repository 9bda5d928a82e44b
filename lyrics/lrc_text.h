#pragma once

#include "lyrics/text_decoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The byte-level lyric file format, kept apart from the file system so that
// it builds without <expected> (the fuzzing toolchain lacks it).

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
    // Bytes that were not UTF-8 and were left out (a file in another
    // encoding): the user must hear that the text is not all there.
    qsizetype dropped_bytes = 0;
    // The encoding the file was read as when it was not UTF-8 ("Shift_JIS"),
    // empty otherwise: saving turns the file into UTF-8.
    QString encoding;
    bool operator==(const LyricsDocument&) const = default;
};

// Bytes to text: UTF-8 with every byte that is not part of a well-formed
// sequence dropped (never replaced); a leading byte-order mark stays as
// U+FEFF and NUL bytes stay as U+0000. Never fails, linear in the size.
// `dropped`, when given, receives the number of bytes left out.
QString decode_utf8_dropping_invalid(QByteArrayView bytes, qsizetype* dropped = nullptr);

// Header lines and lyric lines from the bytes of a lyric or LRC file, read by
// decode_lyric_bytes (lyrics/text_decoding.h). A
// header value is everything after the lower-case prefix except the line's
// last code point, whatever it is; the last header line of a field wins.
LyricsDocument parse_lrc_bytes(QByteArrayView bytes);
// The same from text already decoded.
LyricsDocument parse_lrc_text(DecodedText decoded);

// The bytes of an LRC file: headers of non-empty fields, then every line,
// each followed by LF or CR LF. UTF-8 without a byte-order mark.
QByteArray lrc_bytes(const LrcHeader& header, const QStringList& lines, bool crlf);

// song.mp3 -> song.lrc, track -> track.lrc, .hidden -> .hidden.lrc,
// take. -> take..lrc; the folder part is kept.
QString lrc_path_for(const QString& audio_path);
