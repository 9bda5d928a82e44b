#include "app/main_window.h"

#include "app/error_text.h"
#include "app/settings_keys.h"
#include "playback/audio_player.h"

#include <QFileInfo>
#include <QLabel>

void MainWindow::open_audio() {
    const QString path = choose_open_file(
        this, QStringLiteral("音声を選択"), stored_folder(settings, settings_keys::LAST_AUDIO_DIR),
        QStringLiteral("Audio (*.mp3 *.wav *.ogg *.flac *.m4a);;All files (*)"));
    if (path.isEmpty())
        return;
    settings.setValue(settings_keys::LAST_AUDIO_DIR.name, QFileInfo(path).absolutePath());
    open_audio_file(path);
}

void MainWindow::open_audio_file(const QString& path) {
    const QFileInfo chosen(path);
    if (const auto refused = player->load(path)) {
        // The player keeps the track it had; so does the window.
        show_status(error_text(*refused));
        return;
    }
    audio_path = path;

    // The picture fills in as the track is read; until then, and for good if
    // it cannot be read, a plain background keeps the playhead, slider and
    // clock working.
    const QString wave_color = QString::fromUtf8(settings_keys::WAVE_COLOR.fallback);
    const QString bg_color = QString::fromUtf8(settings_keys::WAVE_BG_COLOR.fallback);
    start_wave_read(wave_color, bg_color, false);
    audio_name_label->setText(chosen.fileName());
    update_title();
}
