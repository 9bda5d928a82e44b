#pragma once

#include <QSettings>
#include <QString>

// A stored whole number (volume, font size). The program writes only whole
// numbers there, but the store can be edited by hand: anything that does not
// read as one falls back to the default.
inline int stored_int(const QSettings& settings, const QString& key, int fallback) {
    bool ok = false;
    const int value = settings.value(key, fallback).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}
