#include "app/colour_text.h"

#include <QColor>

QString colour_or(const QString& text, const QString& fallback) {
    return QColor::isValidColorName(text) ? text : fallback;
}
