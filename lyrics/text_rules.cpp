#include "lyrics/text_rules.h"

bool is_lyric_whitespace(char32_t) { return false; }
bool is_blank(const QString& text) { return text.isEmpty(); }
QString trim_leading_whitespace(const QString& text) { return text; }
QStringList split_lines(const QString& text) { return {text}; }
