/*
 * Lets the user pick or type a word's reading in an editable combo box. accept() holds the dialog
 * open until the text is empty or all kana, and chosen_reading() turns that same trimmed text into
 * hiragana for the caller to read after exec().
 */
#include "app/reading_dialog.h"

#include "lyrics/kana.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ReadingDialog::ReadingDialog(const QString& word, const QString& reading,
                             const QStringList& alternatives, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("読みを編集"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("「%1」の読み (ひらがなかカタカナ):").arg(word)));
    readings = new QComboBox;
    readings->setObjectName(QStringLiteral("reading"));
    readings->setEditable(true);
    // The current reading goes first, so the box opens showing it, with the alternatives after it.
    readings->addItem(reading);
    readings->addItems(alternatives);
    layout->addWidget(readings);
    layout->addWidget(new QLabel(QStringLiteral(
        "直した読みは以後の行とファイルにも使います。空にすると辞書の読みに戻ります。")));
    problem = new QLabel;
    problem->setObjectName(QStringLiteral("reading_problem"));
    problem->setStyleSheet(QStringLiteral("color: red"));
    problem->hide();
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Routed to the overriding accept(), so OK runs the kana check; Cancel closes without it.
    connect(buttons, &QDialogButtonBox::accepted, this, &ReadingDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Selecting the shown reading lets typing replace it outright.
    readings->lineEdit()->selectAll();
}

QString ReadingDialog::chosen_reading() const {
    return to_hiragana(readings->currentText().trimmed());
}

void ReadingDialog::accept() {
    const QString reading = readings->currentText().trimmed();
    // An empty reading passes, since it means the dictionary's reading; otherwise the red message
    // shows and the dialog stays open.
    if (!reading.isEmpty() && !is_all_kana(reading)) {
        problem->setText(QStringLiteral("読みはひらがなかカタカナだけで入力してください"));
        problem->show();
        return;
    }
    QDialog::accept();
}
