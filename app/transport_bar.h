#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QSlider;

// The playback controls under the waveform: the position slider, the clock,
// play/pause, the rate buttons and field, and the volume. It shows what the
// window tells it and reports what the user does; the player is the window's.
class TransportBar : public QWidget {
    Q_OBJECT

  public:
    // The slider's range: its value is the position in thousandths of the
    // track.
    static constexpr int SLIDER_SCALE = 1000;

    struct Actions {
        QAction* play_pause;
        QAction* rate_down;
        QAction* rate_reset;
        QAction* rate_up;
    };

    // volume: where the volume slider starts; setting it reports nothing.
    TransportBar(const Actions& actions, int volume, QWidget* parent = nullptr);
    ~TransportBar() override;

    // Moves the slider without reporting a seek.
    void show_position(int thousandths);
    void show_clock(const QString& text);
    void show_rate(const QString& text);
    QString rate_text() const;

  signals:
    // The user moved the position slider.
    void seek_requested(int thousandths);
    // The rate field lost the focus or its text was confirmed.
    void rate_entered();
    void volume_changed(int volume);

  private:
    QSlider* slider = nullptr;
    QLabel* play_pos_label = nullptr;
    QLabel* time_label = nullptr;
    QLineEdit* rate_input = nullptr;
    QSlider* volume_slider = nullptr;
    QLabel* volume_label = nullptr;
};
