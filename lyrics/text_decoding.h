#pragma once

#include <QByteArrayView>
#include <QString>

// The text of a lyric file, whatever encoding the program that saved it used.
struct DecodedText {
    QString text;
    // What the bytes were read as when that was not UTF-8 ("Shift_JIS",
    // "UTF-16LE"): the user should know their file was converted. Empty when
    // the bytes were read as UTF-8.
    QString encoding;
    // Bytes that fitted no character and were left out; the user must hear
    // that the text is not all there.
    qsizetype dropped_bytes = 0;
    bool operator==(const DecodedText&) const = default;
};

// Bytes to text. Valid UTF-8, with or without a byte-order mark, and UTF-8
// with a few damaged bytes are read by decode_utf8_dropping_invalid, so such
// a file reads exactly as it always has. A UTF-16 or UTF-32 byte-order mark
// decides the encoding (the mark itself is not part of the text). Any other
// file is read in the legacy encoding (Shift_JIS, EUC-JP, GB18030, Big5,
// EUC-KR, windows-1252) that the charset detector and the decoded text agree
// on; when none fits, the bytes are read as UTF-8 with the rest dropped.
// Never fails.
DecodedText decode_lyric_bytes(QByteArrayView bytes);

// False for bytes that are no text in any encoding (a track or an image
// with a lyric file's name): a tenth or more of them decoded to nothing or
// to control characters.
bool reads_as_text(qsizetype byte_count, const DecodedText& decoded);
