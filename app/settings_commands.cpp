#include "app/main_window.h"

#include "app/colour_text.h"
#include "app/footer_bar.h"
#include "app/settings_dialog.h"
#include "app/stored_settings.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

void MainWindow::open_settings() {
    SettingsDialog dialog(
        stored_int(settings, "lyrics_font_size", 12), settings.value("newline", "lf").toString(),
        colour_or(settings.value("wave_color", "lime").toString(), "lime"),
        colour_or(settings.value("wave_bg_color", "black").toString(), "black"), this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const ChosenSettings chosen = dialog.get_settings();
    settings.setValue("lyrics_font_size", chosen.size);
    settings.setValue("newline", chosen.newline);
    settings.setValue("wave_color", chosen.wave_color);
    settings.setValue("wave_bg_color", chosen.wave_bg_color);
    apply_font_size(chosen.size);

    // Redrawn on every acceptance, also with unchanged colours. The settings
    // are saved either way, but a picture that no longer matches them is the
    // news the user needs, so a failure replaces the saved message.
    if (audio_path && !audio_path->isEmpty()) {
        if (const auto drawn = draw_open_track(chosen.wave_color, chosen.wave_bg_color); !drawn) {
            show_status("設定を保存しましたが、波形を再描画できませんでした: " + drawn.error());
            return;
        }
    }
    show_status(QString("設定を保存しました (フォント: %1, 改行: %2, 波形色: %3, 背景: %4)")
                    .arg(chosen.size)
                    .arg(chosen.newline.toUpper(), chosen.wave_color, chosen.wave_bg_color));
}

void MainWindow::apply_font_size(int size) {
    // The application font is set unsized first: everything outside the
    // editing widgets below (transport buttons, status bar, dialogs) keeps
    // the default size.
    QFont font;
    QApplication::setFont(font);
    font.setPointSize(size);

    const QList<QWidget*> sized = {
        list_widget, edit_line,  edit_label, play_pos_label, time_label, volume_label,
        btn_apply,   btn_insert, btn_delete, footer,         meta_box,   ti,
        ar,          al,         by,         offset,
    };
    for (QWidget* widget : sized)
        widget->setFont(font);
    for (QLabel* label : meta_labels)
        label->setFont(font);
    audio_name_label->setFont(font);
}
