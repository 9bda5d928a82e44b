#pragma once

#include <QFont>
#include <QLibraryInfo>
#include <QString>

#include <memory>

class QTranslator;

// Qt's own texts (the standard buttons, the file and colour dialogs) in
// Japanese, read from the folder Qt's translations are installed in. No
// translator when the file is missing: Qt then speaks English, and the
// program runs as before. The translator stays installed while it lives.
std::unique_ptr<QTranslator>
install_qt_japanese(const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

// The application's font with one Japanese family first. A face that has
// Latin letters, digits, kana and kanji draws a whole line, so the time tag
// of every row is set in the same glyphs; a Latin-only face would let Qt
// borrow a fallback face for some runs and not others.
QFont japanese_ui_font();
