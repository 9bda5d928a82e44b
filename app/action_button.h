#pragma once

class QAction;
class QPushButton;
class QWidget;

// A push button that shows the action's text and triggers the action when
// clicked. Not a tool button bound to the action: the window keeps the look of
// plain push buttons, and the text is read once, as the action's text never
// changes.
QPushButton* make_action_button(QAction* action, QWidget* parent = nullptr);
