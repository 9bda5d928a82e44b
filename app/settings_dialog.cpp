/*
 * Builds a modal settings form from values the caller passes in and hands the edited values back
 * through get_settings; it reads and writes no store. The constructor lays the widgets out in one
 * column and presets most of them. The unit split, the mora rules, the onset snap and the karaoke
 * tag get only defaults there, so a caller presets them afterwards through the three setters. The
 * two colour buttons keep the chosen colours in fields of their own rather than in a widget, and
 * the measure button runs a calibration dialog on a player made fresh by the caller's factory.
 */
#include "app/settings_dialog.h"

#include "app/calibration_dialog.h"
#include "app/settings_keys.h"
#include "playback/audio_player.h"

#include <QColorDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

#include <optional>

namespace {

QString wave_button_text(const QString& colour) {
    return "波形の色: " + colour;
}
QString bg_button_text(const QString& colour) {
    return "背景色: " + colour;
}

// The chooser opens at the colour the button shows (white when its text names
// no colour). Cancelling returns an invalid colour, which means "no change".
std::optional<QString> ask_colour(const QString& current, QWidget* parent) {
    const QColor start(current);
    const QColor chosen =
        QColorDialog::getColor(start.isValid() ? start : QColor(Qt::white), parent);
    if (!chosen.isValid())
        return std::nullopt;
    // name() gives the "#rrggbb" form, so a preset such as "lime" comes back as a hex string once
    // the user picks a colour.
    return chosen.name();
}

// A swatch of the colour beside the button's text; none for a text that names
// no colour.
void show_colour(QPushButton* button, const QString& text, const QString& colour) {
    button->setText(text);
    const QColor shown(colour);
    if (!shown.isValid()) {
        button->setIcon(QIcon());
        return;
    }
    // The pixmap takes the button's icon size, so the swatch fills exactly the slot the icon is
    // drawn in.
    QPixmap swatch(button->iconSize());
    swatch.fill(shown);
    QPainter frame(&swatch);
    frame.setPen(button->palette().color(QPalette::WindowText));
    // A one-pixel pen's rectangle reaches one pixel past its right and bottom edges, so the
    // rectangle shrinks by one; a 16×16 swatch gets an outline over pixels 0..15.
    frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    // Painting ends before the pixmap is copied into the icon.
    frame.end();
    button->setIcon(QIcon(swatch));
}

} // namespace

SettingsDialog::SettingsDialog(int current_size, const QString& current_newline,
                               const QString& wave_color, const QString& wave_bg_color,
                               QWidget* parent, int tap_compensation_ms,
                               PlayerFactory calibration_player, const QString& word_tag_format,
                               bool hold_to_sing)
    : QDialog(parent), wave_color(wave_color), wave_bg_color(wave_bg_color),
      calibration_player(std::move(calibration_player)) {
    setWindowTitle("設定");
    resize(300, 150);
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel("歌詞フォントサイズ:"));
    font_size_spin = new QSpinBox;
    // The range comes first so that a preset outside it lands on the nearest
    // bound instead of being cut to the default 0..99.
    font_size_spin->setRange(8, 48);
    font_size_spin->setValue(current_size);
    layout->addWidget(font_size_spin);

    btn_wave = new QPushButton;
    btn_wave->setObjectName(QStringLiteral("wave_color_button"));
    show_colour(btn_wave, wave_button_text(wave_color), wave_color);
    connect(btn_wave, &QPushButton::clicked, this, &SettingsDialog::select_wave_color);
    layout->addWidget(btn_wave);

    btn_bg = new QPushButton;
    btn_bg->setObjectName(QStringLiteral("wave_bg_color_button"));
    show_colour(btn_bg, bg_button_text(wave_bg_color), wave_bg_color);
    connect(btn_bg, &QPushButton::clicked, this, &SettingsDialog::select_wave_bg_color);
    layout->addWidget(btn_bg);

    layout->addWidget(new QLabel("改行コード:"));
    newline_combo = new QComboBox;
    newline_combo->addItems({"LF (Unix)", "CRLF (Windows)"});
    // Any value other than the CRLF key, including an empty one, shows LF.
    newline_combo->setCurrentIndex(
        current_newline == QLatin1StringView(settings_keys::NEWLINE_CRLF) ? 1 : 0);
    layout->addWidget(newline_combo);

    layout->addWidget(new QLabel("単語タグ形式:"));
    word_tag_combo = new QComboBox;
    word_tag_combo->setObjectName(QStringLiteral("word_tag_format"));
    // Each choice's value rides along as item data, and that data is what get_settings returns. A
    // format matching no choice leaves the first item current, which is the one that keeps each
    // file's own tags.
    for (const settings_keys::WordTagChoice& choice : settings_keys::WORD_TAG_CHOICES) {
        word_tag_combo->addItem(QString::fromUtf8(choice.label), QString::fromLatin1(choice.value));
        if (word_tag_format == QLatin1StringView(choice.value))
            word_tag_combo->setCurrentIndex(word_tag_combo->count() - 1);
    }
    layout->addWidget(word_tag_combo);
    hold_to_sing_box = new QCheckBox("押している間が発音");
    hold_to_sing_box->setObjectName(QStringLiteral("hold_to_sing"));
    hold_to_sing_box->setChecked(hold_to_sing);
    layout->addWidget(hold_to_sing_box);

    layout->addWidget(new QLabel("分割単位:"));
    unit_split_combo = new QComboBox;
    unit_split_combo->setObjectName(QStringLiteral("unit_split"));
    for (const settings_keys::UnitSplitChoice& choice : settings_keys::UNIT_SPLIT_CHOICES)
        unit_split_combo->addItem(QString::fromUtf8(choice.label),
                                  QString::fromLatin1(choice.value));
    layout->addWidget(unit_split_combo);
    // Adds each mora checkbox to the column in call order and names it for lookup by object name.
    const auto mora_box = [layout](const char* label, const char* name) {
        auto* box = new QCheckBox(QString::fromUtf8(label));
        box->setObjectName(QString::fromLatin1(name));
        layout->addWidget(box);
        return box;
    };
    sokuon_box = mora_box("促音を分ける (っ を 1 拍に)", "mora_split_sokuon");
    moraic_n_box = mora_box("撥音を分ける (ん を 1 拍に)", "mora_split_n");
    small_kana_box = mora_box("小さい仮名は前の拍に付ける", "mora_join_small_kana");
    long_vowel_box = mora_box("長音 (ー) は前の拍に付ける", "mora_join_long_vowel");
    // These defaults stand until the caller calls set_unit_split with the stored choice.
    set_unit_split(QStringLiteral("mora"), MoraRules());

    layout->addWidget(new QLabel("打鍵補正 (ms):"));
    auto* tap_row = new QHBoxLayout;
    tap_compensation_spin = new QSpinBox;
    tap_compensation_spin->setObjectName(QStringLiteral("tap_compensation"));
    tap_compensation_spin->setRange(-500, 1000);
    tap_compensation_spin->setValue(tap_compensation_ms);
    tap_row->addWidget(tap_compensation_spin, 1);
    btn_measure = new QPushButton("測定…");
    btn_measure->setObjectName(QStringLiteral("measure_tap_compensation"));
    // With an empty factory the button is hidden, and the slot checks again before doing anything.
    btn_measure->setVisible(bool(this->calibration_player));
    connect(btn_measure, &QPushButton::clicked, this, &SettingsDialog::measure_tap_compensation);
    tap_row->addWidget(btn_measure);
    layout->addLayout(tap_row);

    // After the reaction time is taken off, a stamp may move to where a
    // sound starts, if one starts this close.
    auto* snap_row = new QHBoxLayout;
    onset_snap_box = new QCheckBox("打鍵をオンセットに合わせる");
    onset_snap_box->setObjectName(QStringLiteral("snap_stamps_to_onsets"));
    snap_row->addWidget(onset_snap_box, 1);
    onset_snap_spin = new QSpinBox;
    onset_snap_spin->setObjectName(QStringLiteral("onset_snap_ms"));
    onset_snap_spin->setRange(10, 200);
    onset_snap_spin->setSingleStep(10);
    onset_snap_spin->setPrefix(QStringLiteral("±"));
    onset_snap_spin->setSuffix(QStringLiteral(" ms"));
    // The spin starts at the stored default with its checkbox off, so it stays disabled until the
    // box is ticked or set_onset_snap turns it on.
    onset_snap_spin->setValue(settings_keys::ONSET_SNAP_MS.fallback);
    onset_snap_spin->setAccessibleName(QStringLiteral("オンセットに合わせる範囲"));
    onset_snap_spin->setEnabled(false);
    connect(onset_snap_box, &QCheckBox::toggled, onset_snap_spin, &QWidget::setEnabled);
    snap_row->addWidget(onset_snap_spin);
    layout->addLayout(snap_row);

    layout->addWidget(new QLabel("ASS カラオケの塗り方:"));
    karaoke_combo = new QComboBox;
    karaoke_combo->setObjectName(QStringLiteral("ass_karaoke_tag"));
    // kf is added first, so it is the fallback set_karaoke_tag uses for an unknown tag.
    karaoke_combo->addItem(QStringLiteral("\\kf (左から滑らかに)"), QStringLiteral("kf"));
    karaoke_combo->addItem(QStringLiteral("\\k (一語ずつ一度に)"), QStringLiteral("k"));
    karaoke_combo->addItem(QStringLiteral("\\ko (縁取りを一度に)"), QStringLiteral("ko"));
    layout->addWidget(karaoke_combo);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Accept and reject only close the dialog; the caller reads get_settings after an accepted
    // exec.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void SettingsDialog::select_wave_color() {
    // A cancelled chooser gives nullopt, which leaves both the colour and the button as they were.
    if (const auto chosen = ask_colour(wave_color, this)) {
        wave_color = *chosen;
        show_colour(btn_wave, wave_button_text(wave_color), wave_color);
    }
}

void SettingsDialog::select_wave_bg_color() {
    if (const auto chosen = ask_colour(wave_bg_color, this)) {
        wave_bg_color = *chosen;
        show_colour(btn_bg, bg_button_text(wave_bg_color), wave_bg_color);
    }
}

void SettingsDialog::measure_tap_compensation() {
    if (!calibration_player)
        return;
    // Each measurement gets a new player from the factory, owned by the calibration dialog, which
    // runs modally.
    CalibrationDialog measuring(calibration_player(), this);
    // Only an accepted run that produced a result changes the field. lround rounds halves away
    // from zero, so a mean of 123.5 becomes 124 and -2.5 becomes -3, and setValue then clamps the
    // result into -500..1000.
    if (measuring.exec() == QDialog::Accepted && measuring.result())
        tap_compensation_spin->setValue(int(std::lround(measuring.result()->mean_ms)));
}

ChosenSettings SettingsDialog::get_settings() const {
    // The combo's index 0 is LF and index 1 is CRLF, in the order the items were added.
    const char* newline = newline_combo->currentIndex() == 0 ? settings_keys::NEWLINE_LF
                                                             : settings_keys::NEWLINE_CRLF;
    // The brace list fills ChosenSettings by position, so its order must follow the struct's
    // declaration: the karaoke tag comes before the unit split there.
    return {font_size_spin->value(),
            QString::fromLatin1(newline),
            wave_color,
            wave_bg_color,
            tap_compensation_spin->value(),
            word_tag_combo->currentData().toString(),
            hold_to_sing_box->isChecked(),
            karaoke_combo->currentData().toString(),
            unit_split_combo->currentData().toString(),
            MoraRules{small_kana_box->isChecked(), long_vowel_box->isChecked(),
                      moraic_n_box->isChecked(), sokuon_box->isChecked()},
            onset_snap_box->isChecked(),
            onset_snap_spin->value()};
}

void SettingsDialog::set_unit_split(const QString& split, const MoraRules& rules) {
    // findData returns -1 for a value no item holds, and max turns that into 0; "syllable", for
    // example, shows the first choice, per mora.
    unit_split_combo->setCurrentIndex(std::max(0, unit_split_combo->findData(split)));
    sokuon_box->setChecked(rules.split_sokuon);
    moraic_n_box->setChecked(rules.split_moraic_n);
    small_kana_box->setChecked(rules.join_small_kana);
    long_vowel_box->setChecked(rules.join_long_vowel);
}

void SettingsDialog::set_onset_snap(bool on, int within_ms) {
    onset_snap_box->setChecked(on);
    onset_snap_spin->setValue(within_ms);
    // The explicit setEnabled keeps the spin in step even when setChecked changes nothing and so
    // emits no toggled signal. setValue clamps within_ms into 10..200, so 5 shows as 10.
    onset_snap_spin->setEnabled(on);
}

void SettingsDialog::set_karaoke_tag(const QString& tag) {
    // An unknown or empty tag finds -1 and shows item 0, \kf.
    karaoke_combo->setCurrentIndex(std::max(0, karaoke_combo->findData(tag)));
}
