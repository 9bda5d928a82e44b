#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;

// Asks how a word is read: one of the analyser's readings, or one typed in
// kana. Accepted only with a reading in kana, or empty to give the word back
// to the dictionary's reading.
class ReadingDialog : public QDialog {
    Q_OBJECT

  public:
    ReadingDialog(const QString& word, const QString& reading, const QStringList& alternatives,
                  QWidget* parent = nullptr);

    // In hiragana; empty for "as the dictionary reads it".
    QString chosen_reading() const;

    void accept() override;

  private:
    QComboBox* readings = nullptr;
    QLabel* problem = nullptr;
};
