// An ASS karaoke script: a Dialogue per line, a \k syllable per unit.

#include "lyrics/export_formats.h"

namespace {

// ASS counts in hundredths; every boundary is rounded on its own, so the
// syllables between two boundaries add up to the line exactly.
qint64 centiseconds(qint64 ms) {
    return (ms + 5) / 10;
}

QString ass_clock(qint64 ms) {
    const qint64 cs = centiseconds(ms);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(cs / 360'000)
        .arg(cs / 6000 % 60, 2, 10, QChar(u'0'))
        .arg(cs / 100 % 60, 2, 10, QChar(u'0'))
        .arg(cs % 100, 2, 10, QChar(u'0'));
}

// '{' opens an override block and '\' an escape (\n, \N, \h); both are
// written escaped so the text is shown as typed. Word joiners around a
// backslash keep "\n" in a lyric from becoming a line break, and "{\" from
// reading as an override to readers that know no "\{".
QString ass_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'{')
            out += QStringLiteral("\\{");
        else if (c == u'}')
            out += QStringLiteral("\\}");
        else if (c == u'\\')
            out += QStringLiteral("\u2060\\\u2060");
        else
            out += c;
    }
    return out;
}

QString tag_name(KaraokeTag karaoke) {
    switch (karaoke) {
    case KaraokeTag::k:
        return QStringLiteral("k");
    case KaraokeTag::kf:
        return QStringLiteral("kf");
    case KaraokeTag::ko:
        return QStringLiteral("ko");
    }
    return QStringLiteral("kf");
}

QString karaoke_text(const TimedLine& line, const QString& tag) {
    QString out;
    qint64 at = line.start_ms;
    const auto syllable = [&](qint64 until, const QString& name, const QString& text) {
        out += QStringLiteral("{\\%1%2}").arg(name).arg(centiseconds(until) - centiseconds(at));
        out += ass_text(text);
        at = until;
    };
    for (const TimedUnit& unit : line.units) {
        // Silence before a unit is a syllable with no text, so the sweep
        // waits for the singer.
        if (centiseconds(unit.start_ms) > centiseconds(at))
            syllable(unit.start_ms, QStringLiteral("k"), {});
        syllable(unit.end_ms, tag, unit.text);
    }
    if (centiseconds(line.end_ms) > centiseconds(at))
        syllable(line.end_ms, QStringLiteral("k"), {});
    return out;
}

// A header value on one line: a line break would start a new entry.
QString info_value(const QString& value) {
    QString out = value;
    out.replace(u'\n', u' ').replace(u'\r', u' ');
    return out;
}

} // namespace

QByteArray ass_bytes(const LrcHeader& header, const TimedLines& timed, KaraokeTag karaoke) {
    QString out = QStringLiteral("[Script Info]\n");
    if (!header.ti.isEmpty())
        out += QStringLiteral("Title: %1\n").arg(info_value(header.ti));
    if (!header.by.isEmpty())
        out += QStringLiteral("Original Script: %1\n").arg(info_value(header.by));
    out += QStringLiteral("ScriptType: v4.00+\n"
                          "WrapStyle: 0\n"
                          "ScaledBorderAndShadow: yes\n"
                          "YCbCr Matrix: None\n"
                          "PlayResX: 1920\n"
                          "PlayResY: 1080\n"
                          "\n"
                          "[V4+ Styles]\n"
                          "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                          "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, "
                          "ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
                          "MarginL, MarginR, MarginV, Encoding\n"
                          // Sung text turns from the secondary colour (white)
                          // to the primary one (a light blue).
                          "Style: Default,Noto Sans CJK JP,72,&H00FFC040,&H00FFFFFF,&H00000000,"
                          "&H80000000,0,0,0,0,100,100,0,0,1,3,0,2,60,60,60,1\n"
                          "\n"
                          "[Events]\n"
                          "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                          "Effect, Text\n");
    const QString tag = tag_name(karaoke);
    for (const TimedLine& line : timed.lines) {
        const QString text = line.units.isEmpty() ? ass_text(line.text) : karaoke_text(line, tag);
        out += QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,%3\n")
                   .arg(ass_clock(line.start_ms), ass_clock(line.end_ms), text);
    }
    return out.toUtf8();
}
