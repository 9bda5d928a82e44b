/*
 * Guards unsaved work against loss: the close handler asks whether to save, discard or cancel
 * whenever the autosave reports unsaved changes, and offer_recovery goes through drafts left by
 * earlier runs. current_draft gathers the header, lines, selected row and track path into a Draft.
 * A restored draft is saved at once as this run's own before the old one is dropped.
 */
#include "app/main_window.h"

#include "app/autosave.h"
#include "app/header_fields.h"
#include "app/lyric_pane.h"
#include "lyrics/lyric_document.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

// A row below zero (nothing selected) becomes no row, and a window with no track gives an empty
// path.
Draft MainWindow::current_draft() const {
    const int row = lyric_pane->current_row();
    return {document->header(), document->lines(), row >= 0 ? std::optional(row) : std::nullopt,
            audio_path.value_or(QString())};
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!autosave->unsaved()) {
        save_window_layout();
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("保存されていない変更"),
                    QStringLiteral("保存されていない変更があります。保存しますか？"),
                    QMessageBox::NoButton, this);
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("破棄"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    // save_document runs only when Save was clicked; if it fails, the last branch keeps the window
    // open.
    if (box.clickedButton() == save && save_document()) {
        save_window_layout();
        event->accept();
    } else if (box.clickedButton() == discard) {
        autosave->discarded();
        save_window_layout();
        event->accept();
    } else {
        // Cancelled, or the save did not happen: the work stays open.
        event->ignore();
    }
}

void MainWindow::offer_recovery() {
    // Drafts that fail to read or are declined move on to the next; the first one restored ends
    // the loop, leaving any later ones untouched in this run.
    for (const DraftStore::Orphan& orphan : drafts->orphans()) {
        const auto draft = DraftStore::read(orphan);
        if (!draft) {
            switch (draft.error()) {
            case DraftError::newer_format:
                // A later version can still read it: left where it is.
                show_status(QStringLiteral(
                    "新しい版の Kantrel が残した下書きのため、復元できませんでした"));
                break;
            // Only a corrupt draft is set aside; an unreadable one is left where it is.
            case DraftError::corrupt:
                DraftStore::set_aside(orphan);
                show_status(
                    QStringLiteral("前回の作業の下書きが壊れていたため、復元できませんでした"));
                break;
            case DraftError::unreadable:
                show_status(QStringLiteral("前回の作業の下書きを読み込めませんでした"));
                break;
            }
            continue;
        }
        const auto answer = QMessageBox::question(
            this, QStringLiteral("作業の復元"),
            QStringLiteral("前回保存されなかった作業があります。復元しますか？\n(%1 行)")
                .arg(draft->lines.size()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Any answer but Yes, closing the box included, drops the draft.
        if (answer != QMessageBox::Yes) {
            DraftStore::drop(orphan);
            continue;
        }
        // The track is opened only if its file still exists; otherwise the lines are restored
        // without it.
        if (!draft->track_path.isEmpty() && QFileInfo(draft->track_path).isFile())
            open_audio_file(draft->track_path);
        push_edit(restore_edit(*document, select_row(), lyric_pane->current_row(), draft->header,
                               draft->lines, draft->selected_row));
        // Kept as this run's own draft before the old one goes: a crash now
        // must not lose what was just brought back.
        autosave->save_now();
        DraftStore::drop(orphan);
        show_status(QStringLiteral("前回の作業を復元しました"));
        return;
    }
}
