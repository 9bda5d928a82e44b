#pragma once

#include <QString>
#include <QStringList>

// The one whitespace set and the one set of line breaks used wherever lyric
// text is trimmed, tested for blankness or split into lines. U+200B and
// U+FEFF are text, not whitespace.

bool is_lyric_whitespace(char32_t c);

// True when the text is empty or holds only whitespace.
bool is_blank(const QString& text);

// The text without the whitespace at its start; trailing whitespace stays.
QString trim_leading_whitespace(const QString& text);

// Splits at LF, CR, CR LF (one break), VT, FF, FS, GS, RS, NEL, LS and PS.
// The breaks are dropped; a break at the very end makes no empty last line.
QStringList split_lines(const QString& text);
