#include "app/main_window.h"

#include "app/colour_text.h"
#include "app/footer_bar.h"
#include "app/header_fields.h"
#include "app/japanese_ui.h"
#include "app/lyric_pane.h"
#include "app/settings_dialog.h"
#include "app/settings_keys.h"
#include "app/transport_bar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFont>
#include <QLabel>

void MainWindow::open_settings() {
    using namespace settings_keys;
    const auto colour = [this](TextKey key) {
        return colour_or(stored_text(settings, key), QString::fromUtf8(key.fallback));
    };
    SettingsDialog dialog(stored_int(settings, LYRICS_FONT_SIZE), stored_text(settings, NEWLINE),
                          colour(WAVE_COLOR), colour(WAVE_BG_COLOR), this,
                          stored_int(settings, TAP_COMPENSATION), calibration_player);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const ChosenSettings chosen = dialog.get_settings();
    settings.setValue(LYRICS_FONT_SIZE.name, chosen.size);
    settings.setValue(NEWLINE.name, chosen.newline);
    settings.setValue(WAVE_COLOR.name, chosen.wave_color);
    settings.setValue(TAP_COMPENSATION.name, chosen.tap_compensation_ms);
    settings.setValue(WAVE_BG_COLOR.name, chosen.wave_bg_color);
    apply_font_size(chosen.size);
    fit_to_screen();

    // Redrawn on every acceptance, also with unchanged colours. The settings
    // are saved either way, but a picture that no longer matches them is the
    // news the user needs, so a failure replaces the saved message.
    if (audio_path && !audio_path->isEmpty()) {
        if (const auto drawn = draw_open_track(chosen.wave_color, chosen.wave_bg_color); !drawn) {
            show_status(QStringLiteral("設定を保存しましたが、波形を再描画できませんでした: ") +
                        drawn.error());
            return;
        }
    }
    show_status(QStringLiteral("設定を保存しました (フォント: %1, 改行: %2, 波形色: %3, 背景: %4)")
                    .arg(chosen.size)
                    .arg(chosen.newline.toUpper(), chosen.wave_color, chosen.wave_bg_color));
}

void MainWindow::apply_font_size(int size) {
    // The application font is set unsized first: everything outside the
    // editing widgets below (the transport, the footer, the status bar,
    // dialogs) keeps the default size, so that a large lyric font cannot push
    // the controls out of the window.
    QFont font = japanese_ui_font();
    QApplication::setFont(font);
    footer->fit_buttons_to_text();
    font.setPointSize(size);

    lyric_pane->set_text_font(font);
    for (QWidget* widget :
         {static_cast<QWidget*>(header_fields), static_cast<QWidget*>(audio_name_label)})
        widget->setFont(font);
}

void MainWindow::fit_to_screen() {
    const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown_on)
        return;
    // The frame is the window manager's; what is left of the screen is ours.
    const QSize frame = frameGeometry().size() - size();
    const QSize room = shown_on->availableGeometry().size() - frame;
    setMaximumSize(room);
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
}
