#pragma once

#include "playback/tap_timing.h"

#include <QDialog>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

class AudioPlayer;
class QLabel;
class QPushButton;
class QTimer;

// Measures the user's reaction time: plays a click track on a player of its
// own (the open track is left alone), the user presses Enter on each click,
// and the lateness of the presses against the clicks as heard is summed up.
// Accepting means "store the mean".
class CalibrationDialog : public QDialog {
    Q_OBJECT

  public:
    // Where the clicks are in the track it plays, in track milliseconds.
    static std::vector<qint64> click_positions();

    CalibrationDialog(std::unique_ptr<AudioPlayer> player, QWidget* parent = nullptr);
    ~CalibrationDialog() override;

    std::optional<TapStats> result() const { return stats; }

  public slots:
    void start();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void check_end();
    void finish();

    std::unique_ptr<AudioPlayer> player;
    QTemporaryDir folder;
    bool running = false;
    std::vector<qint64> presses;
    std::optional<TapStats> stats;

    QLabel* status_label = nullptr;
    QPushButton* start_button = nullptr;
    QPushButton* store_button = nullptr;
    QTimer* timer = nullptr;
};
