#pragma once

#include <QString>

struct TrackError;

// The sentences the window shows for the libraries' typed errors, in one place.

// Why a track could not be read or drawn: a short reason, no longer than a
// status bar line.
QString error_text(const TrackError& error);
