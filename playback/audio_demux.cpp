#include "playback/audio_demux.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

QByteArray read_at(int fd, qint64 offset, qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, bytes.data(), static_cast<size_t>(count), offset);
    bytes.truncate(n > 0 ? n : 0);
    return bytes;
}

// An ID3v2 tag's whole length (header, body, footer), 0 when there is none.
qint64 id3_length(QByteArrayView h) {
    if (h.size() < 10 || !h.startsWith("ID3"))
        return 0;
    qint64 body = 0;
    for (int i = 6; i < 10; ++i)
        body = (body << 7) | (static_cast<unsigned char>(h[i]) & 0x7F);
    const bool footer = (static_cast<unsigned char>(h[5]) & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

unsigned byte_at(QByteArrayView bytes, qsizetype i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
}

// The samples an MP3 encoder put before the music, as its LAME tag (in the
// Xing/Info frame at the start of `h`) records them, plus the decoder's own
// 529: what FFmpeg skips. 0 without a tag.
qint64 mp3_priming_ms(QByteArrayView h) {
    const unsigned version = (byte_at(h, 1) >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const unsigned rate_index = (byte_at(h, 2) >> 2) & 3;
    const bool mono = (byte_at(h, 3) >> 6) == 3;
    static constexpr int RATES[3] = {44100, 48000, 32000};
    if (version == 1 || rate_index == 3)
        return 0;
    const int sample_rate = RATES[rate_index] / (version == 3 ? 1 : version == 2 ? 2 : 4);
    const qsizetype side_info = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    qsizetype tag = 4 + side_info;
    if (h.size() < tag + 8 ||
        (!h.sliced(tag).startsWith("Xing") && !h.sliced(tag).startsWith("Info")))
        return 0;
    const unsigned flags = byte_at(h, tag + 7);
    tag += 8;
    tag += (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    if (tag + 24 > h.size())
        return 0;
    // FFmpeg reads the delay only after the names of the encoders known to
    // write it; in another encoder's header those bytes are something else.
    const QByteArrayView encoder = h.sliced(tag, 4);
    if (encoder != "LAME" && encoder != "Lavf" && encoder != "Lavc")
        return 0;
    const unsigned delay = (byte_at(h, tag + 21) << 4) | (byte_at(h, tag + 22) >> 4);
    return std::llround((delay + 529) * 1000.0 / sample_rate);
}

AudioDemux demux_for(QByteArrayView h) {
    const auto at = [h](qsizetype offset, const char* magic) {
        return h.size() >= offset + qsizetype(qstrlen(magic)) && h.sliced(offset).startsWith(magic);
    };
    if (at(0, "RIFF") && at(8, "WAVE"))
        return {"wav"};
    // libVLC's own Ogg reader took over six seconds to seek while playing;
    // its FLAC and MP4 readers report positions 100 ms apart in the same
    // music. FFmpeg's readers seek at once and agree.
    if (at(0, "OggS"))
        return {"avformat", "ogg", 0, 0};
    if (at(0, "fLaC"))
        return {"avformat", "flac", 0, 0};
    if (at(4, "ftyp"))
        return {"avformat", "mp4", 0, 0};
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        return {"aiff"};
    if (at(0, ".snd"))
        return {"au"};
    if (at(0, "caff"))
        return {"caf"};
    if (at(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"))
        return {"asf"};
    if (at(0, "\x1A\x45\xDF\xA3"))
        return {"mkv"};
    // Eleven set sync bits: an MPEG audio frame, or an ADTS (AAC) frame,
    // which has layer 0.
    if (h.size() >= 2 && static_cast<unsigned char>(h[0]) == 0xFF &&
        (static_cast<unsigned char>(h[1]) & 0xE0) == 0xE0) {
        // libVLC's own MPEG audio reader places seeks by the bitrate of the
        // first frames; in a file without a seek index (no Xing/Info header)
        // a seek made after the player sat paused for a second lands seconds
        // away, and the length it reports drifts. The FFmpeg reader lands
        // where asked and reports one length.
        if ((static_cast<unsigned char>(h[1]) & 0x06) != 0)
            return {"avformat", "mp3", mp3_priming_ms(h)};
        return {"es"};
    }
    return {};
}

} // namespace

AudioDemux audio_demux_for_file(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    const Descriptor guard{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};

    QByteArray head = read_at(fd, 0, 4096);
    // A tag says nothing of the format; what follows it does. Encoders pad
    // the gap before the first frame with zeros; the head is read again from
    // the frame on, so that the header after it is whole.
    if (const qint64 tag = id3_length(head); tag > 0) {
        head = read_at(fd, tag, 4096);
        qsizetype zeros = 0;
        while (zeros < head.size() && head[zeros] == '\0')
            ++zeros;
        if (zeros > 0)
            head = zeros < head.size() ? read_at(fd, tag + zeros, 4096) : QByteArray();
    }
    return demux_for(head);
}
