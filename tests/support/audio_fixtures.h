#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>

// Writes a 16-bit PCM mono WAV of a sine tone, so tests need no fixture files
// and no encoder library.
inline bool write_sine_wav(const QString& path, double seconds, int sample_rate = 22050,
                           double frequency = 440.0, int amplitude = 12000) {
    const int samples = int(seconds * sample_rate);
    QByteArray data;
    data.resize(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const auto value =
            qint16(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / sample_rate)));
        qToLittleEndian(value, data.data() + 2 * i);
    }
    QByteArray header(44, '\0');
    char* h = header.data();
    memcpy(h, "RIFF", 4);
    qToLittleEndian(quint32(36 + data.size()), h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian(quint32(16), h + 16);
    qToLittleEndian(quint16(1), h + 20); // PCM
    qToLittleEndian(quint16(1), h + 22); // mono
    qToLittleEndian(quint32(sample_rate), h + 24);
    qToLittleEndian(quint32(sample_rate * 2), h + 28);
    qToLittleEndian(quint16(2), h + 32);
    qToLittleEndian(quint16(16), h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian(quint32(data.size()), h + 40);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(header + data) == header.size() + data.size();
}
