#pragma once

#include "playback/wav_file.h"

#include <QString>

#include <cmath>
#include <vector>

// Writes a 16-bit PCM mono WAV of a sine tone, so tests need no fixture files
// and no encoder library.
inline bool write_sine_wav(const QString& path, double seconds, int sample_rate = 22050,
                           double frequency = 440.0, int amplitude = 12000) {
    std::vector<qint16> samples(std::size_t(seconds * sample_rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(
            std::lround(amplitude * std::sin(2 * M_PI * frequency * double(i) / sample_rate)));
    return write_wav(path, samples, sample_rate);
}
