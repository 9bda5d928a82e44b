/*
 * Lays out one line edit per LRC header tag and converts between those fields and an LrcHeader.
 * show_header fills the fields and header() reads them back in the same order. Every field's
 * textChanged feeds the single edited signal.
 */
#include "app/header_fields.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

HeaderFields::HeaderFields(QWidget* parent) : QGroupBox(QStringLiteral("メタ情報"), parent) {
    setObjectName(QStringLiteral("header_fields"));
    setAccessibleName(QStringLiteral("メタ情報"));
    auto* form = new QFormLayout(this);
    // Each row holds the address of the member it creates, so the loop both builds the form and
    // sets ti, ar, al, by and offset, with object names such as "header_ti".
    const struct {
        const char* label;
        const char* tag;
        QLineEdit** field;
    } rows[] = {
        {"タイトル [ti]", "ti", &ti},
        {"アーティスト [ar]", "ar", &ar},
        {"アルバム [al]", "al", &al},
        {"作成者 [by]", "by", &by},
        {"オフセット [offset]", "offset", &offset},
    };
    for (const auto& row : rows) {
        *row.field = new QLineEdit;
        (*row.field)->setObjectName(QStringLiteral("header_") + QLatin1StringView(row.tag));
        form->addRow(new QLabel(QString::fromUtf8(row.label)), *row.field);
        connect(*row.field, &QLineEdit::textChanged, this, &HeaderFields::edited);
    }
}

LrcHeader HeaderFields::header() const {
    return {ti->text(), ar->text(), al->text(), by->text(), offset->text()};
}

void HeaderFields::show_header(const LrcHeader& header) {
    ti->setText(header.ti);
    ar->setText(header.ar);
    al->setText(header.al);
    by->setText(header.by);
    offset->setText(header.offset);
}
