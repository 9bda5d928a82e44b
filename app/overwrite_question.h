#pragma once

#include <QString>

class QWidget;

// Whether a file may be written at `path`: yes when nothing is there, else
// the user's answer to "上書き確認" (a link in the way counts as a file).
bool may_replace(QWidget* parent, const QString& path);
