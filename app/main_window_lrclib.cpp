// The window's two lyrics-database commands, kept out of main_window.cpp:
// they only gather what the dialogs need from the owners and hand their
// results back to the lyric session.

#include "app/lrclib_lint.h"
#include "app/lrclib_payload.h"
#include "app/lrclib_publish_dialog.h"
#include "app/lrclib_search_dialog.h"
#include "app/lyric_pane.h"
#include "app/lyric_session.h"
#include "app/main_window.h"
#include "app/playback_session.h"
#include "app/settings_keys.h"
#include "lyrics/lyric_document.h"
#include "waveform/track_tags.h"

#include <QThread>
#include <QUrl>

#include <algorithm>

namespace {

// What identifies the track to the database, plus its file size; size stays 0 without a track or
// readable tags.
struct TrackFacts {
    LrclibQuery query;
    qint64 size = 0;
};

// Without a track, or when the tags cannot be read, the tags stay default and identification leans
// on the lyric header and path.
TrackFacts track_facts(const PlaybackSession& playback, const LrcHeader& header) {
    TrackTags tags;
    if (playback.has_track()) {
        // Only the header of the file is read: quick enough on this thread.
        if (auto read = read_track_tags(playback.track_path()))
            tags = *read;
    }
    return {identify_track(tags, header, playback.track_path()), tags.file_size};
}

// Surrounding spaces in the stored text are dropped before it becomes a URL.
QUrl server_of(const QSettings& settings) {
    return QUrl(stored_text(settings, settings_keys::LRCLIB_SERVER).trimmed());
}

} // namespace

void MainWindow::lrclib_search() {
    const TrackFacts facts = track_facts(*playback, lyric->header());
    LrclibSearchDialog dialog(facts.query, server_of(settings),
                              stored_int(settings, settings_keys::LRCLIB_TIMEOUT_MS), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Chosen lines are imported at the selected row; a cancelled dialog leaves the lyrics alone,
    // and the status speaks only when the import succeeds.
    if (lyric->import_lines(dialog.chosen_lines(), lyric_pane->current_row()))
        show_status(QStringLiteral("lrclibの歌詞を取り込みました"));
}

void MainWindow::lrclib_publish() {
    const TrackFacts facts = track_facts(*playback, lyric->header());
    PublishSource source;
    source.track = facts.query;
    source.lines = lyric->document()->lines();
    source.track_path = playback->track_path();
    source.track_size = facts.size;
    // The duration is in seconds and goes in as milliseconds (215.4 gives 215400); the current
    // stamp position is only offered when a track is open.
    source.end_ms =
        suggested_end_ms(source.lines, playback->has_track() ? playback->stamp_position() : 0,
                         qint64(facts.query.duration * 1000));
    PublishOptions options;
    options.server = server_of(settings);
    options.timeout_ms = stored_int(settings, settings_keys::LRCLIB_TIMEOUT_MS);
    // A stored 1 means word tags; any other value falls back to line LRC.
    options.form = stored_int(settings, settings_keys::LRCLIB_WORD_TAGS) == 1
                       ? SyncedForm::word_tags
                       : SyncedForm::line_lrc;
    // Keeps at least one worker even when the reported thread count is lower.
    options.threads = std::max(1, QThread::idealThreadCount());

    LrclibPublishDialog dialog(source, options, this);
    // The dialog outlives this connection because exec blocks; after an import it is handed the
    // document's lines again.
    connect(&dialog, &LrclibPublishDialog::fix_requested, this,
            [this, &dialog](const QStringList& fixed) {
                if (lyric->import_lines(fixed, lyric_pane->current_row(), false))
                    dialog.set_lines(lyric->document()->lines());
            });
    // The chosen form is stored at once, so it stays even if the dialog is cancelled.
    connect(&dialog, &LrclibPublishDialog::form_changed, this, [this](SyncedForm form) {
        settings.setValue(settings_keys::LRCLIB_WORD_TAGS.name,
                          form == SyncedForm::word_tags ? 1 : 0);
    });
    dialog.exec();
}
