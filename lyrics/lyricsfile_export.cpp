// The lrclib Lyricsfile: plain YAML, times in milliseconds.

#include "lyrics/export_formats.h"

namespace {

// Every string double-quoted: a plain scalar would turn "yes", "1:30",
// "null" or a leading '-' into something other than text. Inside the quotes
// only '"', '\' and characters YAML does not allow printed need escapes.
QString yaml_string(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"')
            out += QStringLiteral("\\\"");
        else if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029 ||
                 u == 0xFEFF || u == 0xFFFE || u == 0xFFFF)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out + u'"';
}

} // namespace

QByteArray lyricsfile_bytes(const LrcHeader& header, const TimedLines& timed,
                            std::optional<qint64> track_ms) {
    QString out = QStringLiteral("metadata:\n");
    out += QStringLiteral("  title: %1\n").arg(yaml_string(header.ti));
    out += QStringLiteral("  artist: %1\n").arg(yaml_string(header.ar));
    out += QStringLiteral("  album: %1\n").arg(yaml_string(header.al));
    if (track_ms)
        out += QStringLiteral("  duration_ms: %1\n").arg(*track_ms);
    if (timed.lines.isEmpty()) {
        out += QStringLiteral("lines: []\n");
        return out.toUtf8();
    }
    out += QStringLiteral("lines:\n");
    for (const TimedLine& line : timed.lines) {
        out += QStringLiteral("  - text: %1\n").arg(yaml_string(line.text));
        out += QStringLiteral("    start_ms: %1\n    end_ms: %2\n")
                   .arg(line.start_ms)
                   .arg(line.end_ms);
        QString words;
        for (const TimedUnit& unit : line.units) {
            const QString text = unit.text.trimmed();
            // A unit of nothing but spaces is silence, not a word.
            if (text.isEmpty())
                continue;
            words += QStringLiteral("      - text: %1\n").arg(yaml_string(text));
            words += QStringLiteral("        start_ms: %1\n        end_ms: %2\n")
                         .arg(unit.start_ms)
                         .arg(unit.end_ms);
        }
        out += words.isEmpty() ? QStringLiteral("    words: []\n")
                               : QStringLiteral("    words:\n") + words;
    }
    return out.toUtf8();
}
