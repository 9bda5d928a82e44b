// read_track_peaks: FFmpeg decoding streamed straight into a PeakBuilder.
#include "waveform/track_peaks.h"

#include "waveform/peak_builder.h"

#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct IoCloser {
    void operator()(AVIOContext* io) const { avio_closep(&io); }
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
// avio_open2 replaces the dictionary it is given, so it is owned by address.
struct Options {
    AVDictionary* entries = nullptr;
    Options() = default;
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    ~Options() { av_dict_free(&entries); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using IoPtr = std::unique_ptr<AVIOContext, IoCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

QString unreadable(const QString& why) {
    return QStringLiteral("音声として読み込めません: ") + why;
}

// Playlists and reference formats (HLS, concat, ...) would open further
// files or URLs named inside the file; a picture of one local file needs
// none, and refusing them keeps every decode bounded by that file.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

template <typename T> constexpr float sample_scale() {
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return 1.0f / 128.0f;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return 1.0f / 32768.0f;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return 1.0f / 2147483648.0f;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return 1.0f / 9223372036854775808.0f;
    else
        return 1.0f;
}

template <typename T> inline float as_float(T x) {
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return (static_cast<float>(x) - 128.0f) * sample_scale<T>();
    else
        return static_cast<float>(x) * sample_scale<T>();
}

// The mean of the channels, in the decoder's own sample format, without a
// resampler: every format FFmpeg has is a plain array of one of six types.
template <typename T> void mix_planar(const AVFrame& frame, int channels, int count, float* out) {
    const auto* first = reinterpret_cast<const T*>(frame.extended_data[0]);
    for (int i = 0; i < count; ++i)
        out[i] = as_float(first[i]);
    for (int c = 1; c < channels; ++c) {
        const auto* plane = reinterpret_cast<const T*>(frame.extended_data[c]);
        for (int i = 0; i < count; ++i)
            out[i] += as_float(plane[i]);
    }
    if (channels > 1) {
        const float share = 1.0f / static_cast<float>(channels);
        for (int i = 0; i < count; ++i)
            out[i] *= share;
    }
}

template <typename T> void mix_packed(const AVFrame& frame, int channels, int count, float* out) {
    const auto* data = reinterpret_cast<const T*>(frame.extended_data[0]);
    if (channels == 1) {
        for (int i = 0; i < count; ++i)
            out[i] = as_float(data[i]);
        return;
    }
    const float share = 1.0f / static_cast<float>(channels);
    for (int i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += as_float(data[i * channels + c]);
        out[i] = sum * share;
    }
}

// False for a frame in a format this code does not know; such a frame is skipped.
bool mix_down(const AVFrame& frame, float* out) {
    const int channels = frame.ch_layout.nb_channels;
    const int count = frame.nb_samples;
    switch (static_cast<AVSampleFormat>(frame.format)) {
    case AV_SAMPLE_FMT_FLTP:
        mix_planar<float>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_FLT:
        mix_packed<float>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_S16P:
        mix_planar<std::int16_t>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_S16:
        mix_packed<std::int16_t>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_S32P:
        mix_planar<std::int32_t>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_S32:
        mix_packed<std::int32_t>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_DBLP:
        mix_planar<double>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_DBL:
        mix_packed<double>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_U8P:
        mix_planar<std::uint8_t>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_U8:
        mix_packed<std::uint8_t>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_S64P:
        mix_planar<std::int64_t>(frame, channels, count, out);
        return true;
    case AV_SAMPLE_FMT_S64:
        mix_packed<std::int64_t>(frame, channels, count, out);
        return true;
    default:
        return false;
    }
}

class FrameFolder {
  public:
    explicit FrameFolder(PeakBuilder& builder) : builder(builder) {}

    void fold(const AVFrame& frame) {
        if (frame.nb_samples <= 0 || frame.ch_layout.nb_channels <= 0)
            return;
        if (mono.size() < static_cast<std::size_t>(frame.nb_samples))
            mono.resize(static_cast<std::size_t>(frame.nb_samples));
        if (!mix_down(frame, mono.data()))
            return;
        if (sample_rate == 0)
            sample_rate = frame.sample_rate;
        builder.add(mono.data(), static_cast<std::size_t>(frame.nb_samples));
    }

    int sample_rate = 0;

  private:
    PeakBuilder& builder;
    std::vector<float> mono;
};

// Takes every frame the decoder has ready. A frame it cannot decode ends
// this round only; the next packet may decode again.
void drain(AVCodecContext* codec, AVFrame* frame, FrameFolder& folder) {
    while (avcodec_receive_frame(codec, frame) == 0) {
        folder.fold(*frame);
        av_frame_unref(frame);
    }
}

} // namespace

std::expected<TrackPeaks, QString> read_track_peaks(const QString& audio_path) {
    static std::once_flag quiet;
    // Damaged files make the decoder talk on stderr; the caller gets the reason instead.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    const QFileInfo info(audio_path);
    if (audio_path.isEmpty() || !info.exists())
        return std::unexpected(QStringLiteral("ファイルが見つかりません"));
    if (info.isDir())
        return std::unexpected(unreadable(QStringLiteral("フォルダーです")));
    // Devices and pipes never end; only a regular file has a bounded decode.
    if (!info.isFile())
        return std::unexpected(unreadable(QStringLiteral("通常のファイルではありません")));
    if (info.size() == 0)
        return std::unexpected(unreadable(QStringLiteral("空のファイルです")));
    const qint64 file_size = info.size();
    const QDateTime modified = info.lastModified();

    // "file:" keeps a name such as "pipe:0" or "http://x" from choosing a protocol.
    const QByteArray url = QByteArray("file:") + QFile::encodeName(audio_path);
    Options io_options;
    av_dict_set(&io_options.entries, "protocol_whitelist", "file", 0);
    AVIOContext* raw_io = nullptr;
    if (avio_open2(&raw_io, url.constData(), AVIO_FLAG_READ, nullptr, &io_options.entries) < 0)
        return std::unexpected(unreadable(QStringLiteral("ファイルを開けません")));
    // Declared before the format context so that it is closed after it.
    const IoPtr io(raw_io);

    AVFormatContext* raw_format = avformat_alloc_context();
    if (!raw_format)
        return std::unexpected(unreadable(QStringLiteral("メモリが足りません")));
    raw_format->pb = io.get();
    raw_format->io_open = refuse_nested_open;
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&raw_format, url.constData(), nullptr, nullptr) < 0)
        return std::unexpected(unreadable(QStringLiteral("形式を判別できません")));
    const FormatPtr format(raw_format);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return std::unexpected(unreadable(QStringLiteral("形式を判別できません")));

    const AVCodec* decoder = nullptr;
    const int stream_index =
        av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_index == AVERROR_STREAM_NOT_FOUND)
        return std::unexpected(unreadable(QStringLiteral("音声が含まれていません")));
    if (stream_index < 0 || !decoder)
        return std::unexpected(unreadable(QStringLiteral("対応していない音声形式です")));
    // Only the chosen stream's packets are wanted; the demuxer may skip the rest.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != stream_index)
            format->streams[i]->discard = AVDISCARD_ALL;

    const CodecPtr codec(avcodec_alloc_context3(decoder));
    const PacketPtr packet(av_packet_alloc());
    const FramePtr frame(av_frame_alloc());
    if (!codec || !packet || !frame)
        return std::unexpected(unreadable(QStringLiteral("メモリが足りません")));
    if (avcodec_parameters_to_context(codec.get(), format->streams[stream_index]->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return std::unexpected(unreadable(QStringLiteral("対応していない音声形式です")));

    PeakBuilder builder;
    FrameFolder folder(builder);
    // A read error ends the track where it stands: a truncated file still
    // shows what it holds.
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream_index &&
            avcodec_send_packet(codec.get(), packet.get()) >= 0)
            drain(codec.get(), frame.get(), folder);
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(codec.get(), nullptr);
    drain(codec.get(), frame.get(), folder);

    TrackPeaks peaks = builder.finish();
    if (peaks.sample_count == 0)
        return std::unexpected(QStringLiteral("音声データがありません"));
    peaks.path = audio_path;
    peaks.file_size = file_size;
    peaks.modified = modified;
    peaks.sample_rate = folder.sample_rate;
    return peaks;
}
