#pragma once

#include <QString>

// A stored colour text when it names a colour, else the fallback. The store
// can be edited by hand, and a text that is not a colour would otherwise
// reach the button and then fail the redraw after the dialog is accepted.
QString colour_or(const QString& text, const QString& fallback);
