#include "app/transport_bar.h"

#include "app/action_button.h"
#include "app/rate_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

TransportBar::TransportBar(const Actions& actions, int volume, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("transport_bar"));
    setAccessibleName(QStringLiteral("再生操作"));

    slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("position_slider"));
    slider->setRange(0, SLIDER_SCALE);
    connect(slider, &QSlider::valueChanged, this, &TransportBar::seek_requested);
    auto* time_slider_row = new QHBoxLayout;
    play_pos_label = new QLabel(QStringLiteral("再生位置:"));
    time_slider_row->addWidget(play_pos_label);
    time_slider_row->addWidget(slider, 1);

    time_label = new QLabel(QStringLiteral("00:00 / 00:00"));
    time_label->setObjectName(QStringLiteral("clock"));
    time_label->setAlignment(Qt::AlignCenter);

    QPushButton* play_pause = make_action_button(actions.play_pause);

    rate_input = new QLineEdit(QStringLiteral("1.0"));
    rate_input->setObjectName(QStringLiteral("rate_field"));
    rate_input->setFixedWidth(60);
    // Not QDoubleValidator: under a comma locale it takes "2.5" for 25 with a
    // group separator and rewrites it in exponent form. The field accepts
    // both marks in every locale; the window reads the text itself.
    rate_input->setValidator(
        new QRegularExpressionValidator(QRegularExpression(rate_field_pattern()), rate_input));
    rate_input->setAlignment(Qt::AlignCenter);
    connect(rate_input, &QLineEdit::editingFinished, this, &TransportBar::rate_entered);
    auto* rate_row = new QHBoxLayout;
    for (QAction* action : {actions.rate_down, actions.rate_reset, actions.rate_up})
        rate_row->addWidget(make_action_button(action));
    rate_row->addWidget(new QLabel(QStringLiteral("速度:")));
    rate_row->addWidget(rate_input);

    // The slider is set before its signal is connected, so start-up neither
    // reports the stored volume nor has it written back.
    volume_slider = new QSlider(Qt::Horizontal);
    volume_slider->setObjectName(QStringLiteral("volume_slider"));
    volume_slider->setRange(0, 100);
    volume_slider->setValue(volume);
    connect(volume_slider, &QSlider::valueChanged, this, &TransportBar::volume_changed);
    volume_slider->setToolTip(QStringLiteral("音量"));
    volume_label = new QLabel(QStringLiteral("\u3000音量\u3000:"));
    auto* volume_slider_row = new QHBoxLayout;
    volume_slider_row->addWidget(volume_label);
    volume_slider_row->addWidget(volume_slider, 1);

    // No margins of its own: the rows line up with the rest of the column.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(time_slider_row);
    layout->addWidget(time_label);
    layout->addWidget(play_pause);
    layout->addLayout(rate_row);
    layout->addLayout(volume_slider_row);
}

TransportBar::~TransportBar() {
    // Children are destroyed after this body has run; the rate field losing
    // the focus then must not report an entry to a half-destroyed window.
    rate_input->blockSignals(true);
}

void TransportBar::show_position(int thousandths) {
    const QSignalBlocker blocker(slider);
    slider->setValue(thousandths);
}

void TransportBar::show_clock(const QString& text) {
    time_label->setText(text);
}

void TransportBar::show_rate(const QString& text) {
    rate_input->setText(text);
}

QString TransportBar::rate_text() const {
    return rate_input->text();
}
