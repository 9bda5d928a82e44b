#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;
class QSpinBox;

// What the dialog hands back, in the order the caller stores it.
struct ChosenSettings {
    int size = 12;
    QString newline; // "lf" or "crlf"
    QString wave_color;
    QString wave_bg_color;
};

// Edits the lyric font size, the line end of written files and the two
// waveform colours. It reads and writes no store: the caller presets it and
// takes the result.
class SettingsDialog : public QDialog {
    Q_OBJECT

  public:
    SettingsDialog(int current_size, const QString& current_newline, const QString& wave_color,
                   const QString& wave_bg_color, QWidget* parent = nullptr);

    ChosenSettings get_settings() const;

  public slots:
    void select_wave_color();
    void select_wave_bg_color();

  public:
    QSpinBox* font_size_spin = nullptr;
    QString wave_color;
    QPushButton* btn_wave = nullptr;
    QString wave_bg_color;
    QPushButton* btn_bg = nullptr;
    QComboBox* newline_combo = nullptr;
};
