/*
 * Decodes UTF-8 by hand, dropping ill-formed bytes, then splits the text into LRC header fields
 * and lyric lines and writes both back. HEADER_PREFIXES drives both parsing and writing through
 * member pointers. Its order is therefore the order in which headers are written.
 */
#include "lyrics/lrc_text.h"

#include "lyrics/text_decoding.h"
#include "lyrics/text_rules.h"

#include <array>

namespace {

bool is_continuation(unsigned char b) {
    // Continuation bytes have the form 10xxxxxx.
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed sequence that starts at p and its code point, or
// 0 when none starts there. The second-byte ranges rule out overlong forms,
// surrogates and anything above U+10FFFF.
int well_formed_at(const unsigned char* p, qsizetype left, char32_t& cp) {
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len = 0;
    // Only the second byte gets narrowed bounds: E0 needs at least A0 (no overlong forms), ED at
    // most 9F (no surrogates), F0 at least 90 (no overlong forms), F4 at most 8F (nothing above
    // U+10FFFF).
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        // Bytes 80..C1 (continuations and overlong leads) and F5..FF never start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the input is rejected; the short-circuit keeps p[1] from
    // being read past it.
    if (left < len || p[1] < lo || p[1] > hi)
        return 0;
    for (int k = 2; k < len; ++k) {
        if (!is_continuation(p[k]))
            return 0;
    }
    // 0x7F >> len keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07. E3 81 82 gives 3, then
    // (3<<6)|1 = 193, then (193<<6)|2 = 0x3042.
    cp = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k)
        cp = (cp << 6) | (p[k] & 0x3F);
    return len;
}

struct HeaderPrefix {
    QLatin1StringView prefix;
    QString LrcHeader::*field;
};

const std::array<HeaderPrefix, 5> HEADER_PREFIXES{{
    {QLatin1StringView("[ti:"), &LrcHeader::ti},
    {QLatin1StringView("[ar:"), &LrcHeader::ar},
    {QLatin1StringView("[al:"), &LrcHeader::al},
    {QLatin1StringView("[by:"), &LrcHeader::by},
    {QLatin1StringView("[offset:"), &LrcHeader::offset},
}};

// The value stops before the line's last code point, which the writer makes
// "]"; when that code point is a surrogate pair both halves go.
QString header_value(const QString& line, qsizetype prefix_size) {
    qsizetype end = line.size() - 1;
    // A final surrogate pair is dropped whole, so no lone high surrogate is left in the value.
    if (end > prefix_size && line.at(end).isLowSurrogate() && line.at(end - 1).isHighSurrogate())
        --end;
    // "[ti:Song]" has prefix size 4 and end 8, so the value is mid(4, 4) = "Song"; for "[ti:]" end
    // equals 4, which gives an empty value.
    return end > prefix_size ? line.mid(prefix_size, end - prefix_size) : QString();
}

} // namespace

QString decode_utf8_dropping_invalid(QByteArrayView bytes, qsizetype* dropped) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Every byte yields at most one UTF-16 unit (four bytes give two), so the
    // output never outgrows the input.
    QString out(n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    qsizetype written = 0;
    qsizetype skipped = 0;
    qsizetype i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            // ASCII is copied without the validation call.
            o[written++] = p[i++];
            continue;
        }
        char32_t cp = 0;
        const int len = well_formed_at(p + i, n - i, cp);
        // Only the one byte is dropped and the next is tried as a fresh start, so C0 80 counts two
        // dropped bytes.
        if (len == 0) {
            ++i;
            ++skipped;
            continue;
        }
        i += len;
        // Code points above the basic plane take two UTF-16 units, but they come from four bytes,
        // so the buffer is never overrun.
        if (cp >= 0x10000) {
            o[written++] = QChar::highSurrogate(cp);
            o[written++] = QChar::lowSurrogate(cp);
        } else {
            o[written++] = static_cast<char16_t>(cp);
        }
    }
    out.truncate(written);
    if (dropped)
        *dropped = skipped;
    return out;
}

LyricsDocument parse_lrc_bytes(QByteArrayView bytes) {
    return parse_lrc_text(decode_lyric_bytes(bytes));
}

LyricsDocument parse_lrc_text(DecodedText decoded) {
    LyricsDocument doc;
    doc.dropped_bytes = decoded.dropped_bytes;
    doc.encoding = std::move(decoded.encoding);
    for (const QString& line : split_lines(decoded.text)) {
        bool header = false;
        for (const HeaderPrefix& h : HEADER_PREFIXES) {
            // The prefixes are case-sensitive: "[TI:x]" stays a lyric line.
            if (line.startsWith(h.prefix)) {
                doc.header.*h.field = header_value(line, h.prefix.size());
                header = true;
                break;
            }
        }
        if (!header)
            doc.lines.append(line);
    }
    return doc;
}

QByteArray lrc_bytes(const LrcHeader& header, const QStringList& lines, bool crlf) {
    const QByteArray end = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray out;
    for (const HeaderPrefix& h : HEADER_PREFIXES) {
        const QString& value = header.*h.field;
        if (value.isEmpty())
            continue;
        // The prefixes are ASCII, so their Latin-1 bytes are already UTF-8.
        out += QByteArrayView(h.prefix.data(), h.prefix.size());
        out += value.toUtf8();
        out += ']';
        out += end;
    }
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += end;
    }
    return out;
}

QString lrc_path_for(const QString& audio_path) {
    const qsizetype name_start = audio_path.lastIndexOf(u'/') + 1;
    const qsizetype dot = audio_path.lastIndexOf(u'.');
    const qsizetype name_size = audio_path.size() - name_start;
    // A dot that opens the name (.hidden) or ends it (take.) marks no extension.
    if (dot > name_start && dot - name_start < name_size - 1)
        return audio_path.left(dot) + QStringLiteral(".lrc");
    return audio_path + QStringLiteral(".lrc");
}
