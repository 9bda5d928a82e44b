#pragma once

#include "lyrics/lrc_text.h"
#include "lyrics/ruby_tags.h"
#include "lyrics/timed_lines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// The document in the formats other programs read: subtitles, karaoke
// scripts, streaming lyrics. Pure functions from the stored lines to the
// bytes of a file, all UTF-8 without a byte-order mark.

enum class ExportFormat { ttml, ass, srt, vtt, lyricsfile, lrc, lrc_lines };

// How ASS sweeps a timed unit: \k fills at once, \kf sweeps across it, \ko
// lights its outline.
enum class KaraokeTag { k, kf, ko };

struct ExportOptions {
    bool crlf = false;
    KaraokeTag karaoke = KaraokeTag::kf;
};

struct ExportInput {
    LrcHeader header;
    QStringList lines; // as stored: tags and word tags in the text
    std::optional<qint64> track_ms;
    // The readings as a save writes them after the lines (@Ruby lines); such
    // lines among `lines` count too.
    QStringList ruby_lines = {};
};

struct ExportedFile {
    QByteArray bytes;
    // What the user should hear of: the export differs from the file there.
    int clamped_units = 0;
    int lines_after_track = 0;
};

struct ExportFormatInfo {
    ExportFormat format;
    const char* command_name; // what --export takes
    const char* extension;    // without the dot
    const char* title;        // what the user picks from
};

std::span<const ExportFormatInfo> export_formats();
const ExportFormatInfo& export_format_info(ExportFormat format);
std::optional<ExportFormat> export_format_named(const QString& command_name);

// song.mp3 -> song.ttml, as lrc_path_for does for .lrc.
QString export_path_for(const QString& path, ExportFormat format);

ExportedFile export_document(ExportFormat format, const ExportInput& input,
                             const ExportOptions& options);

// "01:02:03.456" with the given mark before the milliseconds (SRT writes a
// comma): the clock the subtitle and timed-text formats share.
QString clock_text(qint64 ms, QChar fraction_mark);

// The writers, one per format; each takes the timed lines so that all of them
// agree on every time.
QByteArray ttml_bytes(const LrcHeader& header, const TimedLines& timed,
                      std::optional<qint64> track_ms, const QList<RubyTag>& ruby = {});
QByteArray ass_bytes(const LrcHeader& header, const TimedLines& timed, KaraokeTag karaoke);
QByteArray srt_bytes(const TimedLines& timed);
QByteArray vtt_bytes(const TimedLines& timed);
QByteArray lyricsfile_bytes(const LrcHeader& header, const TimedLines& timed,
                            std::optional<qint64> track_ms);
