// TTML as streaming services read it: a <p> per line, a <span> per unit.

#include "lyrics/export_formats.h"

#include <QRegularExpression>

namespace {

// Clock time with hours: the only clock form TTML allows.
QString ttml_clock(qint64 ms) {
    return clock_text(ms, u'.');
}

// Characters XML 1.0 cannot carry at all (controls other than tab) are left
// out: a file with them is not XML and no reader opens it.
QString xml_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (c.unicode() < 0x20 && c != u'\t')
            continue;
        else if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            continue;
        else
            out += c;
    }
    return out;
}

QString times(qint64 begin, qint64 end) {
    return QStringLiteral("begin=\"%1\" end=\"%2\"").arg(ttml_clock(begin), ttml_clock(end));
}

// The reading of a unit's text at its time: the ruby line for that base
// text whose range holds the time, without the mora times inside it (TTML
// ruby has no timing of its own).
QString reading_of(const QString& base, qint64 at_ms, const QList<RubyTag>& ruby) {
    static const QRegularExpression inner_tag(QStringLiteral("\\[\\d+:\\d+[:.]\\d+\\]"));
    for (const RubyTag& tag : ruby) {
        if (tag.base != base || (tag.from_ms && at_ms < *tag.from_ms) ||
            (tag.to_ms && at_ms >= *tag.to_ms))
            continue;
        return QString(tag.reading).remove(inner_tag);
    }
    return {};
}

// Spaces around a unit stay outside its span: they belong to no word, and a
// reader that highlights the span should not highlight them. A unit that is
// a base text with a reading carries it as ruby.
QString spans(const TimedLine& line, const QList<RubyTag>& ruby) {
    QString out;
    for (const TimedUnit& unit : line.units) {
        qsizetype first = 0;
        qsizetype last = unit.text.size();
        while (first < last && unit.text[first].isSpace())
            ++first;
        while (last > first && unit.text[last - 1].isSpace())
            --last;
        out += xml_text(unit.text.left(first));
        const QString word = unit.text.mid(first, last - first);
        const QString reading = ruby.isEmpty() ? QString() : reading_of(word, unit.start_ms, ruby);
        if (!reading.isEmpty())
            out += QStringLiteral("<span %1 tts:ruby=\"container\"><span tts:ruby=\"base\">%2"
                                  "</span><span tts:ruby=\"text\">%3</span></span>")
                       .arg(times(unit.start_ms, unit.end_ms), xml_text(word), xml_text(reading));
        else if (last > first)
            out += QStringLiteral("<span %1>%2</span>")
                       .arg(times(unit.start_ms, unit.end_ms), xml_text(word));
        out += xml_text(unit.text.mid(last));
    }
    return out.trimmed();
}

} // namespace

QByteArray ttml_bytes(const LrcHeader& header, const TimedLines& timed,
                      std::optional<qint64> track_ms, const QList<RubyTag>& ruby) {
    qint64 last_end = 0;
    for (const TimedLine& line : timed.lines)
        last_end = std::max(last_end, line.end_ms);
    const qint64 duration = track_ms.value_or(last_end);

    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<tt xmlns=\"http://www.w3.org/ns/ttml\" "
                                 "xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\" "
                                 "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\" "
                                 "xmlns:itunes=\"http://music.apple.com/lyric-ttml-internal\" "
                                 "itunes:timing=\"%1\">\n")
                      .arg(timed.word_timed ? QStringLiteral("Word") : QStringLiteral("Line"));
    out += QStringLiteral("<head>\n<metadata>\n");
    if (!header.ti.isEmpty())
        out += QStringLiteral("<ttm:title>%1</ttm:title>\n").arg(xml_text(header.ti));
    out += QStringLiteral("</metadata>\n</head>\n");
    out += QStringLiteral("<body dur=\"%1\">\n").arg(ttml_clock(duration));
    if (!timed.lines.isEmpty())
        out += QStringLiteral("<div %1>\n").arg(times(timed.lines.first().start_ms, last_end));
    for (const TimedLine& line : timed.lines) {
        const QString content = line.units.isEmpty() ? xml_text(line.text) : spans(line, ruby);
        out += QStringLiteral("<p %1>%2</p>\n").arg(times(line.start_ms, line.end_ms), content);
    }
    if (!timed.lines.isEmpty())
        out += QStringLiteral("</div>\n");
    out += QStringLiteral("</body>\n</tt>\n");
    return out.toUtf8();
}
