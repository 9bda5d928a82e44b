/*
 * Builds the footer's rows of buttons, one button per action, and keeps each button at least as
 * wide as its text. Widths are measured again when the bar is shown and on every font or style
 * change, since both change the text's width.
 */
#include "app/footer_bar.h"

#include "app/action_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

FooterBar::FooterBar(const QList<QList<QAction*>>& rows, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("footer"));
    setAccessibleName(QStringLiteral("操作ボタン"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    for (const auto& row : rows) {
        auto* row_layout = new QHBoxLayout;
        for (QAction* action : row) {
            QPushButton* button = make_action_button(action, this);
            button->setMinimumWidth(120);
            button->setMaximumWidth(300);
            row_layout->addWidget(button);
        }
        layout->addLayout(row_layout);
    }
    // The stretch after the rows takes any extra height, so the button rows stay packed at the
    // top.
    layout->addStretch(0);
}

void FooterBar::showEvent(QShowEvent* event) {
    fit_buttons_to_text();
    QWidget::showEvent(event);
}

void FooterBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit_buttons_to_text();
    QWidget::changeEvent(event);
}

void FooterBar::fit_buttons_to_text() {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setMinimumWidth(120); // lets sizeHint measure the text alone
        // For example, a hint of 150 pixels sets 150, while a hint of 90 keeps the 120 floor.
        button->setMinimumWidth(std::max(120, button->sizeHint().width()));
    }
}
