#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// `kantrel --help` laid out for a terminal. Qt's own layout counts every
// character as one column, so a Japanese name pushed its description out of
// line; here a wide character counts two, as terminals draw it.

// The columns the text takes in a terminal: East Asian wide and fullwidth
// characters two, combining marks none, everything else one.
int terminal_columns(QStringView text);

struct HelpEntry {
    QString names;       // "-h, --help", or an argument's name
    QString description; // wrapped to the terminal's width
};

// The whole help text: usage, description, options and arguments, each
// description starting in one column and wrapped within `width` columns.
QString command_line_help(const QString& usage, const QString& description,
                          const QList<HelpEntry>& options, const QList<HelpEntry>& arguments,
                          int width = 79);
