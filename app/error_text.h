#pragma once

#include <QString>

struct FileError;

// The Japanese sentences for the libraries' typed errors, kept in one place.
// The operating system's own text appears only for causes without a
// sentence of their own.

QString error_text(const FileError& error);
