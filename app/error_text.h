#pragma once

#include <QString>

struct PlaybackError;

// The sentence the window shows for a failure reported by a library.
QString error_text(const PlaybackError& error);
