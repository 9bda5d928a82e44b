#pragma once

#include <QGroupBox>

#include "lyrics/lrc_text.h"

class QLineEdit;

// The box of the five header fields written at the top of the LRC file.
class HeaderFields : public QGroupBox {
    Q_OBJECT

  public:
    explicit HeaderFields(QWidget* parent = nullptr);

    LrcHeader header() const;
    void show_header(const LrcHeader& header);

  signals:
    // A field's text changed, by the user or by show_header.
    void edited();

  private:
    QLineEdit* ti = nullptr;
    QLineEdit* ar = nullptr;
    QLineEdit* al = nullptr;
    QLineEdit* by = nullptr;
    QLineEdit* offset = nullptr;
};
