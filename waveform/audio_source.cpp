#include "waveform/audio_source.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Demuxers of plain audio files: each reads the one file it is given. Lists,
// playlists, streaming manifests and image sequences are left out because
// they open further inputs named inside the file; an allow-list keeps any
// such demuxer added to FFmpeg later out as well.
constexpr const char* AUDIO_DEMUXERS =
    "mp3,wav,w64,ogg,flac,mov,mp4,m4a,aac,matroska,webm,aiff,caf,au,ac3,eac3,asf,wv,ape,tta,mpc,"
    "mpc8,amr,amrnb,amrwb,dts,truehd,voc";

TrackError error(TrackError::Code code, const QString& detail = {}) {
    return TrackError{code, detail};
}

// Any nested open (a reference, a playlist entry, an external track) fails:
// the demuxers above have no need of one.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

} // namespace

// The descriptor and the FFmpeg I/O context over it. Reads use pread, so the
// descriptor's own offset never matters.
struct AudioSource::Reader {
    int fd = -1;
    qint64 pos = 0;
    qint64 size = 0;
    AVIOContext* io = nullptr;

    ~Reader() {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (fd >= 0)
            ::close(fd);
    }

    static int read(void* opaque, uint8_t* buffer, int wanted) {
        auto* self = static_cast<Reader*>(opaque);
        for (;;) {
            const ssize_t got = ::pread(self->fd, buffer, size_t(wanted), off_t(self->pos));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return AVERROR(errno);
            if (got == 0)
                return AVERROR_EOF;
            self->pos += got;
            return int(got);
        }
    }

    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<Reader*>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return self->size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += self->pos;
            break;
        case SEEK_END:
            offset += self->size;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (offset < 0)
            return AVERROR(EINVAL);
        self->pos = offset;
        return offset;
    }
};

AudioSource::AudioSource(AudioSource&&) noexcept = default;
AudioSource::~AudioSource() {
    // The demuxer reads through the reader: it goes first.
    demuxer.reset();
}

qint64 AudioSource::position() const {
    return demuxer && demuxer->pb ? avio_tell(demuxer->pb) : 0;
}

std::expected<AudioSource, TrackError> AudioSource::open(const QString& path) {
    using Code = TrackError::Code;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return std::unexpected(error(Code::NotFound));
    if (info.isDir())
        return std::unexpected(error(Code::IsFolder));
    // Judged before opening: opening a pipe for reading waits for a writer,
    // and a pipe or device may never end.
    if (!info.isFile())
        return std::unexpected(error(Code::NotRegularFile));
    if (info.size() == 0)
        return std::unexpected(error(Code::EmptyFile));

    AudioSource source;
    source.size = info.size();
    source.mtime = info.lastModified();
    source.reader = std::make_unique<Reader>();
    Reader& reader = *source.reader;
    // O_NONBLOCK: should the path have become a pipe since, open returns at once.
    reader.fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (reader.fd < 0)
        return std::unexpected(
            error(errno == ENOENT ? Code::NotFound : Code::CannotOpen, strerror(errno)));
    struct stat opened {};
    if (::fstat(reader.fd, &opened) != 0)
        return std::unexpected(error(Code::CannotOpen, strerror(errno)));
    if (!S_ISREG(opened.st_mode))
        return std::unexpected(
            error(S_ISDIR(opened.st_mode) ? Code::IsFolder : Code::NotRegularFile));
    if (opened.st_size == 0)
        return std::unexpected(error(Code::EmptyFile));
    reader.size = opened.st_size;

    constexpr int BUFFER = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(BUFFER));
    if (!buffer)
        return std::unexpected(error(Code::OutOfMemory));
    reader.io =
        avio_alloc_context(buffer, BUFFER, 0, &reader, &Reader::read, nullptr, &Reader::seek);
    if (!reader.io) {
        av_free(buffer);
        return std::unexpected(error(Code::OutOfMemory));
    }

    // Probing first tells a refused format apart from bytes nobody knows.
    const QByteArray name = QFile::encodeName(path);
    const AVInputFormat* probed = nullptr;
    if (av_probe_input_buffer2(reader.io, &probed, name.constData(), nullptr, 0, 0) < 0 || !probed)
        return std::unexpected(error(Code::UnknownFormat));
    if (av_match_list(probed->name, AUDIO_DEMUXERS, ',') <= 0)
        return std::unexpected(error(Code::UnsupportedFormat, QString::fromUtf8(probed->name)));

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return std::unexpected(error(Code::OutOfMemory));
    raw->pb = reader.io;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->io_open = refuse_nested_open;
    // Handed on to any context a demuxer might make for itself.
    raw->format_whitelist = av_strdup(AUDIO_DEMUXERS);
    raw->protocol_whitelist = av_strdup("file");
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&raw, name.constData(), probed, nullptr) < 0)
        return std::unexpected(error(Code::UnknownFormat));
    source.demuxer.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return std::unexpected(error(Code::UnknownFormat));

    source.stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &source.codec, 0);
    if (source.stream == AVERROR_STREAM_NOT_FOUND)
        return std::unexpected(error(Code::NoAudioStream));
    if (source.stream < 0 || !source.codec)
        return std::unexpected(error(Code::DecodeFailed));
    // Only the chosen stream's packets are wanted; the demuxer may skip the rest.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (static_cast<int>(i) != source.stream)
            raw->streams[i]->discard = AVDISCARD_ALL;
    return source;
}

CodecPtr open_decoder(const AVCodec* codec, const AVCodecParameters* parameters) {
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0)
        return {};
    // One thread per decoder: the parallel read brings its own threads, and a
    // decoder that splits its work could order its output differently.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    return context;
}
