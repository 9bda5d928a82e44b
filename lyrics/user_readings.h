#pragma once

#include "lyrics/reading_analyser.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The readings the user corrected, kept in a file of their own so that a
// correction holds for every later line, file and run. A correction names
// characters, not words: 一人 corrected to ひとり applies wherever the
// analyser cut 一人 into 一 and 人 too.
//
// The file is UTF-8 text, one correction a line: the characters, a tab,
// the reading in hiragana.
class UserReadings {
  public:
    // The corrections in `path`; none when the file does not exist yet. An
    // unreadable file gives its reason.
    static std::optional<UserReadings> load(const QString& path, QString* problem = nullptr);
    // False with the reason when the file could not be written.
    bool save(const QString& path, QString* problem = nullptr) const;

    // An empty reading forgets the correction.
    void set(const QString& text, const QString& reading);
    QString reading_of(const QString& text) const { return entries.value(text); }
    qsizetype size() const { return entries.size(); }

    // The words with the corrections applied: where a run of whole words
    // spells corrected characters, they become one word with the corrected
    // reading, the analyser's reading kept as an alternative. The longest
    // correction wins; a correction never cuts into a word.
    QList<AnalysedWord> apply(const QList<AnalysedWord>& words) const;

  private:
    QHash<QString, QString> entries;
    qsizetype longest = 0;
};
