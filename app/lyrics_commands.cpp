#include "app/main_window.h"

#include "app/autosave.h"
#include "app/error_text.h"
#include "app/header_fields.h"
#include "app/lyric_pane.h"
#include "app/settings_keys.h"
#include "lyrics/lrc_file.h"
#include "lyrics/lyric_document.h"
#include "lyrics/text_rules.h"

#include <QFileInfo>
#include <QMessageBox>

void MainWindow::open_lyrics() {
    const QString start_dir = (audio_path && !audio_path->isEmpty())
                                  ? QFileInfo(*audio_path).absolutePath()
                                  : stored_folder(settings, settings_keys::LAST_LYRICS_DIR);
    const QString path = choose_open_file(this, QStringLiteral("歌詞ファイルを選択"), start_dir,
                                          QStringLiteral("Lyrics (*.lrc *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    settings.setValue(settings_keys::LAST_LYRICS_DIR.name, QFileInfo(path).absolutePath());
    open_lyrics_file(path);
}

void MainWindow::open_lyrics_file(const QString& path) {
    const QFileInfo chosen(path);
    const auto read = parse_lrc_or_txt(path);
    if (!read) {
        show_status(QStringLiteral("歌詞ファイルを読み込めませんでした: %1 (%2)")
                        .arg(chosen.fileName(), error_text(read.error())));
        return;
    }
    QStringList clean_lines;
    clean_lines.reserve(read->lines.size());
    for (const QString& line : read->lines)
        clean_lines.append(trim_leading_whitespace(line));

    push_edit(open_file_edit(*document, select_row(), lyric_pane->current_row(), read->header,
                             clean_lines));
    lyrics_name = chosen.fileName();
    // What is shown is what the file holds: nothing to lose yet.
    autosave->saved();
    update_title();
    // Bytes that fit no encoding are gone, and a save would write the loss
    // back, so the user is told at once; a converted file is saved as UTF-8,
    // which the user should know before the original program opens it again.
    if (read->dropped_bytes > 0 && read->encoding.isEmpty())
        show_status(
            QStringLiteral(
                "%1 には UTF-8 として読めないバイトがありました (%2 バイトを除いて読み込みました)")
                .arg(chosen.fileName())
                .arg(read->dropped_bytes));
    else if (read->dropped_bytes > 0)
        show_status(
            QStringLiteral(
                "%1 を %2 として読み込みました (読めない %3 バイトを除きました)。保存は UTF-8 です")
                .arg(chosen.fileName(), read->encoding)
                .arg(read->dropped_bytes));
    else if (!read->encoding.isEmpty())
        show_status(QStringLiteral("%1 を %2 として読み込みました。保存は UTF-8 です")
                        .arg(chosen.fileName(), read->encoding));
}

void MainWindow::save_lrc() {
    save_document();
}

bool MainWindow::save_document() {
    if (!audio_path || audio_path->isEmpty()) {
        show_status(QStringLiteral("先に音声ファイルを開いてください"));
        return false;
    }
    const QString target = lrc_path_for(*audio_path);
    const QFileInfo target_info(target);
    if (target_info.exists() || target_info.isSymLink()) {
        const QString question = QStringLiteral("%1 は既に存在します。\n上書きしてよろしいですか？")
                                     .arg(target_info.fileName());
        if (QMessageBox::question(this, QStringLiteral("上書き確認"), question,
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes) {
            show_status(QStringLiteral("保存をキャンセルしました"));
            return false;
        }
    }
    const bool crlf = stored_text(settings, settings_keys::NEWLINE) != settings_keys::NEWLINE_LF;
    // Nothing is asked on closing, so a save that failed must be told
    // plainly, or the user leaves believing the lyrics are on disk.
    if (auto written =
            write_file_atomically(target, lrc_bytes(document->header(), document->lines(), crlf));
        !written) {
        QMessageBox::warning(this, QStringLiteral("保存に失敗しました"),
                             QStringLiteral("%1 を保存できませんでした。\n%2")
                                 .arg(target, error_text(written.error())));
        return false;
    }
    lyrics_name = target_info.fileName();
    autosave->saved();
    update_title();
    show_status(QStringLiteral("保存しました: %1").arg(target));
    return true;
}
