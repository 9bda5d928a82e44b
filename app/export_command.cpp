/*
 * Runs the window's export from the command line. read_arguments turns the arguments into a
 * Request. run_export_command then reads the lyrics, trims each line as the window would, and
 * optionally measures the track. It builds the exported bytes with the stored export options and
 * writes them to a file or to standard output. Each failure is reported through say and ends the
 * run with 2 for bad arguments or 1 for a file that could not be read or written.
 */
#include "app/export_command.h"

#include "app/document_export.h"
#include "app/error_text.h"
#include "app/settings_keys.h"
#include "lyrics/export_formats.h"
#include "lyrics/lrc_file.h"
#include "lyrics/text_rules.h"
#include "waveform/track_length.h"

#include <QFileInfo>
#include <QSettings>

#include <cstdio>

namespace {

// Prefixes the program name and converts to the locale's 8-bit encoding before printing on
// standard error.
void say(const QString& message) {
    std::fprintf(stderr, "Kantrel: %s\n", message.toLocal8Bit().constData());
}

// The command names of all export formats, joined for the unknown-format message.
QString format_names() {
    QStringList names;
    for (const ExportFormatInfo& info : export_formats())
        names << QString::fromLatin1(info.command_name);
    return names.join(QStringLiteral(", "));
}

struct Request {
    ExportFormat format = ExportFormat::lrc;
    QString lyrics;
    QString audio;
    QString out;
};

// Option values are taken where they stand, so options may come before, between or after the two
// positionals, and a lone "-" counts as positional. For example "--audio a.mp3 lrc song.txt -o -"
// gives format lrc, lyrics song.txt, audio a.mp3 and out "-".
std::optional<Request> read_arguments(const QStringList& arguments) {
    Request request;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool takes_value = arg == u"--audio" || arg == u"-o" || arg == u"--output";
        if (takes_value) {
            if (i + 1 >= arguments.size()) {
                say(QStringLiteral("%1 の後に値がありません").arg(arg));
                return std::nullopt;
            }
            (arg == u"--audio" ? request.audio : request.out) = arguments[++i];
        } else if (arg.startsWith(u'-') && arg != u"-") {
            say(QStringLiteral("不明なオプションです: %1").arg(arg));
            return std::nullopt;
        } else {
            positional << arg;
        }
    }
    // Exactly two positionals, the format name then the lyrics path; any other count prints the
    // usage line.
    if (positional.size() != 2) {
        say(QStringLiteral("使い方: %1").arg(export_command_usage()));
        return std::nullopt;
    }
    const std::optional<ExportFormat> format = export_format_named(positional[0]);
    if (!format) {
        say(QStringLiteral("不明な形式です: %1 (%2 のいずれか)")
                .arg(positional[0], format_names()));
        return std::nullopt;
    }
    request.format = *format;
    request.lyrics = positional[1];
    return request;
}

bool write_to_standard_output(const QByteArray& bytes) {
    // A short write or a failed flush both count as failure.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

} // namespace

QString export_command_usage() {
    return QStringLiteral("kantrel --export 形式 歌詞ファイル [--audio 音声ファイル] [-o 出力]");
}

int run_export_command(const QStringList& arguments) {
    const std::optional<Request> request = read_arguments(arguments);
    if (!request)
        return 2;

    const auto read = parse_lrc_or_txt(request->lyrics);
    if (!read) {
        say(QStringLiteral("歌詞ファイルを読み込めませんでした: %1 (%2)")
                .arg(request->lyrics, error_text(read.error())));
        return 1;
    }
    // The export carries the loss on, so the user hears of it as on opening.
    if (read->dropped_bytes > 0)
        say(QStringLiteral("%1 の読めない %2 バイトを除いて書き出します")
                .arg(request->lyrics)
                .arg(read->dropped_bytes));
    // The lines as the window holds them after opening the file.
    QStringList lines;
    lines.reserve(read->lines.size());
    for (const QString& line : read->lines)
        lines.append(trim_leading_whitespace(line));

    // Stays empty without --audio, and the export is then built without a track length.
    std::optional<qint64> track_ms;
    if (!request->audio.isEmpty()) {
        const auto length = track_length_ms(request->audio);
        if (!length) {
            say(QStringLiteral("音声ファイルの長さを読み取れませんでした: %1 (%2)")
                    .arg(request->audio, error_text(length.error())));
            return 1;
        }
        track_ms = *length;
    }

    // Without -o the output path is derived from the lyrics path and the format.
    const QString out =
        request->out.isEmpty() ? export_path_for(request->lyrics, request->format) : request->out;
    // An LRC export of an LRC file would otherwise replace the file it read
    // without the user naming it.
    if (request->out.isEmpty() &&
        QFileInfo(out).absoluteFilePath() == QFileInfo(request->lyrics).absoluteFilePath()) {
        say(QStringLiteral("出力先が歌詞ファイル自身になります。-o で出力先を指定してください: %1")
                .arg(out));
        return 2;
    }

    // The settings the window stores, so this export uses the user's saved export options.
    const QSettings settings(settings_keys::ORGANISATION, settings_keys::APPLICATION);
    const ExportedFile file = export_document(request->format, {read->header, lines, track_ms},
                                              stored_export_options(settings));
    // An output of "-" writes the bytes to standard output instead of a file.
    if (out == u"-") {
        if (!write_to_standard_output(file.bytes)) {
            say(QStringLiteral("標準出力に書き出せませんでした"));
            return 1;
        }
    } else if (auto written = write_file_atomically(out, file.bytes); !written) {
        say(QStringLiteral("%1 を書き出せませんでした (%2)").arg(out, error_text(written.error())));
        return 1;
    }
    // Remarks on the export are printed only after a successful write and do not change the exit
    // code.
    if (const QString remarks = export_remarks(file); !remarks.isEmpty())
        say(remarks);
    return 0;
}
