#include "playback/audio_demux.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

AudioDemux demux_for(QByteArrayView h) {
    const auto at = [h](qsizetype offset, const char* magic) {
        return h.size() >= offset + qsizetype(qstrlen(magic)) && h.sliced(offset).startsWith(magic);
    };
    if (at(0, "RIFF") && at(8, "WAVE"))
        return {"wav"};
    if (at(0, "OggS"))
        return {"ogg"};
    if (at(0, "fLaC"))
        return {"flacsys"};
    if (at(4, "ftyp"))
        return {"mp4"};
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
            return {"avformat", "mp3"};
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
    // the gap before the first frame with zeros.
    if (const qint64 tag = id3_length(head); tag > 0) {
        head = read_at(fd, tag, 4096);
        qsizetype zeros = 0;
        while (zeros < head.size() && head[zeros] == '\0')
            ++zeros;
        head.remove(0, zeros);
    }
    return demux_for(head);
}
