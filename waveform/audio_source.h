#pragma once

// Internal to the waveform library: one local file opened for demuxing, and
// the FFmpeg handle types the decoder shares.

#include "waveform/track_error.h"

#include <QDateTime>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <expected>
#include <memory>

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// A decoder for the codec, opened on the parameters; null if it will not start.
CodecPtr open_decoder(const AVCodec* codec, const AVCodecParameters* parameters);

// A regular file opened once, read through its own descriptor, and demuxed by
// an audio demuxer from a fixed list. Nothing else is ever opened on its
// behalf: a format that names further files or URLs is refused outright.
class AudioSource {
  public:
    static std::expected<AudioSource, TrackError> open(const QString& path);

    AudioSource(AudioSource&&) noexcept;
    AudioSource& operator=(AudioSource&&) = delete;
    ~AudioSource();

    AVFormatContext* format() const { return demuxer.get(); }
    int stream_index() const { return stream; }
    const AVStream* audio_stream() const { return demuxer->streams[stream]; }
    const AVCodec* decoder() const { return codec; }
    qint64 file_size() const { return size; }
    QDateTime modified() const { return mtime; }
    // Bytes of the file consumed so far.
    qint64 position() const;

    CodecPtr open_decoder() const { return ::open_decoder(codec, audio_stream()->codecpar); }

  private:
    struct Reader;
    AudioSource() = default;

    std::unique_ptr<Reader> reader; // outlives the demuxer, which reads through it
    FormatPtr demuxer;
    int stream = -1;
    const AVCodec* codec = nullptr;
    qint64 size = 0;
    QDateTime mtime;
};
