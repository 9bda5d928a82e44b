#include "app/main_window.h"

#include "app/error_text.h"
#include "app/settings_keys.h"
#include "app/waveform_view.h"
#include "playback/audio_player.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>

void MainWindow::open_audio() {
    const QString path = choose_open_file(
        this, QStringLiteral("音声を選択"), stored_folder(settings, settings_keys::LAST_AUDIO_DIR),
        QStringLiteral("Audio (*.mp3 *.wav *.ogg *.flac *.m4a);;All files (*.*)"));
    if (path.isEmpty())
        return;
    const QFileInfo chosen(path);
    settings.setValue(settings_keys::LAST_AUDIO_DIR.name, chosen.absolutePath());
    if (const auto refused = player->load(path)) {
        // The player keeps the track it had; so does the window.
        show_status(error_text(*refused));
        return;
    }
    audio_path = path;

    // A track we cannot draw must not keep showing the previous track's
    // picture: show a plain background so the playhead, slider and clock keep
    // working, and say why.
    const QString wave_color = QString::fromUtf8(settings_keys::WAVE_COLOR.fallback);
    const QString bg_color = QString::fromUtf8(settings_keys::WAVE_BG_COLOR.fallback);
    if (auto drawn = draw_open_track(wave_color, bg_color); !drawn) {
        QImage blank(1000, 220, QImage::Format_RGB32);
        blank.fill(Qt::black);
        waveform_view->set_picture(blank);
        show_status(QStringLiteral("波形を作成できませんでした: %1").arg(drawn.error()));
    }
    audio_name_label->setText(chosen.fileName());
}
