#pragma once

#include <QStringList>

// kantrel --export FORMAT LYRICS_FILE [--audio TRACK] [-o OUT]: the export of
// the window without one, for scripts and batch work. Needs a core
// application object and no display.

// The arguments after "--export" (the format first). Returns the exit code:
// 0 written, 1 a file could not be read or written, 2 the arguments are
// wrong. Whatever went wrong is said on standard error in Japanese, and
// nothing is left half-written.
int run_export_command(const QStringList& arguments);

// The usage line --help shows.
QString export_command_usage();
