// SRT and WebVTT: a cue per line, the text a line of its own.

#include "lyrics/export_formats.h"

namespace {

// Markup characters as entities, '>' too: a cue's text may not hold "-->",
// which would read as the timing line of a new cue. Many players turn a cue
// into ASS to draw it, where "{\" opens an override and "\n" breaks the
// line: word joiners around a backslash keep it a backslash.
QString cue_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'\\')
            out += QStringLiteral("\u2060\\\u2060");
        else
            out += c;
    }
    return out;
}

} // namespace

QByteArray srt_bytes(const TimedLines& timed) {
    QString out;
    int number = 0;
    for (const TimedLine& line : timed.lines) {
        out += QString::number(++number) + u'\n';
        out += clock_text(line.start_ms, u',') + QStringLiteral(" --> ") +
               clock_text(line.end_ms, u',') + u'\n';
        out += cue_text(line.text) + QStringLiteral("\n\n");
    }
    return out.toUtf8();
}

QByteArray vtt_bytes(const TimedLines& timed) {
    QString out = QStringLiteral("WEBVTT\n\n");
    for (const TimedLine& line : timed.lines) {
        out += clock_text(line.start_ms, u'.') + QStringLiteral(" --> ") +
               clock_text(line.end_ms, u'.') + u'\n';
        if (line.units.isEmpty()) {
            out += cue_text(line.text);
        } else {
            QString text;
            qint64 last_stamp = line.start_ms;
            for (const TimedUnit& unit : line.units) {
                // A timestamp must lie strictly inside its cue and after the
                // one before: the first unit starts with the cue and needs
                // none, nor does a unit that starts with the one before.
                if (unit.start_ms > last_stamp && unit.start_ms < line.end_ms) {
                    text += u'<' + clock_text(unit.start_ms, u'.') + u'>';
                    last_stamp = unit.start_ms;
                }
                text += cue_text(unit.text);
            }
            out += text.trimmed();
        }
        out += QStringLiteral("\n\n");
    }
    return out.toUtf8();
}
