#pragma once

#include <QtGlobal>

#include <span>

class QString;

// Writes 16-bit PCM mono samples as a WAV file: what the engine plays without
// any codec. False when the file could not be written whole.
bool write_wav(const QString& path, std::span<const qint16> samples, int sample_rate);
