#pragma once

// Small audio files the waveform tests make for themselves.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sndfile.h>

#include <memory>
#include <vector>

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Interleaved samples written with libsndfile in the given major and sub format.
inline bool write_sound_file(const QString& path, const std::vector<float>& interleaved,
                             int channels, int rate, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    const std::unique_ptr<SNDFILE, SoundFileCloser> out(
        sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info));
    if (!out)
        return false;
    const auto frames = sf_count_t(interleaved.size() / channels);
    return sf_writef_float(out.get(), interleaved.data(), frames) == frames;
}

// Float WAV keeps every value exactly, so the decoded track is the input.
inline bool write_float_wav(const QString& path, const std::vector<float>& mono) {
    return write_sound_file(path, mono, 1, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

// MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz, mono, with empty side
// information: each decodes to 1152 samples of silence.
inline QByteArray silent_mp3(int frames) {
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    return frame.repeated(frames);
}

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
