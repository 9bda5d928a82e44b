#pragma once

#include <QList>
#include <QWidget>

class QAction;

// The rows of command buttons under the editor. It keeps no state: each
// button triggers one of the window's actions.
class FooterBar : public QWidget {
    Q_OBJECT

public:
    FooterBar(const QList<QList<QAction*>>& rows, QWidget* parent = nullptr);
};
