/*
 * Asks for an export format, builds the export and writes it beside the track, asking before it
 * replaces a file and writing atomically. The export is built from the document's header and
 * lines, the track's length read from the file, and any ruby tag lines. stored_export_options
 * turns the saved settings into ExportOptions, and export_remarks turns what the export had to
 * change into a status note. Each early stop emits a status message or shows a warning, and
 * returns false.
 */
#include "app/document_export.h"

#include "app/overwrite_question.h"

#include "app/busy_cursor.h"
#include "app/error_text.h"
#include "app/ruby_lines.h"
#include "app/settings_keys.h"
#include "lyrics/lrc_file.h"
#include "lyrics/lyric_document.h"
#include "waveform/track_length.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Offers the titles from export_formats in order, not editable, with the first preselected. The
// choice maps back to its format by the index of the first equal title.
std::optional<ExportFormat> ask_for_format(QWidget* window) {
    QStringList titles;
    for (const ExportFormatInfo& info : export_formats())
        titles << QString::fromUtf8(info.title);
    bool chosen = false;
    const QString title = QInputDialog::getItem(window, QStringLiteral("書き出し形式"),
                                                QStringLiteral("書き出す形式を選んでください:"),
                                                titles, 0, false, &chosen);
    if (!chosen)
        return std::nullopt;
    const qsizetype at = titles.indexOf(title);
    if (at < 0)
        return std::nullopt;
    return export_formats()[size_t(at)].format;
}

} // namespace

ExportOptions stored_export_options(const QSettings& settings) {
    ExportOptions options;
    // CRLF unless the stored newline is exactly the LF value, so any other stored value gives
    // CRLF.
    options.crlf = stored_text(settings, settings_keys::NEWLINE) != settings_keys::NEWLINE_LF;
    const QString karaoke = stored_text(settings, settings_keys::ASS_KARAOKE);
    // Only k and ko choose a karaoke tag; any other value keeps the ExportOptions default.
    if (karaoke == u"k")
        options.karaoke = KaraokeTag::k;
    else if (karaoke == u"ko")
        options.karaoke = KaraokeTag::ko;
    return options;
}

QString export_remarks(const ExportedFile& file) {
    QStringList remarks;
    if (file.clamped_units > 0)
        remarks << QStringLiteral("重なりや行からはみ出した単語 %1 個の時刻を詰めました")
                       .arg(file.clamped_units);
    if (file.lines_after_track > 0)
        remarks << QStringLiteral("曲の終わりより後の %1 行は書き出していません")
                       .arg(file.lines_after_track);
    // No remarks join to an empty string, which export_to takes as nothing to add.
    return remarks.join(QStringLiteral("。"));
}

DocumentExport::DocumentExport(const LyricDocument& document, QWidget* window)
    : QObject(window), document(document), window(window),
      settings(settings_keys::ORGANISATION, settings_keys::APPLICATION) {}

bool DocumentExport::export_as(const QString& track_path) {
    if (track_path.isEmpty()) {
        emit status(QStringLiteral("先に音声ファイルを開いてください"));
        return false;
    }
    const std::optional<ExportFormat> format = ask_for_format(window);
    if (!format) {
        emit status(QStringLiteral("書き出しをキャンセルしました"));
        return false;
    }
    return export_to(*format, track_path);
}

bool DocumentExport::export_to(ExportFormat format, const QString& track_path) {
    if (track_path.isEmpty()) {
        emit status(QStringLiteral("先に音声ファイルを開いてください"));
        return false;
    }
    const QString target = export_path_for(track_path, format);
    if (!may_replace(window, target)) {
        emit status(QStringLiteral("書き出しをキャンセルしました"));
        return false;
    }
    ExportedFile file;
    {
        // The length is read from the file, not from the player, so that the
        // window and `kantrel --export` write the same bytes.
        const BusyCursor busy;
        // A track whose length can't be read is exported with no length.
        const auto length = track_length_ms(track_path);
        // The busy cursor lasts only while the length is read and the export built, and it is gone
        // before any warning dialog opens.
        file = export_document(format,
                               {document.header(), document.lines(),
                                length ? std::optional(*length) : std::nullopt,
                                ruby ? ruby->ruby_tag_lines_for(document.lines()) : QStringList()},
                               stored_export_options(settings));
    }
    // On failure the warning names the target path and the error's text, and the status is not
    // emitted.
    if (auto written = write_file_atomically(target, file.bytes); !written) {
        QMessageBox::warning(window, QStringLiteral("書き出しに失敗しました"),
                             QStringLiteral("%1 を書き出せませんでした。\n%2")
                                 .arg(target, error_text(written.error())));
        return false;
    }
    const QString remarks = export_remarks(file);
    emit status(remarks.isEmpty() ? QStringLiteral("書き出しました: %1").arg(target)
                                  : QStringLiteral("書き出しました: %1 (%2)").arg(target, remarks));
    return true;
}
