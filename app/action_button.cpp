/*
 * Builds a push button labelled with the action's text and named after the action, whose clicks
 * trigger that action.
 */
#include "app/action_button.h"

#include <QAction>
#include <QPushButton>

QPushButton* make_action_button(QAction* action, QWidget* parent) {
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(action->objectName() + QStringLiteral("_button"));
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
    return button;
}
