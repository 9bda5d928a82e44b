/*
 * Checks a lyric document against what the lyrics database expects, turns each finding into a
 * Japanese message, and gives the time for the closing-line repair. lint_for_lrclib reports
 * missing metadata first. It then walks the lines once, keeping the first tag format seen and
 * whether the previous line was empty, and ends with the closing-line check. lyric_words strips
 * tags so the word checks see only text. with_end_line and suggested_end_ms give the line and time
 * that clear no_end_line.
 */
#include "app/lrclib_lint.h"

#include "lyrics/time_tag.h"

#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace {

// A line tag right at the start, spaces before it allowed.
std::optional<TagInLine> leading_tag(const QString& line) {
    // A line whose first tag comes after words, such as "la [00:01.00]", has no leading tag.
    const auto tag = first_tag_in_line(line);
    if (!tag || !line.left(tag->start).trimmed().isEmpty())
        return std::nullopt;
    return tag;
}

bool ends_badly(const QString& words) {
    // "..." trails off on purpose; a single full stop or comma is a
    // transcription habit the database does not want. 。 and 、 are how
    // Japanese lines end and are left alone.
    if (words.endsWith(u','))
        return true;
    return words.endsWith(u'.') && !words.endsWith(QStringLiteral("..."));
}

} // namespace

QString lyric_words(const QString& line) {
    // Matches [mm:ss] with an optional '.' or ':' fraction of one to three digits, in square or
    // angle brackets, with one or two digits of minutes. Static, so the pattern is built once.
    static const QRegularExpression tags(
        QStringLiteral(R"([\[<]\d{1,2}:\d{2}(?:[.:]\d{1,3})?[\]>])"));
    return QString(line).remove(tags).trimmed();
}

QList<LintProblem> lint_for_lrclib(const LrclibLintInput& input) {
    using Kind = LintProblem::Kind;
    QList<LintProblem> problems;
    if (input.title.trimmed().isEmpty())
        problems.append({Kind::no_title});
    if (input.artist.trimmed().isEmpty())
        problems.append({Kind::no_artist});
    if (input.duration <= 0)
        problems.append({Kind::no_duration});

    // The format key of the first tag in the whole document. Every later tag is compared with it,
    // and only the first mismatch is reported.
    std::optional<std::tuple<int, QChar, int>> first_format;
    bool mixed_told = false;
    bool previous_empty = false;
    for (int row = 0; row < input.lines.size(); ++row) {
        const QString& line = input.lines[row];
        const QString words = lyric_words(line);
        const auto tag = leading_tag(line);
        // Only lines with a leading tag have their tags compared; untimed lines, blank ones
        // included, are reported as untimed_line.
        if (!tag) {
            problems.append({Kind::untimed_line, row});
        } else {
            for (const TagInLine& each : tags_in_line(line)) {
                const auto format =
                    std::tuple(each.minute_digits, each.separator, each.fraction_digits);
                if (!first_format)
                    first_format = format;
                else if (format != *first_format && !mixed_told) {
                    problems.append({Kind::mixed_time_format, row});
                    mixed_told = true;
                }
            }
        }
        if (ends_badly(words))
            problems.append({Kind::bad_ending, row});
        // A blank line counts whether it is timed or not; three blank lines in a row give two
        // reports.
        const bool empty = words.isEmpty();
        if (empty && previous_empty)
            problems.append({Kind::double_empty, row});
        previous_empty = empty;
    }
    // An empty document also gets no_end_line.
    const bool ends_timed_empty = !input.lines.isEmpty() && leading_tag(input.lines.last()) &&
                                  lyric_words(input.lines.last()).isEmpty();
    if (!ends_timed_empty)
        problems.append({Kind::no_end_line});
    return problems;
}

QStringList with_end_line(const QStringList& lines, qint64 end_ms) {
    QStringList fixed = lines;
    // A trailing untimed blank line would still be the last: it goes.
    while (!fixed.isEmpty() && fixed.last().trimmed().isEmpty())
        fixed.removeLast();
    fixed << ms_to_tag(end_ms);
    return fixed;
}

QString lint_text(const LintProblem& problem) {
    using Kind = LintProblem::Kind;
    // Document-wide kinds carry row -1 and return before `where` is used.
    const QString where = QStringLiteral("%1行目: ").arg(problem.row + 1);
    switch (problem.kind) {
    case Kind::untimed_line:
        return where + QStringLiteral("タイムタグがありません");
    case Kind::bad_ending:
        return where + QStringLiteral("行末が「.」または「,」です (「...」は可)");
    case Kind::mixed_time_format:
        return where + QStringLiteral("タイムタグの書式が他の行と違います");
    case Kind::double_empty:
        return where + QStringLiteral("空行が2行続いています");
    case Kind::no_end_line:
        return QStringLiteral(
            "最後の行がタイムタグだけの空行ではありません (最終行の終わりを示す行)");
    case Kind::no_title:
        return QStringLiteral("曲名がありません");
    case Kind::no_artist:
        return QStringLiteral("アーティスト名がありません");
    case Kind::no_duration:
        return QStringLiteral("曲の長さが分かりません (音声ファイルを開いてください)");
    }
    return {};
}

qint64 suggested_end_ms(const QStringList& lines, qint64 playhead_ms, qint64 duration_ms) {
    // Only leading tags count; last is the latest of them, or 0 when there are none.
    qint64 last = 0;
    for (const QString& line : lines) {
        if (const auto tag = leading_tag(line))
            last = std::max(last, tag->ms);
    }
    // With the last tag at 62000, a playhead of 65000 gives 65000, and a playhead of 40000 gives
    // 65000 (62000 + 3000).
    qint64 end = playhead_ms > last ? playhead_ms : last + 3000;
    if (duration_ms > 0)
        end = std::min(end, std::max(duration_ms, last));
    return end;
}
