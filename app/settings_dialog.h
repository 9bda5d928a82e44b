#pragma once

#include "lyrics/mora_split.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class AudioPlayer;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// What the dialog hands back, in the order the caller stores it.
struct ChosenSettings {
    int size = 12;
    QString newline; // "lf" or "crlf"
    QString wave_color;
    QString wave_bg_color;
    int tap_compensation_ms = 0;
    QString word_tag_format; // a WORD_TAG_CHOICES value
    bool hold_to_sing = false;
    QString karaoke_tag = QStringLiteral("kf");  // how ASS exports sweep a word
    QString unit_split = QStringLiteral("mora"); // a UNIT_SPLIT_CHOICES value
    MoraRules mora_rules;
    bool snap_stamps_to_onsets = false;
    int onset_snap_ms = 60; // either side of the stamp
};

// Edits the lyric font size, the line end of written files and the two
// waveform colours. It reads and writes no store: the caller presets it and
// takes the result.
class SettingsDialog : public QDialog {
    Q_OBJECT

  public:
    // Makes the player the reaction-time measurement plays its clicks on.
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

    // Without a player factory the measurement is not offered.
    SettingsDialog(int current_size, const QString& current_newline, const QString& wave_color,
                   const QString& wave_bg_color, QWidget* parent = nullptr,
                   int tap_compensation_ms = 0, PlayerFactory calibration_player = {},
                   const QString& word_tag_format = {}, bool hold_to_sing = false);

    ChosenSettings get_settings() const;
    // "k", "kf" or "ko"; anything else shows the default, \kf.
    void set_karaoke_tag(const QString& tag);
    // A UNIT_SPLIT_CHOICES value (anything else shows per mora) and the rules.
    void set_unit_split(const QString& split, const MoraRules& rules);
    void set_onset_snap(bool on, int within_ms);

  public slots:
    void select_wave_color();
    void select_wave_bg_color();
    // Runs the reaction-time measurement; a stored mean lands in the field.
    void measure_tap_compensation();

  public:
    QSpinBox* font_size_spin = nullptr;
    QString wave_color;
    QPushButton* btn_wave = nullptr;
    QString wave_bg_color;
    QPushButton* btn_bg = nullptr;
    QComboBox* newline_combo = nullptr;
    QComboBox* word_tag_combo = nullptr;
    QCheckBox* hold_to_sing_box = nullptr;
    QSpinBox* tap_compensation_spin = nullptr;
    QComboBox* karaoke_combo = nullptr;
    QComboBox* unit_split_combo = nullptr;
    QCheckBox* sokuon_box = nullptr;
    QCheckBox* moraic_n_box = nullptr;
    QCheckBox* small_kana_box = nullptr;
    QCheckBox* long_vowel_box = nullptr;
    QCheckBox* onset_snap_box = nullptr;
    QSpinBox* onset_snap_spin = nullptr;
    QPushButton* btn_measure = nullptr;

  private:
    PlayerFactory calibration_player;
};
