/*
 * Reads TTML, ASS and SRT or WebVTT text into a LyricsDocument of tagged lyric lines. Each reader
 * gathers Cues: a start, an end and either plain text or word units. lines_of then writes them all
 * at one fraction precision. A line-timed cue becomes a tag and its text, and its end becomes a
 * bare tag unless the next cue begins by then. A word-timed cue is written by write_word_line in
 * the compact dialect. timed_text_kind picks the format from a path's suffix, and
 * import_timed_text sends the text to the matching reader.
 */
#include "lyrics/timed_text_import.h"

#include "lyrics/word_line.h"
#include "lyrics/word_line_format.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// One timed stretch of the source; start_ms and end_ms are always set, and text is left empty when
// the cue is timed by its units.
struct Cue {
    qint64 start_ms = 0;
    qint64 end_ms = 0;
    QString text;
    QList<WordUnit> units; // empty for a line-timed cue
};

// "01:02:03.456", "02:03.456", "3.5s", "1500ms": the clock and offset forms
// TTML and the subtitle formats write.
std::optional<qint64> clock_ms(QString text) {
    // The comma swap lets SRT's "00:01:02,500" read like "00:01:02.500". "ms" is tested before "s"
    // because "1500ms" also ends in 's'.
    text = text.trimmed().replace(u',', u'.');
    bool ok = false;
    if (text.endsWith(u"ms")) {
        const double ms = text.chopped(2).toDouble(&ok);
        return ok ? std::optional(qint64(std::llround(ms))) : std::nullopt;
    }
    if (text.endsWith(u's')) {
        const double s = text.chopped(1).toDouble(&ok);
        return ok ? std::optional(qint64(std::llround(s * 1000))) : std::nullopt;
    }
    // With no suffix, the text must be a clock of two or three parts; a bare "3.5" is refused.
    // "00:01:02.500" gives minutes 0*60+1 = 1 and seconds 2.5, so 60000 + 2500 = 62500 ms.
    const QStringList parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    double seconds = parts.last().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    qint64 minutes = 0;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        minutes = minutes * 60 + parts[i].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Only the last part may carry a fraction, and it is rounded to the nearest millisecond.
    return minutes * 60'000 + qint64(std::llround(seconds * 1000));
}

// Milliseconds where any time needs them, hundredths otherwise.
int fraction_digits(const QList<Cue>& cues) {
    // The first time that is not a whole number of hundredths, such as 1234 ms, makes every tag in
    // the document use three digits. A unit time that is absent counts as 0 here.
    for (const Cue& cue : cues) {
        if (cue.start_ms % 10 || cue.end_ms % 10)
            return 3;
        for (const WordUnit& unit : cue.units) {
            if (unit.start_ms.value_or(0) % 10 || unit.end_ms.value_or(0) % 10)
                return 3;
        }
    }
    return 2;
}

QString line_tag(qint64 ms, int digits) {
    // A WordLine with the one line tag and a single empty unit. It is trimmed so the cue's text
    // can follow the tag directly.
    const WordLine bare{{ms}, {WordUnit{}}};
    return write_word_line(bare, {WordTagDialect::line_tags_only, digits, u'.'}).trimmed();
}

QStringList lines_of(const QList<Cue>& cues) {
    const int digits = fraction_digits(cues);
    QStringList lines;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const Cue& cue = cues[i];
        if (cue.units.isEmpty()) {
            lines << line_tag(cue.start_ms, digits) + cue.text;
            // The cue's end, kept as a gap unless the next cue starts there.
            const bool next_at_end = i + 1 < cues.size() && cues[i + 1].start_ms <= cue.end_ms;
            if (!next_at_end)
                lines << line_tag(cue.end_ms, digits);
        } else {
            // Only the start is written as a line tag here, so the cue's end survives only as the
            // last unit's end, which the readers fill in.
            const WordLine line{{cue.start_ms}, cue.units};
            lines << write_word_line(line, {WordTagDialect::compact, digits, u'.'});
        }
    }
    return lines;
}

// Each unit ends where the next begins unless a gap says otherwise; the last
// always carries the line's end.
// Spaces after a word that ends early are written after its end tag, as
// the editor writes them: they are silence, not the word.
void close_gaps(QList<WordUnit>& units) {
    // An end equal to the next unit's start says nothing that the start does not already say, so
    // it is dropped. Example: "word " ending at 1500 with the next unit at 1800 keeps its end and
    // becomes text "word", after_end " ".
    for (qsizetype i = 0; i + 1 < units.size(); ++i) {
        if (units[i].end_ms && units[i + 1].start_ms && *units[i].end_ms == *units[i + 1].start_ms)
            units[i].end_ms.reset();
    }
    for (WordUnit& unit : units) {
        if (!unit.end_ms)
            continue;
        qsizetype kept = unit.text.size();
        while (kept > 0 && unit.text[kept - 1].isSpace())
            --kept;
        unit.after_end = unit.text.mid(kept) + unit.after_end;
        unit.text.truncate(kept);
    }
}

std::optional<LyricsDocument> read_ttml(const QString& text) {
    QXmlStreamReader xml(text);
    LyricsDocument document;
    QList<Cue> cues;
    // Any title element sets the title. Each p with a readable begin becomes one cue, and a
    // missing end makes it zero-length. Cues keep document order; they are not sorted.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"title") {
            document.header.ti = xml.readElementText().trimmed();
            continue;
        }
        if (xml.name() != u"p")
            continue;
        Cue cue;
        const auto begin = clock_ms(xml.attributes().value(QLatin1StringView("begin")).toString());
        const auto end = clock_ms(xml.attributes().value(QLatin1StringView("end")).toString());
        if (!begin)
            continue;
        cue.start_ms = *begin;
        cue.end_ms = end.value_or(*begin);
        // Reads the p's children up to its closing tag. Characters before the first span form the
        // cue's text. The first span takes that text as its prefix if it is not blank, so text
        // after any span goes onto the last unit.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"p")
                break;
            if (xml.isCharacters()) {
                // Spaces between spans belong after the word before them.
                if (cue.units.isEmpty())
                    cue.text += xml.text();
                else
                    cue.units.last().text += xml.text();
            }
            if (xml.isStartElement() && xml.name() == u"span") {
                const auto unit_begin =
                    clock_ms(xml.attributes().value(QLatin1StringView("begin")).toString());
                const auto unit_end =
                    clock_ms(xml.attributes().value(QLatin1StringView("end")).toString());
                // Takes the span's whole text, nested elements included, and moves the reader past
                // the span's end.
                const QString word = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!cue.units.isEmpty() || cue.text.trimmed().isEmpty())
                    cue.units.append({word, unit_begin, unit_end, {}});
                else
                    cue.units.append({cue.text + word, unit_begin, unit_end, {}});
                cue.text.clear();
            }
        }
        cue.text = cue.text.trimmed();
        close_gaps(cue.units);
        if (!cue.units.isEmpty() && !cue.units.last().end_ms)
            cue.units.last().end_ms = cue.end_ms;
        cues.append(cue);
    }
    // An XML error anywhere refuses the whole file, even when cues were read before it.
    if (xml.hasError())
        return std::nullopt;
    document.lines = lines_of(cues);
    return document;
}

// Our own escapes undone, and the breaks ASS writes as \N shown as spaces.
QString ass_plain(QString text) {
    text.remove(QChar(0x2060));
    return text.replace(QStringLiteral("\\{"), QStringLiteral("{"))
        .replace(QStringLiteral("\\}"), QStringLiteral("}"))
        .replace(QStringLiteral("\\N"), QStringLiteral(" "))
        .replace(QStringLiteral("\\h"), QStringLiteral(" "));
}

std::optional<Cue> read_dialogue(const QString& fields, qsizetype text_field, qsizetype start_field,
                                 qsizetype end_field) {
    // The text field may itself hold commas, so every part from text_field on is joined back
    // together. A line with too few fields is no cue.
    const QStringList parts = fields.split(u',');
    if (parts.size() <= text_field)
        return std::nullopt;
    const auto start = clock_ms(parts[start_field]);
    const auto end = clock_ms(parts[end_field]);
    if (!start || !end)
        return std::nullopt;
    Cue cue{*start, *end, {}, {}};
    const QString body = parts.mid(text_field).join(u',');
    // Matches \k, \K, \kf or \ko with a count in centiseconds; only the first match in a block is
    // used. {\k50} lasts 50*10 = 500 ms.
    static const QRegularExpression karaoke(QStringLiteral("\\\\[kK][fo]?(\\d+)"));
    qint64 at = *start;
    qsizetype i = 0;
    bool timed = false;
    // Starting at 1000 ms, "{\k50}Hel{\k30}lo" gives Hel 1000–1500 and lo 1500–1800. An override
    // block with no karaoke is dropped, and an unclosed '{' ends the scan.
    while (i < body.size()) {
        // An override block opens at '{' unless it is escaped as "\{".
        if (body[i] == u'{' && (i == 0 || body[i - 1] != u'\\')) {
            const qsizetype close = body.indexOf(u'}', i);
            if (close < 0)
                break;
            const QString block = body.mid(i, close - i + 1);
            i = close + 1;
            const auto found = karaoke.match(block);
            if (!found.hasMatch())
                continue;
            timed = true;
            const qint64 length = found.captured(1).toLongLong() * 10;
            qsizetype next = i;
            while (next < body.size() && !(body[next] == u'{' && body[next - 1] != u'\\'))
                ++next;
            const QString word = ass_plain(body.mid(i, next - i));
            // An empty syllable is still counted in `at`, so later words keep their place.
            if (word.isEmpty()) {
                // Silence: the word before it ended where the silence began.
                if (!cue.units.isEmpty())
                    cue.units.last().end_ms = at;
            } else {
                cue.units.append({word, at, at + length, {}});
            }
            at += length;
            i = next;
            continue;
        }
        const qsizetype next = body.indexOf(u'{', i + 1);
        const qsizetype stop = next < 0 ? body.size() : next;
        cue.text += body.mid(i, stop - i);
        i = stop;
    }
    // A karaoke line keeps its words only in units. Any plain text gathered outside karaoke blocks
    // is dropped.
    if (timed) {
        close_gaps(cue.units);
        cue.text.clear();
    } else {
        cue.text = ass_plain(cue.text).trimmed();
    }
    return cue;
}

std::optional<LyricsDocument> read_ass(const QString& text) {
    LyricsDocument document;
    QList<Cue> cues;
    // The standard field order is used until a Format: line in [Events] replaces it.
    QStringList format{"Layer",   "Start",   "End",     "Style",  "Name",
                       "MarginL", "MarginR", "MarginV", "Effect", "Text"};
    bool events = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Each section header switches event reading on or off. A Title: line is taken from
            // any section.
            events = line.compare(u"[Events]", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (line.startsWith(u"Title:"))
            document.header.ti = line.mid(6).trimmed();
        if (!events)
            continue;
        if (line.startsWith(u"Format:")) {
            format = line.mid(7).split(u',');
            for (QString& field : format)
                field = field.trimmed();
        } else if (line.startsWith(u"Dialogue:")) {
            if (const auto cue = read_dialogue(line.mid(9), format.indexOf(u"Text"),
                                               format.indexOf(u"Start"), format.indexOf(u"End")))
                cues.append(*cue);
        }
    }
    // The text is refused only when it has no cues and its last section is not [Events].
    if (!events && cues.isEmpty())
        return std::nullopt;
    // A stable sort keeps file order among cues with the same start, and lines_of's gap test
    // relies on cues being in time order.
    std::ranges::stable_sort(cues, {}, &Cue::start_ms);
    document.lines = lines_of(cues);
    return document;
}

QString entities_decoded(QString text) {
    return text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// SRT and WebVTT alike: a block with a "-->" line is a cue; its text lines
// are joined, markup and inline timestamps dropped.
std::optional<LyricsDocument> read_cues(const QString& text) {
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    QList<Cue> cues;
    // Blocks are found by splitting on blank lines, so CR LF endings are turned into LF first.
    // Rows before the "-->" row, such as a cue number or identifier, are ignored.
    const QString normal = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& block : normal.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const QStringList rows = block.split(u'\n');
        const qsizetype timing =
            std::ranges::find_if(rows, [](const QString& r) { return r.contains(u"-->"); }) -
            rows.begin();
        if (timing >= rows.size())
            continue;
        const QString times = rows[timing];
        const qsizetype arrow = times.indexOf(u"-->");
        const auto start = clock_ms(times.left(arrow));
        // Only the first word after the arrow is read, so any WebVTT cue settings after the end
        // time are ignored.
        const auto end = clock_ms(times.mid(arrow + 3).trimmed().section(u' ', 0, 0));
        if (!start || !end)
            continue;
        QString cue_text = rows.mid(timing + 1).join(u' ');
        cue_text.remove(markup);
        cue_text.remove(QChar(0x2060));
        cues.append({*start, *end, entities_decoded(cue_text).trimmed(), {}});
    }
    if (cues.isEmpty())
        return std::nullopt;
    std::ranges::stable_sort(cues, {}, &Cue::start_ms);
    LyricsDocument document;
    document.lines = lines_of(cues);
    return document;
}

} // namespace

std::optional<TimedTextKind> timed_text_kind(const QString& path) {
    // The suffix is everything after the last dot, compared without case, so "song.SRT" reads as
    // SRT. A path with no dot is refused before its suffix is used.
    const QString suffix = path.section(u'.', -1).toLower();
    if (!path.contains(u'.'))
        return std::nullopt;
    if (suffix == u"ttml")
        return TimedTextKind::ttml;
    if (suffix == u"ass")
        return TimedTextKind::ass;
    if (suffix == u"srt")
        return TimedTextKind::srt;
    if (suffix == u"vtt")
        return TimedTextKind::vtt;
    return std::nullopt;
}

std::optional<LyricsDocument> import_timed_text(TimedTextKind kind, const QString& text) {
    switch (kind) {
    case TimedTextKind::ttml:
        return read_ttml(text);
    case TimedTextKind::ass:
        return read_ass(text);
    case TimedTextKind::srt:
    case TimedTextKind::vtt:
        return read_cues(text);
    }
    // Reached only for a value outside the listed kinds.
    return std::nullopt;
}
