/*
 * Runs a reaction-time measurement. start() writes a click track into a temporary folder, loads it
 * into the dialog's own player and plays it, and keyPressEvent() records the player's position on
 * each Enter that is not an auto-repeat while running. A 50 ms timer calls check_end(), which
 * calls finish() once playback passes the last click by half a gap or the engine reports Ended.
 * finish() stops the player and hands the presses, the click positions and the playback rate to
 * tap_stats. With a result the store button is enabled, and accepting leaves that result in stats
 * for result().
 */
#include "app/calibration_dialog.h"

#include "app/error_text.h"
#include "playback/audio_engine.h"
#include "playback/audio_player.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int CLICKS = 16;
constexpr qint64 FIRST_CLICK_MS = 1500;
constexpr qint64 CLICK_GAP_MS = 1000;
constexpr int NEEDED = 8;

QPushButton* plain_button(const QString& text) {
    // Enter is the key being measured: no button may take it as "default".
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

std::vector<qint64> CalibrationDialog::click_positions() {
    std::vector<qint64> clicks;
    for (int i = 0; i < CLICKS; ++i)
        clicks.push_back(FIRST_CLICK_MS + CLICK_GAP_MS * i);
    return clicks;
}

CalibrationDialog::CalibrationDialog(std::unique_ptr<AudioPlayer> player, QWidget* parent)
    : QDialog(parent), player(std::move(player)) {
    setWindowTitle(QStringLiteral("打鍵補正の測定"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("「開始」を押すとクリック音が %1 回鳴ります。\n"
                                  "音が聞こえたらすぐに Enter を押してください (%2 回以上)。")
                       .arg(CLICKS)
                       .arg(NEEDED)));
    status_label = new QLabel;
    status_label->setObjectName(QStringLiteral("calibration_status"));
    layout->addWidget(status_label);

    start_button = plain_button(QStringLiteral("開始"));
    start_button->setObjectName(QStringLiteral("calibration_start"));
    store_button = plain_button(QStringLiteral("平均を保存"));
    store_button->setObjectName(QStringLiteral("calibration_store"));
    store_button->setEnabled(false);
    QPushButton* close_button = plain_button(QStringLiteral("閉じる"));
    connect(start_button, &QPushButton::clicked, this, &CalibrationDialog::start);
    connect(store_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_button);
    buttons->addWidget(store_button);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);

    timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, &CalibrationDialog::check_end);
}

CalibrationDialog::~CalibrationDialog() = default;

void CalibrationDialog::start() {
    const QString path = folder.filePath(QStringLiteral("clicks.wav"));
    const auto clicks = click_positions();
    // The track runs 1500 ms past the last click, 18000 ms here, leaving room for late presses.
    if (!folder.isValid() || !write_click_track(path, clicks, clicks.back() + 1500)) {
        status_label->setText(QStringLiteral("クリック音を用意できませんでした"));
        return;
    }
    if (const auto refused = player->load(path)) {
        status_label->setText(error_text(*refused));
        return;
    }
    // Earlier presses and the result are cleared only after the track has loaded, so a failed
    // start keeps the previous measurement.
    presses.clear();
    stats.reset();
    store_button->setEnabled(false);
    start_button->setEnabled(false);
    running = true;
    player->play_pause();
    status_label->setText(QStringLiteral("測定中… (0 回)"));
    // Focus goes to the dialog itself, so Enter reaches keyPressEvent rather than a button.
    setFocus();
    timer->start();
}

void CalibrationDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (running && !event->isAutoRepeat()) {
            // The player's heard position: what the press answered.
            presses.push_back(player->get_time_ms());
            status_label->setText(QStringLiteral("測定中… (%1 回)").arg(presses.size()));
        }
        // Enter is consumed even when idle, so QDialog's own Enter handling never runs.
        return;
    }
    QDialog::keyPressEvent(event);
}

void CalibrationDialog::check_end() {
    if (!running)
        return;
    const qint64 position = player->get_time_ms();
    // With the last click at 16500 ms, the end comes at 17000 ms of track time.
    if (position >= click_positions().back() + CLICK_GAP_MS / 2 ||
        player->media_player().state() == EngineState::Ended)
        finish();
}

void CalibrationDialog::finish() {
    running = false;
    timer->stop();
    // play_pause toggles, so it is called only while playing, which leaves the player stopped.
    if (player->is_playing())
        player->play_pause();
    start_button->setEnabled(true);
    stats = tap_stats(presses, click_positions(), player->get_rate(), NEEDED);
    if (!stats) {
        status_label->setText(
            QStringLiteral("クリックに合わせた打鍵が %1 回に足りません。もう一度測定してください。")
                .arg(NEEDED));
        return;
    }
    status_label->setText(QStringLiteral("平均 %1 ms、ばらつき %2 ms (%3 回)")
                              .arg(std::lround(stats->mean_ms))
                              .arg(std::lround(stats->spread_ms))
                              .arg(stats->count));
    store_button->setEnabled(true);
}
