#include "app/main_window.h"

#include "playback/audio_player.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

void MainWindow::open_audio() {
    const QString start_dir = settings.value("last_audio_dir", QDir::homePath()).toString();
    const QString path =
        choose_open_file(this, "音声を選択", start_dir,
                                     "Audio (*.mp3 *.wav *.ogg *.flac *.m4a);;All files (*.*)");
    if (path.isEmpty())
        return;
    const QFileInfo chosen(path);
    settings.setValue("last_audio_dir", chosen.absolutePath());
    player->load(path);
    audio_path = path;

    // A track we cannot draw must not keep showing the previous track's
    // picture: show a plain background so the playhead, slider and clock keep
    // working, and say why.
    if (auto drawn = draw_open_track("lime", "black"); !drawn) {
        QPixmap blank(1000, 220);
        blank.fill(Qt::black);
        wave_bg_pix = blank;
        wave_label->setPixmap(blank);
        show_status(QString("波形を作成できませんでした: %1").arg(drawn.error()));
    }
    audio_name_label->setText(chosen.fileName());
}
