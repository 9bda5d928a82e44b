#pragma once

#include <QWidget>

class MainWindow;

// The three rows of command buttons under the editor. It keeps no state: each
// button runs a command of the window it belongs to.
class FooterBar : public QWidget {
    Q_OBJECT

public:
    explicit FooterBar(MainWindow* parent);
};
