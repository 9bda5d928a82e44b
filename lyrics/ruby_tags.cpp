/*
 * Converts between ruby held inside a lyric line's word units and @Ruby tag lines kept apart from
 * the lyric text. ruby_tag_lines walks each line's ruby groups (a first unit plus the units marked
 * continues_base), turns each group into a base text and a reading with inner offset tags, then
 * merges repeats into runs and numbers them. base_units flattens those groups for writing the
 * lyric body. apply_ruby_tags goes the other way: it finds unit runs whose trimmed text is a tag's
 * base at a time inside the tag's range, and mora_units splits each one into one unit per mora.
 * Both directions share trimmed_base and occurrence_time, so marks around a base, and an untimed
 * unit's fallback time, are treated alike.
 */
#include "lyrics/ruby_tags.h"

#include "lyrics/time_tag.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

// No base text of a ruby tag is longer; it bounds the search for one.
constexpr qsizetype LONGEST_BASE = 32;

// The square form with the colon before the hundredths, which the files
// that carry ruby are written in.
QString square_tag(qint64 ms) {
    // Negative times are written as 0. Only the last dot becomes a colon, so a tag without a dot
    // is returned as ms_to_tag wrote it.
    QString tag = ms_to_tag(std::max<qint64>(ms, 0));
    const qsizetype dot = tag.lastIndexOf(u'.');
    if (dot > 0)
        tag[dot] = u':';
    return tag;
}

// The base characters of a unit run: without the opening marks before them
// and the closing marks and spaces after.
QString trimmed_base(const QString& text) {
    // Only letters and digits count as base, e.g. "「東」 " gives "東". A text of marks only gives an
    // empty string.
    qsizetype first = 0, last = text.size();
    while (first < last && !text[first].isLetterOrNumber())
        ++first;
    while (last > first && !text[last - 1].isLetterOrNumber())
        --last;
    return text.mid(first, last - first);
}

// One ruby group found by ruby_tag_lines. order is its index among the groups of all lines, later
// used to number the tag lines.
struct Occurrence {
    QString base;
    QString variant; // the reading with its inner tags
    std::optional<qint64> at_ms;
    qsizetype order; // in the document
};

// The end of the ruby group starting at `first`.
qsizetype group_end(const QList<WordUnit>& units, qsizetype first) {
    // At least one unit is always taken, so the caller's loop moves on even when units[first]
    // itself continues a base.
    qsizetype end = first + 1;
    while (end < units.size() && units[end].continues_base)
        ++end;
    return end;
}

// A unit without its own time takes its line's first line tag. With neither it has no time, which
// in_range accepts only for tags without a from time.
std::optional<qint64> occurrence_time(const WordLine& line, const WordUnit& unit) {
    if (unit.start_ms)
        return unit.start_ms;
    if (!line.line_tags_ms.empty())
        return line.line_tags_ms.front();
    return std::nullopt;
}

} // namespace

bool is_ruby_tag_line(const QString& line) {
    static const QRegularExpression form(QStringLiteral("^@ruby\\d+="),
                                         QRegularExpression::CaseInsensitiveOption);
    return form.match(line).hasMatch();
}

// The fields after the first '=' are base, reading, from and to. Missing fields read as empty, so
// "base,reading,,to" sets only to_ms. A line without a base gives no tag.
std::optional<RubyTag> parse_ruby_tag_line(const QString& line) {
    if (!is_ruby_tag_line(line))
        return std::nullopt;
    const QStringList fields = line.mid(line.indexOf(u'=') + 1).split(u',');
    RubyTag tag;
    tag.base = fields.value(0);
    tag.reading = fields.value(1);
    if (tag.base.isEmpty())
        return std::nullopt;
    if (!fields.value(2).trimmed().isEmpty())
        tag.from_ms = first_tag_to_ms(fields.value(2));
    if (!fields.value(3).trimmed().isEmpty())
        tag.to_ms = first_tag_to_ms(fields.value(3));
    return tag;
}

WordLine base_units(const WordLine& line) {
    WordLine based = line;
    based.units.clear();
    for (const WordUnit& unit : line.units) {
        // A continuing unit folds into the unit before it: the texts are joined, end_ms and
        // after_end come from the last mora, and start_ms stays that of the first. A continuing
        // unit with nothing before it is kept as its own plain unit.
        if (unit.continues_base && !based.units.isEmpty()) {
            WordUnit& base = based.units.last();
            base.text += unit.text;
            base.end_ms = unit.end_ms;
            base.after_end = unit.after_end;
            continue;
        }
        WordUnit plain = unit;
        plain.ruby.clear();
        plain.continues_base = false;
        based.units.append(plain);
    }
    return based;
}

QStringList ruby_tag_lines(const QList<WordLine>& lines) {
    QList<Occurrence> occurrences;
    for (const WordLine& line : lines) {
        for (qsizetype i = 0; i < line.units.size();) {
            const qsizetype end = group_end(line.units, i);
            const WordUnit& first = line.units[i];
            // A group whose first unit has no ruby, or that starts with a continuing unit, gives
            // no occurrence, but it is still skipped as a whole.
            if (!first.ruby.isEmpty() && !first.continues_base) {
                QString variant = first.ruby;
                for (qsizetype k = i + 1; k < end; ++k) {
                    const WordUnit& mora = line.units[k];
                    // Each later mora's time is written as its offset from the group's first unit,
                    // e.g. a first unit at 10000 ms and a mora at 10200 ms put square_tag(200)
                    // before that mora's ruby. Untimed mora add only their ruby.
                    if (mora.start_ms && first.start_ms)
                        variant += square_tag(*mora.start_ms - *first.start_ms);
                    variant += mora.ruby;
                }
                occurrences.append(Occurrence{trimmed_base(first.text), variant,
                                              occurrence_time(line, first), occurrences.size()});
            }
            i = end;
        }
    }

    // Base texts in order of first appearance, each with its occurrences in
    // time order (untimed ones where they stand).
    QStringList bases;
    QHash<QString, QList<Occurrence>> by_base;
    for (const Occurrence& o : occurrences) {
        if (!by_base.contains(o.base))
            bases.append(o.base);
        by_base[o.base].append(o);
    }
    struct Entry {
        QString base, variant;
        std::optional<qint64> from, to;
        qsizetype order;
    };
    QList<Entry> entries;
    for (const QString& base : bases) {
        QList<Occurrence> list = by_base.value(base);
        std::stable_sort(list.begin(), list.end(), [](const Occurrence& a, const Occurrence& b) {
            return a.at_ms.value_or(-1) < b.at_ms.value_or(-1);
        });
        // Neighbouring occurrences with the same variant form one run. The run's order is its
        // earliest document position, so it is numbered where it first appears.
        QList<Entry> runs;
        for (const Occurrence& o : list) {
            if (runs.isEmpty() || runs.last().variant != o.variant)
                runs.append(Entry{base, o.variant, o.at_ms, std::nullopt, o.order});
            else
                runs.last().order = std::min(runs.last().order, o.order);
        }
        // The first run loses its from time, so it covers everything before the next run, and each
        // run ends where the next one begins. E.g. runs at 38450 and 64490 ms become "A,,64490"
        // and "B,64490". A single run keeps neither time and is written without times.
        for (qsizetype r = 0; r < runs.size(); ++r) {
            if (r == 0)
                runs[r].from.reset();
            if (r + 1 < runs.size())
                runs[r].to = runs[r + 1].from;
        }
        entries.append(runs);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    QStringList written;
    for (const Entry& e : entries) {
        QString line =
            QStringLiteral("@Ruby%1=%2,%3").arg(written.size() + 1).arg(e.base, e.variant);
        if (e.from || e.to) {
            // A missing from time is written as an empty field, so the to time stays the fourth
            // field, where parse_ruby_tag_line reads it.
            line += u',' + (e.from ? square_tag(*e.from) : QString());
            if (e.to)
                line += u',' + square_tag(*e.to);
        }
        written.append(line);
    }
    return written;
}

namespace {

struct ReadingPart {
    QString kana;
    std::optional<qint64> offset_ms; // from the base's start; none for the first
};

QList<ReadingPart> parts_of(const QString& reading) {
    // The list starts with an untimed part, so kana before the first inner tag carry no offset.
    // Empty parts, as from a reading that opens with a tag, are dropped, so the first part kept
    // may carry an offset.
    QList<ReadingPart> parts{ReadingPart{QString(), std::nullopt}};
    qsizetype at = 0;
    for (const TagInLine& tag : tags_in_line(reading)) {
        parts.last().kana += reading.mid(at, tag.start - at);
        parts.append(ReadingPart{QString(), tag.ms});
        at = tag.start + tag.length;
    }
    parts.last().kana += reading.mid(at);
    parts.removeIf([](const ReadingPart& p) { return p.kana.isEmpty(); });
    return parts;
}

bool in_range(const RubyTag& tag, std::optional<qint64> at) {
    // from is inclusive and to is exclusive, so at the shared time the run that starts there wins.
    // An untimed occurrence fails any from bound but passes a to bound.
    if (tag.from_ms && (!at || *at < *tag.from_ms))
        return false;
    if (tag.to_ms && at && *at >= *tag.to_ms)
        return false;
    return true;
}

// The units replacing units [first, end) that spell `base` with its reading.
QList<WordUnit> mora_units(const QList<WordUnit>& units, qsizetype first, qsizetype end,
                           const QString& reading, const MoraRules& rules) {
    QString text;
    for (qsizetype k = first; k < end; ++k)
        text += units[k].text;
    const QString base = trimmed_base(text);
    // lead puts the marks before the base, with the base, on the first new unit, and trail puts
    // the marks after it on the last unit, so the joined text is unchanged.
    const qsizetype base_at = text.indexOf(base);
    const QString lead = text.left(base_at + base.size());
    const QString trail = text.mid(base_at + base.size());
    const std::optional<qint64> start = units[first].start_ms;

    QList<WordUnit> out;
    for (const ReadingPart& part : parts_of(reading)) {
        const QStringList mora = split_mora(part.kana, rules);
        for (qsizetype m = 0; m < mora.size(); ++m) {
            WordUnit unit;
            unit.ruby = mora[m];
            unit.continues_base = !out.isEmpty();
            unit.text = out.isEmpty() ? lead : QString();
            // Only the reading's first mora takes the run's start. The first mora of each later
            // part is timed at start plus that part's offset, and the other mora stay untimed.
            if (m == 0 && out.isEmpty())
                unit.start_ms = start;
            else if (m == 0 && part.offset_ms && start)
                unit.start_ms = *start + *part.offset_ms;
            out.append(unit);
        }
    }
    // A reading that yields no mora leaves the run's units as they were.
    if (out.isEmpty())
        return units.mid(first, end - first);
    out.last().text += trail;
    out.last().end_ms = units[end - 1].end_ms;
    out.last().after_end = units[end - 1].after_end;
    return out;
}

} // namespace

QList<WordLine> apply_ruby_tags(QList<WordLine> lines, const QList<RubyTag>& tags,
                                const MoraRules& rules) {
    // Looked up by base text: a song has hundreds of tags and thousands of
    // unit runs to try them on.
    QHash<QString, QList<const RubyTag*>> by_base;
    // The lists hold pointers into tags, so they are used only within this call.
    for (const RubyTag& tag : tags)
        by_base[tag.base].append(&tag);
    for (WordLine& line : lines) {
        QList<WordUnit> units;
        for (qsizetype i = 0; i < line.units.size();) {
            // The longest run of units from here that spells a tag's base.
            const std::optional<qint64> at = occurrence_time(line, line.units[i]);
            const RubyTag* found = nullptr;
            qsizetype found_end = i;
            QString text;
            // Runs are extended while the trimmed base stays within LONGEST_BASE, and each match
            // replaces the one before, so the longest match wins. Trailing marks are included,
            // e.g. units "東" and "」" both trim to "東" and are taken together. The time checked is
            // always that of the run's first unit.
            for (qsizetype end = i + 1; end <= line.units.size(); ++end) {
                text += line.units[end - 1].text;
                const QString base = trimmed_base(text);
                if (base.size() > LONGEST_BASE)
                    break;
                for (const RubyTag* tag : by_base.value(base)) {
                    if (in_range(*tag, at)) {
                        found = tag;
                        found_end = end;
                        break;
                    }
                }
            }
            // With no match only one unit moves on, so a base starting at the next unit is still
            // tried.
            if (!found) {
                units.append(line.units[i++]);
                continue;
            }
            // A tag whose reading is empty or equal to its base still consumes its run, but the
            // units are kept as they are, without ruby.
            if (!found->reading.isEmpty() && found->reading != found->base)
                units.append(mora_units(line.units, i, found_end, found->reading, rules));
            else
                units.append(line.units.mid(i, found_end - i));
            i = found_end;
        }
        line.units = units;
    }
    return lines;
}
