/*
 * Lists the export formats with their command names, extensions and titles, and produces each
 * format's bytes from the stored lines. export_document sends both LRC variants straight to
 * lrc_bytes from the raw lines; every other format first goes through timed_lines, then through
 * its own writer, then through the optional CRLF conversion. Only the timed path reports clamped
 * units and lines after the track; LRC results keep both counts at zero.
 */
#include "lyrics/export_formats.h"

#include "lyrics/word_line_format.h"

#include <algorithm>

namespace {

// Rows appear in the order export_formats yields them. Every ExportFormat value needs a row,
// because export_format_info dereferences the result of find without checking it.
const ExportFormatInfo FORMATS[] = {
    {ExportFormat::ttml, "ttml", "ttml", "TTML (ストリーミング配信向け、単語ごと)"},
    {ExportFormat::ass, "ass", "ass", "ASS (カラオケ字幕、\\k タグ)"},
    {ExportFormat::srt, "srt", "srt", "SRT (字幕、行ごと)"},
    {ExportFormat::vtt, "vtt", "vtt", "WebVTT (字幕、単語の時刻つき)"},
    {ExportFormat::lyricsfile, "yaml", "yaml", "Lyricsfile (YAML、単語ごと)"},
    {ExportFormat::lrc, "lrc", "lrc", "LRC (単語タグを含む)"},
    {ExportFormat::lrc_lines, "lrc-lines", "lrc", "LRC (行タグのみ)"},
};

// Word tags dropped, each line written with its line tags and text, for
// players that would show word tags as text.
QStringList line_tags_only(const QStringList& lines) {
    // Style from the lines if one is found, else the defaults, then forced to line tags. Lines
    // that do not parse as word lines pass through unchanged.
    WordTagStyle style = word_tag_style_of(lines).value_or(WordTagStyle{});
    style.dialect = WordTagDialect::line_tags_only;
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        const std::optional<ParsedWordLine> parsed = parse_word_line(line);
        out.append(parsed ? write_word_line(parsed->line, style) : line);
    }
    return out;
}

QByteArray with_newlines(QByteArray bytes, bool crlf) {
    if (crlf)
        bytes.replace("\n", "\r\n");
    return bytes;
}

} // namespace

std::span<const ExportFormatInfo> export_formats() {
    return FORMATS;
}

const ExportFormatInfo& export_format_info(ExportFormat format) {
    return *std::ranges::find(FORMATS, format, &ExportFormatInfo::format);
}

std::optional<ExportFormat> export_format_named(const QString& command_name) {
    for (const ExportFormatInfo& info : FORMATS) {
        if (command_name == QLatin1StringView(info.command_name))
            return info.format;
    }
    return std::nullopt;
}

// For example, 3723456 ms gives 1 h, 62 % 60 = 2 min, 3723 % 60 = 3 s and 456 ms, so
// "01:02:03.456". Hours past 99 simply get wider.
QString clock_text(qint64 ms, QChar fraction_mark) {
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(ms / 3'600'000, 2, 10, QChar(u'0'))
        .arg(ms / 60'000 % 60, 2, 10, QChar(u'0'))
        .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
        .arg(fraction_mark)
        .arg(ms % 1000, 3, 10, QChar(u'0'));
}

QString export_path_for(const QString& path, ExportFormat format) {
    const QString lrc = lrc_path_for(path);
    // Cuts the last three characters of the .lrc path, keeping the dot, and adds this format's
    // extension.
    return lrc.chopped(3) + QLatin1StringView(export_format_info(format).extension);
}

ExportedFile export_document(ExportFormat format, const ExportInput& input,
                             const ExportOptions& options) {
    if (format == ExportFormat::lrc)
        return {lrc_bytes(input.header, input.lines, options.crlf)};
    if (format == ExportFormat::lrc_lines)
        return {lrc_bytes(input.header, line_tags_only(input.lines), options.crlf)};

    // Computed once with the header offset and track length, so every writer below uses the same
    // times.
    const TimedLines timed = timed_lines(input.lines, input.header.offset, input.track_ms);
    QByteArray bytes;
    switch (format) {
    case ExportFormat::ttml: {
        QList<RubyTag> ruby;
        // Ruby tags from ruby_lines come first, then any among the stored lines.
        for (const QStringList* lines : {&input.ruby_lines, &input.lines})
            for (const QString& line : *lines)
                if (const std::optional<RubyTag> tag = parse_ruby_tag_line(line))
                    ruby.append(*tag);
        bytes = ttml_bytes(input.header, timed, input.track_ms, ruby);
        break;
    }
    case ExportFormat::ass:
        bytes = ass_bytes(input.header, timed, options.karaoke);
        break;
    case ExportFormat::srt:
        bytes = srt_bytes(timed);
        break;
    case ExportFormat::vtt:
        bytes = vtt_bytes(timed);
        break;
    case ExportFormat::lyricsfile:
        bytes = lyricsfile_bytes(input.header, timed, input.track_ms);
        break;
    // Handled above; listed only so the switch covers every value.
    case ExportFormat::lrc:
    case ExportFormat::lrc_lines:
        break;
    }
    return {with_newlines(std::move(bytes), options.crlf), timed.clamped_units,
            timed.lines_after_track};
}
