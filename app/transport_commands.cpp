#include "app/main_window.h"

#include "app/rate_text.h"
#include "app/settings_keys.h"
#include "app/transport_bar.h"
#include "playback/audio_player.h"

#include <QMessageBox>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 MS_PER_SECOND = 1000;
constexpr double LOWEST_RATE = 0.5;
constexpr double HIGHEST_RATE = 5.0;

QString rate_changed_message(double rate) {
    return QStringLiteral("再生速度を %1x に変更しました").arg(format_rate(rate));
}

} // namespace

void MainWindow::on_slider_changed(int value) {
    if (!audio_path || audio_path->isEmpty())
        return;
    const qint64 duration = player->get_duration_ms();
    if (duration <= 0)
        return;
    // Divide first, then scale: this order decides the last millisecond
    // (9/1000 is stored just below 0.009, so 3000 ms gives 26, not 27).
    const double q = double(value) / TransportBar::SLIDER_SCALE;
    const double p = double(duration) * q;
    replaying = false; // the user moved on: a line replay no longer pauses
    player->set_time_ms(qint64(std::trunc(p)));
}

void MainWindow::skip_seconds(int sec) {
    const qint64 position = player->get_time_ms();
    qint64 target = std::max<qint64>(0, position + qint64(sec) * MS_PER_SECOND);
    const qint64 duration = player->get_duration_ms();
    if (duration > 0)
        target = std::min(target, duration - 1);
    replaying = false; // the user moved on: a line replay no longer pauses
    player->set_time_ms(target);
}

void MainWindow::adjust_rate(double delta) {
    // Step from the rate the engine accepted, not from the text in the field.
    change_rate(std::max(LOWEST_RATE, std::min(HIGHEST_RATE, player->get_rate() + delta)));
}

void MainWindow::change_rate(double rate) {
    player->set_rate(rate);
    transport->show_rate(format_rate(rate));
    show_status(rate_changed_message(rate));
}

void MainWindow::apply_rate_input() {
    const std::optional<double> rate = parse_rate_text(transport->rate_text());
    if (!rate) {
        show_status(QStringLiteral("無効な値です。0.5\u301c5.0の範囲の数値で指定してください。"));
        return;
    }
    if (*rate < LOWEST_RATE || *rate > HIGHEST_RATE) {
        QMessageBox::warning(
            this, QStringLiteral("範囲外"),
            QStringLiteral("再生速度は 0.5x \uff5e 5.0x の範囲で指定してください。"));
        transport->show_rate(format_rate(player->get_rate()));
        return;
    }
    change_rate(*rate);
}

void MainWindow::on_volume_changed(int value) {
    player->media_player().set_volume(value);
    settings.setValue(settings_keys::VOLUME.name, value);
}
