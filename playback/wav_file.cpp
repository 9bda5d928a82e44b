/*
 * Builds the 44-byte header for 16-bit mono PCM, follows it with the samples in little-endian
 * order, and writes the whole buffer to path in one call.
 */
#include "playback/wav_file.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cstring>

bool write_wav(const QString& path, std::span<const qint16> samples, int sample_rate) {
    // 44 header bytes plus 2 bytes per sample.
    QByteArray bytes(44 + 2 * qsizetype(samples.size()), Qt::Uninitialized);
    char* h = bytes.data();
    const auto data_size = quint32(2 * samples.size());
    std::memcpy(h, "RIFF", 4);
    // The RIFF size counts everything after its own first 8 bytes: the 36 remaining header bytes
    // plus the data.
    qToLittleEndian(quint32(36 + data_size), h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian(quint32(16), h + 16);
    qToLittleEndian(quint16(1), h + 20); // PCM
    qToLittleEndian(quint16(1), h + 22); // mono
    qToLittleEndian(quint32(sample_rate), h + 24);
    // Byte rate is the sample rate times 2 bytes per frame, e.g. 44100 gives 88200. Block align is
    // 2 and bits per sample is 16.
    qToLittleEndian(quint32(sample_rate * 2), h + 28);
    qToLittleEndian(quint16(2), h + 32);
    qToLittleEndian(quint16(16), h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian(data_size, h + 40);
    qToLittleEndian<qint16>(samples.data(), qsizetype(samples.size()), h + 44);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
