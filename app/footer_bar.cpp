#include "app/footer_bar.h"

#include "app/action_button.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

FooterBar::FooterBar(const QList<QList<QAction*>>& rows, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("footer"));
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
    layout->addStretch(0);
}
