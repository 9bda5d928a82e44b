/*
 * Reads and writes enhanced LRC word lines in several tag dialects, and picks the dialect a file
 * uses. parse_word_line takes the square tags at the very start as line tags. Its word tags are
 * the angle tags after them or, when there are none, the remaining square tags. It cuts the text
 * between tags into units and names the dialect from where spaces fall. write_word_line sends the
 * line to the writer for its style's dialect, and each writer adds spaces where parse_word_line
 * expects them. word_tag_style_of parses every line to choose the commonest dialect.
 */
#include "lyrics/word_line_format.h"

#include "lyrics/text_rules.h"
#include "lyrics/time_tag.h"

#include <algorithm>
#include <array>

namespace {

// The longest readable tag, every digit written outside the BMP (two UTF-16
// units each): seven digits, two separators and two brackets.
constexpr qsizetype LONGEST_TAG = 7 * 2 + 4;

// Empty text counts as blank. So a tag followed at once by another tag reads as an end.
bool blank(QStringView text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return is_lyric_whitespace(c.unicode()); });
}

// [ar:...], [offset:...] and the like: a tag name can hold no digit, a time
// tag starts with one, so the two never meet.
bool is_header_line(const QString& line) {
    // "[ar:x]" stops at ':' after letters and is a header. "[00:12.00]" has no letter at 1, and
    // "[ar]" has no colon, so neither is a header.
    if (!line.startsWith(u'['))
        return false;
    qsizetype i = 1;
    while (i < line.size() &&
           ((line[i] >= u'a' && line[i] <= u'z') || (line[i] >= u'A' && line[i] <= u'Z')))
        ++i;
    return i > 1 && i < line.size() && line[i] == u':';
}

// An angle tag at i, read by the square tag reader so that both brackets
// take the same time shapes.
std::optional<TagInLine> angle_tag_at(const QString& line, qsizetype i) {
    // Looked for only as far as a tag can reach, so that a line of many '<'
    // and no '>' is still read in linear time.
    const QStringView reach =
        QStringView(line).sliced(i).first(std::min<qsizetype>(LONGEST_TAG, line.size() - i));
    // The angle tag is rewritten with square brackets and must be read whole by the square reader.
    // Example: "<00:12.34>" is probed as "[00:12.34]". Start and length are then put back to the
    // angle position in the line.
    const qsizetype close_at = reach.indexOf(u'>');
    if (close_at < 0)
        return std::nullopt;
    const qsizetype close = i + close_at;
    QString probe;
    probe.reserve(close - i + 1);
    probe += u'[';
    probe += QStringView(line).sliced(i + 1, close - i - 1);
    probe += u']';
    std::optional<TagInLine> tag = first_tag_in_line(probe);
    if (!tag || tag->start != 0 || tag->length != probe.size())
        return std::nullopt;
    tag->start = i;
    tag->length = close - i + 1;
    return tag;
}

std::vector<TagInLine> angle_tags_from(const QString& line, qsizetype from) {
    std::vector<TagInLine> tags;
    // After a tag the search resumes past it. After a '<' that is not a tag it resumes at the next
    // character.
    for (qsizetype i = line.indexOf(u'<', from); i >= 0;) {
        if (auto tag = angle_tag_at(line, i)) {
            tags.push_back(*tag);
            i = line.indexOf(u'<', i + tag->length);
        } else {
            i = line.indexOf(u'<', i + 1);
        }
    }
    return tags;
}

// Every word tag but a closing one has a space after it, and the line tags
// have one before the first word tag: a2 as its writer puts it. A first unit
// without a tag is no a2 line however it is spaced.
bool is_a2(QStringView lead, bool has_line_tags, const std::vector<QStringView>& texts) {
    // The lead must be exactly one space after line tags, or nothing without them. Only the last
    // text, when blank (an end tag closing the line), may lack the leading space.
    if (lead != (has_line_tags ? u" " : u""))
        return false;
    for (std::size_t j = 0; j < texts.size(); ++j) {
        const bool closing = j + 1 == texts.size() && blank(texts[j]);
        if (!closing && !texts[j].startsWith(u' '))
            return false;
    }
    return true;
}

void add_tag(QString& out, qint64 ms, const WordTagStyle& style, char16_t open, char16_t close) {
    // Any separator other than ':' is written as '.'.
    const QChar separator = style.separator == u':' ? u':' : u'.';
    // Written digit by digit with a fixed width. Example: 83456 ms gives 01, 23 and 456, so
    // "<01:23.456>" with '.' as the separator.
    if (style.fraction_digits == 3) {
        ms = std::clamp<qint64>(ms, 0, LAST_WORD_TIME_MS);
        char16_t text[11] = {open,
                             char16_t(u'0' + ms / 600000),
                             char16_t(u'0' + ms / 60000 % 10),
                             u':',
                             char16_t(u'0' + ms / 10000 % 6),
                             char16_t(u'0' + ms / 1000 % 10),
                             separator.unicode(),
                             char16_t(u'0' + ms / 100 % 10),
                             char16_t(u'0' + ms / 10 % 10),
                             char16_t(u'0' + ms % 10),
                             close};
        out.append(reinterpret_cast<const QChar*>(text), 11);
        return;
    }
    // Hundredths round as a stamp does; the last time is held back so that
    // rounding cannot carry into a third minute digit, which no reader takes.
    constexpr qint64 LAST_HUNDREDTHS_MS = LAST_WORD_TIME_MS - 9;
    // Only the brackets and the fraction separator are replaced. The rest stays as ms_to_tag wrote
    // it.
    QString tag = ms_to_tag(std::clamp<qint64>(ms, 0, LAST_HUNDREDTHS_MS));
    tag[0] = open;
    tag[tag.size() - 4] = separator;
    tag[tag.size() - 1] = close;
    out += tag;
}

void add_line_tags(QString& out, const std::vector<qint64>& tags, const WordTagStyle& style) {
    for (const qint64 ms : tags)
        add_tag(out, ms, style, u'[', u']');
}

// Used for line_tags_only or for a line with no unit times. With no line tag, the first unit's
// start stands in as one, and the text is written whole.
QString without_unit_times(const WordLine& line, const WordTagStyle& style) {
    QString out;
    if (!line.line_tags_ms.empty())
        add_line_tags(out, line.line_tags_ms, style);
    else if (!line.units.isEmpty() && line.units.first().start_ms)
        add_tag(out, *line.units.first().start_ms, style, u'[', u']');
    out += line_text(line);
    return out;
}

// The first unit's start is never written as a word tag, even when it differs from a line tag: the
// leading tag carries it.
QString square_inline(const WordLine& line, const WordTagStyle& style) {
    QString out;
    const WordUnit& first = line.units.first();
    if (!line.line_tags_ms.empty())
        add_line_tags(out, line.line_tags_ms, style);
    else if (first.start_ms)
        add_tag(out, *first.start_ms, style, u'[', u']');
    for (qsizetype i = 0; i < line.units.size(); ++i) {
        const WordUnit& unit = line.units[i];
        if (i > 0 && unit.start_ms)
            add_tag(out, *unit.start_ms, style, u'[', u']');
        out += unit.text;
        if (unit.end_ms) {
            add_tag(out, *unit.end_ms, style, u'[', u']');
            out += unit.after_end;
        }
    }
    return out;
}

QString angle_tags(const WordLine& line, const WordTagStyle& style) {
    const bool a2 = style.dialect == WordTagDialect::a2;
    const WordUnit& first = line.units.first();
    const std::optional<qint64> line_tag =
        line.line_tags_ms.empty() ? std::nullopt : std::optional(line.line_tags_ms.front());
    // In line_tag_first the first unit is the lead text that parsing timed by the line tag. It
    // stays untagged while its start still equals that tag.
    const bool bare_first = !first.start_ms || (style.dialect == WordTagDialect::line_tag_first &&
                                                first.start_ms == line_tag);
    QString out;
    add_line_tags(out, line.line_tags_ms, style);
    if (a2 && line_tag)
        out += u' ';
    for (qsizetype i = 0; i < line.units.size(); ++i) {
        const WordUnit& unit = line.units[i];
        if (unit.start_ms && !(i == 0 && bare_first)) {
            add_tag(out, *unit.start_ms, style, u'<', u'>');
            if (a2)
                out += u' ';
        }
        out += unit.text;
        if (unit.end_ms) {
            add_tag(out, *unit.end_ms, style, u'<', u'>');
            // In a2, every tag but the line's closing end tag has a space after it, which
            // parse_word_line strips again.
            if (a2 && i + 1 < line.units.size())
                out += u' ';
            out += unit.after_end;
        }
    }
    return out;
}

} // namespace

WordTagStyle default_word_tag_style(WordTagDialect dialect) {
    WordTagStyle style;
    style.dialect = dialect;
    // Other dialects keep the separator WordTagStyle starts with.
    if (dialect == WordTagDialect::square_inline)
        style.separator = u':';
    return style;
}

std::optional<ParsedWordLine> parse_word_line(const QString& line) {
    if (is_header_line(line))
        return std::nullopt;
    ParsedWordLine parsed;
    WordLine& out = parsed.line;
    bool milliseconds = false;

    const std::vector<TagInLine> squares = tags_in_line(line);
    std::size_t leading = 0;
    qsizetype body = 0;
    // Only square tags sitting back to back from the start of the line are line tags. The first
    // gap ends them.
    for (; leading < squares.size() && squares[leading].start == body; ++leading) {
        out.line_tags_ms.push_back(squares[leading].ms);
        milliseconds = milliseconds || squares[leading].fraction_digits == 3;
        body += squares[leading].length;
    }

    std::vector<TagInLine> words = angle_tags_from(line, body);
    // Angle tags win over square ones. Square word tags are used only when no angle tag follows
    // the line tags.
    const bool square = words.empty();
    if (square)
        words.assign(squares.begin() + qsizetype(leading), squares.end());
    // A line with line tags only is no word line.
    if (words.empty())
        return std::nullopt;

    const QStringView whole(line);
    const QStringView lead = whole.sliced(body, words.front().start - body);
    std::vector<QStringView> texts;
    texts.reserve(words.size());
    for (std::size_t j = 0; j < words.size(); ++j) {
        const qsizetype from = words[j].start + words[j].length;
        const qsizetype to = j + 1 < words.size() ? words[j + 1].start : line.size();
        texts.push_back(whole.sliced(from, to - from));
        milliseconds = milliseconds || words[j].fraction_digits == 3;
    }

    WordTagStyle& style = parsed.style;
    style.fraction_digits = milliseconds ? 3 : 2;
    style.separator = words.front().separator;
    const bool has_line_tags = !out.line_tags_ms.empty();
    // Text before the first angle tag means the line tag times the first word (line_tag_first).
    // Otherwise the spacing decides between a2 and compact.
    if (square)
        style.dialect = WordTagDialect::square_inline;
    else if (!blank(lead))
        style.dialect = WordTagDialect::line_tag_first;
    else if (is_a2(lead, has_line_tags, texts))
        style.dialect = WordTagDialect::a2;
    else
        style.dialect = WordTagDialect::compact;

    // Square tags always leave text before the first word tag, or the tag
    // would have been a line tag; angle tags may leave only format spaces.
    if (square || !blank(lead)) {
        WordUnit first;
        first.text = lead.toString();
        if (has_line_tags)
            first.start_ms = out.line_tags_ms.front();
        out.units.append(std::move(first));
    }
    const bool a2 = style.dialect == WordTagDialect::a2;
    for (std::size_t j = 0; j < words.size(); ++j) {
        QStringView text = texts[j];
        const bool closing = j + 1 == words.size() && blank(text);
        if (a2 && !closing)
            text = text.sliced(1);
        // Blank text after a tag makes that tag the end of the unit before, if it has none.
        // Example: "<00:01.00>ab<00:02.00> <00:03.00>c" gives "ab" from 1000 to 2000 with
        // after_end " ", then "c" at 3000. If the unit before already has an end, the blank text
        // becomes a unit of its own.
        if (blank(text) && !out.units.isEmpty() && !out.units.last().end_ms) {
            out.units.last().end_ms = words[j].ms;
            out.units.last().after_end = text.toString();
            continue;
        }
        WordUnit unit;
        unit.text = text.toString();
        unit.start_ms = words[j].ms;
        out.units.append(std::move(unit));
    }
    return parsed;
}

QString write_word_line(const WordLine& line, const WordTagStyle& style) {
    if (style.dialect == WordTagDialect::line_tags_only || !has_unit_times(line))
        return without_unit_times(line, style);
    if (style.dialect == WordTagDialect::square_inline)
        return square_inline(line, style);
    return angle_tags(line, style);
}

std::optional<WordTagStyle> word_tag_style_of(const QStringList& lines) {
    // Counts are indexed by dialect value. Every dialect parse_word_line gives must therefore have
    // a value no greater than line_tags_only's.
    constexpr std::size_t DIALECTS = std::size_t(WordTagDialect::line_tags_only) + 1;
    std::array<int, DIALECTS> count{};
    std::array<std::optional<WordTagStyle>, DIALECTS> first_seen{};
    std::vector<WordTagDialect> order;
    bool milliseconds = false;
    for (const QString& line : lines) {
        const std::optional<ParsedWordLine> parsed = parse_word_line(line);
        if (!parsed)
            continue;
        const auto d = std::size_t(parsed->style.dialect);
        if (!first_seen[d]) {
            first_seen[d] = parsed->style;
            order.push_back(parsed->style.dialect);
        }
        ++count[d];
        milliseconds = milliseconds || parsed->style.fraction_digits == 3;
    }
    if (order.empty())
        return std::nullopt;
    WordTagDialect best = order.front();
    for (const WordTagDialect d : order) {
        // Only a strictly larger count replaces best, and dialects are visited in first-seen
        // order. So a tie goes to the dialect that appeared first.
        if (count[std::size_t(d)] > count[std::size_t(best)])
            best = d;
    }
    WordTagStyle style = *first_seen[std::size_t(best)];
    // The style is the first line of the winning dialect, but with milliseconds whenever any
    // parsed line used them.
    style.fraction_digits = milliseconds ? 3 : 2;
    return style;
}
