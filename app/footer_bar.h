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

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  public:
    // Never narrower than 120 pixels nor than its own text, so a narrow
    // window cuts none; measured again whenever the font or style changes,
    // and by the window when it sets the application font.
    void fit_buttons_to_text();
};
