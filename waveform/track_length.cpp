/*
 * Opens the track through AudioSource and returns how long it plays in milliseconds. It prefers
 * the stream's stated duration, then the container's. It walks every packet without decoding only
 * when neither is stated, or when FFmpeg estimated the length from bit rate.
 */
#include "waveform/track_length.h"

#include "waveform/audio_source.h"

#include <algorithm>

std::expected<qint64, TrackError> track_length_ms(const QString& path) {
    auto source = AudioSource::open(path);
    if (!source)
        return std::unexpected(source.error());
    const AVStream* stream = source->audio_stream();
    AVFormatContext* format = source->format();
    // A length guessed from the first frames' bit rate can be twice the
    // truth (a VBR mp3 without a Xing header); only a stated one is taken.
    if (format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            return av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            return av_rescale(format->duration, 1000, AV_TIME_BASE);
    }
    const PacketPtr packet(av_packet_alloc());
    if (!packet)
        return std::unexpected(TrackError{TrackError::Code::OutOfMemory, {}});
    qint64 end = 0;
    // Each audio packet's end is its pts plus its duration, with a negative duration counted as
    // zero; packets without a pts are skipped.
    while (av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == source->stream_index() && packet->pts != AV_NOPTS_VALUE)
            end = std::max<qint64>(end, packet->pts + std::max<qint64>(0, packet->duration));
        av_packet_unref(packet.get());
    }
    if (end <= 0)
        return std::unexpected(TrackError{TrackError::Code::NoSamples, {}});
    // The length is measured from the stream's start time. In a 1/1000 time base, a start of 1000
    // and a last end of 5000 give 4000 ms.
    const qint64 start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return av_rescale_q(end - start, stream->time_base, AVRational{1, 1000});
}
