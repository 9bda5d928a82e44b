#pragma once

#include "waveform/track_error.h"

#include <QString>

#include <expected>

// How long a track plays, in milliseconds, without decoding it: what the
// container states, or where its last packet ends when the container only
// guesses. For exports that need the length (a TTML body, a Lyricsfile), so
// it reads on the calling thread; a whole file's packets take a blink.
std::expected<qint64, TrackError> track_length_ms(const QString& path);
