// read_track_peaks: FFmpeg decoding streamed straight into a PeakBuilder,
// on the calling thread or with the decoding spread over a few threads.
#include "waveform/track_peaks.h"

#include "waveform/audio_source.h"
#include "waveform/peak_builder.h"
#include "waveform/sample_fold.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Code = TrackError::Code;
using Clock = std::chrono::steady_clock;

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

// False for a frame in a format this code does not know.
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

// Mono samples of a run of frames. The storage only grows and is never
// cleared first: a chunk's few megabytes are reused, not faulted in again.
class MonoBuffer {
  public:
    float* extend(std::size_t count) {
        if (used + count > store.size())
            store.resize(std::max(used + count, 2 * store.size()));
        float* at = store.data() + used;
        used += count;
        return at;
    }
    void drop_last(std::size_t count) { used -= count; }
    // Room for count samples in all, made at once rather than by doubling.
    void reserve(std::size_t count) {
        if (store.size() < count)
            store.resize(count);
    }
    void clear() { used = 0; }
    const float* data() const { return store.data(); }
    std::size_t size() const { return used; }

  private:
    std::vector<float> store;
    std::size_t used = 0;
};

// The frame's samples, channels averaged, appended to out. A frame in a
// format this code does not know adds nothing.
void append_mono(const AVFrame& frame, MonoBuffer& out, int& rate) {
    if (frame.nb_samples <= 0 || frame.ch_layout.nb_channels <= 0)
        return;
    const auto count = std::size_t(frame.nb_samples);
    if (!mix_down(frame, out.extend(count))) {
        out.drop_last(count);
        return;
    }
    if (rate == 0)
        rate = frame.sample_rate;
}

// Sends one packet (null to flush) and appends every frame the decoder then
// has ready. A packet the decoder will not take is skipped and the next may
// decode again, so a damaged stretch costs only itself.
void decode_packet(AVCodecContext* codec, const AVPacket* packet, AVFrame* frame, MonoBuffer& out,
                   int& rate) {
    if (avcodec_send_packet(codec, packet) < 0)
        return;
    while (avcodec_receive_frame(codec, frame) == 0) {
        append_mono(*frame, out, rate);
        av_frame_unref(frame);
    }
}

// The track's length in samples as the container states it; 0 when it does not.
qint64 stated_samples(const AudioSource& source) {
    const AVStream* stream = source.audio_stream();
    const int rate = stream->codecpar->sample_rate;
    if (rate <= 0)
        return 0;
    // Without a header that states it (a VBR mp3 without a Xing header, ADTS
    // AAC) FFmpeg guesses the length from the first frames' bit rate, and a
    // quiet intro makes that guess twice the truth or more.
    if (source.format()->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
    const qint64 whole = source.format()->duration;
    if (whole != AV_NOPTS_VALUE && whole > 0)
        return av_rescale(whole, rate, AV_TIME_BASE);
    return 0;
}

// Cancellation and progress for one read, on the reading thread.
class Reporter {
  public:
    Reporter(const ReadControl& control, const AudioSource& source)
        : control(control), file_size(source.file_size()), stated(stated_samples(source)),
          next(Clock::now() + control.progress_interval) {}

    bool cancelled() const { return control.cancelled && control.cancelled(); }

    qint64 stated_length() const { return stated; }

    void tick(qint64 bytes_read, const PeakBuilder& builder, qint64 samples_read) {
        if (!control.progress || Clock::now() < next)
            return;
        const double fraction =
            std::clamp(double(bytes_read) / double(std::max<qint64>(1, file_size)), 0.0, 1.0);
        // Without a stated length the part read so far tells how long the rest is.
        const qint64 expected =
            stated > 0 ? stated
                       : (fraction > 0.0 ? qint64(double(samples_read) / fraction) : samples_read);
        control.progress(ReadProgress{fraction, builder.snapshot(expected)});
        next = Clock::now() + control.progress_interval;
    }

  private:
    const ReadControl& control;
    qint64 file_size;
    qint64 stated;
    Clock::time_point next;
};

std::expected<TrackPeaks, TrackError> finished(SampleFold& fold, int rate,
                                               const AudioSource& source, const QString& path) {
    TrackPeaks peaks = fold.finish();
    if (peaks.sample_count == 0)
        return std::unexpected(TrackError{Code::NoSamples, {}});
    peaks.path = path;
    peaks.file_size = source.file_size();
    peaks.modified = source.modified();
    peaks.sample_rate = rate;
    return peaks;
}

SampleFold make_fold(const ReadControl& control, const Reporter& reporter) {
    return SampleFold(control.block_cap > 0 ? control.block_cap : PeakBuilder::BLOCK_CAP,
                      control.fine, reporter.stated_length());
}

std::expected<TrackPeaks, TrackError> read_in_order(const AudioSource& source, const QString& path,
                                                    const ReadControl& control,
                                                    Reporter& reporter) {
    const CodecPtr codec = source.open_decoder();
    if (!codec)
        return std::unexpected(TrackError{Code::DecodeFailed, {}});
    const PacketPtr packet(av_packet_alloc());
    const FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return std::unexpected(TrackError{Code::OutOfMemory, {}});
    SampleFold fold = make_fold(control, reporter);
    MonoBuffer mono;
    int rate = 0;
    qint64 samples = 0;
    // A read error ends the track where it stands: a truncated file still
    // shows what it holds.
    while (av_read_frame(source.format(), packet.get()) >= 0) {
        if (packet->stream_index == source.stream_index()) {
            mono.clear();
            decode_packet(codec.get(), packet.get(), frame.get(), mono, rate);
            fold.add(mono.data(), mono.size(), rate);
            samples += qint64(mono.size());
        }
        av_packet_unref(packet.get());
        if (reporter.cancelled())
            return std::unexpected(TrackError{Code::Cancelled, {}});
        reporter.tick(source.position(), fold.overview(), samples);
    }
    mono.clear();
    decode_packet(codec.get(), nullptr, frame.get(), mono, rate);
    fold.add(mono.data(), mono.size(), rate);
    return finished(fold, rate, source, path);
}

// Packets a chunk's decoder is fed before the chunk's own and whose output
// is thrown away, so that its state at the chunk's first packet (the bit
// reservoir, the overlap of the transform, the synthesis filter) is the one
// a decoder that started at the top would have. None for codecs whose
// decoders cannot be started mid-track and still give the same samples:
// AAC among them, whose noise substitution draws on a random generator that
// runs through the whole track.
std::optional<int> preroll_packets(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_VORBIS:
        return 10;
    case AV_CODEC_ID_FLAC:
        return 0; // every frame stands alone
    default:
        return std::nullopt;
    }
}

// Samples in a chunk: ten seconds of sound, so that the preroll costs a few
// per cent and a chunk's samples stay under two megabytes whatever the
// codec's frame size. A packet count bounds chunks of packets without a length.
constexpr qint64 CHUNK_SAMPLES = 384 * 1152;
constexpr std::size_t CHUNK_PACKETS = 4096;

struct Chunk {
    std::vector<PacketPtr> preroll;
    std::vector<PacketPtr> own;
    bool last = false;       // the decoder is flushed after the last chunk only
    qint64 end_position = 0; // bytes of the file read when the chunk was complete
    qint64 samples = 0;      // as the demuxer states the packets' lengths
    // Written by the decoder thread before done is set, read after.
    MonoBuffer mono;
    int rate = 0;
    bool done = false;
};

// Decoder threads that take chunks in track order. Each chunk starts from a
// decoder in its initial state, so the samples of chunk k depend only on its
// packets and the preroll, never on which thread decoded what before.
class ChunkDecoders {
  public:
    ChunkDecoders(const AVCodec* codec, const AVCodecParameters* parameters, int threads)
        : codec(codec), parameters(parameters) {
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([this] { run(); });
    }
    ~ChunkDecoders() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        work_ready.notify_all();
        // jthreads join here, before the queues they use are destroyed.
        workers.clear();
    }

    void submit(std::shared_ptr<Chunk> chunk) {
        {
            const std::lock_guard lock(mutex);
            waiting.push_back(chunk);
            order.push_back(std::move(chunk));
        }
        work_ready.notify_one();
    }

    std::size_t in_flight() {
        const std::lock_guard lock(mutex);
        return order.size();
    }

    // The next chunk in track order once it is decoded; null if it is not
    // within the wait.
    // A folded chunk's buffer, for a later chunk to fill.
    void recycle(MonoBuffer buffer) {
        const std::lock_guard lock(mutex);
        spare.push_back(std::move(buffer));
    }

    std::shared_ptr<Chunk> take_next(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex);
        if (!chunk_done.wait_for(lock, wait, [&] { return !order.empty() && order.front()->done; }))
            return {};
        auto chunk = std::move(order.front());
        order.pop_front();
        return chunk;
    }

  private:
    void run() {
        const FramePtr frame(av_frame_alloc());
        CodecPtr context;
        MonoBuffer discarded;
        for (;;) {
            std::shared_ptr<Chunk> chunk;
            {
                std::unique_lock lock(mutex);
                work_ready.wait(lock, [&] { return stopping || !waiting.empty(); });
                if (stopping)
                    return;
                chunk = std::move(waiting.front());
                waiting.pop_front();
                if (!spare.empty()) {
                    chunk->mono = std::move(spare.back());
                    spare.pop_back();
                    chunk->mono.clear();
                }
            }
            decode(*chunk, context, frame.get(), discarded);
            {
                const std::lock_guard lock(mutex);
                chunk->done = true;
            }
            chunk_done.notify_all();
        }
    }

    // The thread's decoder is flushed between chunks, which leaves it as a
    // fresh one: opening one per chunk costs more than some decoders' work.
    void decode(Chunk& chunk, CodecPtr& context, AVFrame* frame, MonoBuffer& discarded) {
        if (context)
            avcodec_flush_buffers(context.get());
        else
            context = open_decoder(codec, parameters);
        if (!frame || !context)
            return;
        // A frame's worth more than stated: the last chunk's flush.
        chunk.mono.reserve(std::size_t(chunk.samples + std::max(parameters->frame_size, 8192)));
        int ignored_rate = 0;
        for (const PacketPtr& packet : chunk.preroll) {
            discarded.clear();
            decode_packet(context.get(), packet.get(), frame, discarded, ignored_rate);
        }
        for (const PacketPtr& packet : chunk.own) {
            if (stopping.load(std::memory_order_relaxed))
                return;
            decode_packet(context.get(), packet.get(), frame, chunk.mono, chunk.rate);
        }
        if (chunk.last)
            decode_packet(context.get(), nullptr, frame, chunk.mono, chunk.rate);
    }

    const AVCodec* codec;
    const AVCodecParameters* parameters;
    std::mutex mutex;
    std::condition_variable work_ready;
    std::condition_variable chunk_done;
    std::deque<std::shared_ptr<Chunk>> waiting; // not yet taken by a thread
    std::deque<std::shared_ptr<Chunk>> order;   // not yet folded, in track order
    std::vector<MonoBuffer> spare;
    std::atomic_bool stopping = false;
    std::vector<std::jthread> workers;
};

// The demuxer runs here, on the calling thread, in one pass exactly as for a
// sequential read: every packet keeps its timestamps and the trimming of the
// encoder's delay and padding attached to it, and no seek is ever made. Only
// the decoding is spread; the samples come back in track order and are
// folded here by one builder, so the peaks are the sequential read's.
std::expected<TrackPeaks, TrackError> read_in_chunks(const AudioSource& source, const QString& path,
                                                     const ReadControl& control, Reporter& reporter,
                                                     int threads, int preroll) {
    // The demuxer may touch its stream's parameters while the threads read them.
    struct ParametersFreer {
        void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
    };
    const std::unique_ptr<AVCodecParameters, ParametersFreer> parameters(
        avcodec_parameters_alloc());
    const PacketPtr packet(av_packet_alloc());
    if (!parameters || !packet ||
        avcodec_parameters_copy(parameters.get(), source.audio_stream()->codecpar) < 0)
        return std::unexpected(TrackError{Code::OutOfMemory, {}});
    if (!source.open_decoder())
        return std::unexpected(TrackError{Code::DecodeFailed, {}});

    SampleFold fold = make_fold(control, reporter);
    int rate = 0;
    qint64 samples = 0;
    ChunkDecoders decoders(source.decoder(), parameters.get(), threads);
    const auto fold_ready = [&](std::chrono::milliseconds wait) {
        while (!reporter.cancelled()) {
            const auto chunk = decoders.take_next(wait);
            if (!chunk)
                return;
            if (rate == 0)
                rate = chunk->rate;
            fold.add(chunk->mono.data(), chunk->mono.size(), rate);
            samples += qint64(chunk->mono.size());
            decoders.recycle(std::move(chunk->mono));
            reporter.tick(chunk->end_position, fold.overview(), samples);
            wait = std::chrono::milliseconds(0);
        }
    };
    const auto cancelled = [&] { return reporter.cancelled(); };
    // Chunks waiting to be folded, at most: memory stays a few chunks.
    const std::size_t most = 2 * std::size_t(threads);
    const auto wait_below = [&](std::size_t count) {
        for (;;) {
            if (cancelled())
                return false;
            if (decoders.in_flight() <= count)
                return true;
            fold_ready(std::chrono::milliseconds(20));
        }
    };

    const AVRational time_base = source.audio_stream()->time_base;
    const AVRational per_sample{1, std::max(1, parameters->sample_rate)};
    auto chunk = std::make_shared<Chunk>();
    while (av_read_frame(source.format(), packet.get()) >= 0) {
        if (packet->stream_index != source.stream_index()) {
            av_packet_unref(packet.get());
            continue;
        }
        PacketPtr own(av_packet_alloc());
        if (!own)
            return std::unexpected(TrackError{Code::OutOfMemory, {}});
        av_packet_move_ref(own.get(), packet.get());
        chunk->samples +=
            own->duration > 0 ? av_rescale_q(own->duration, time_base, per_sample) : 0;
        chunk->own.push_back(std::move(own));
        if (chunk->samples < CHUNK_SAMPLES && chunk->own.size() < CHUNK_PACKETS)
            continue;
        chunk->end_position = source.position();
        auto next = std::make_shared<Chunk>();
        const std::size_t kept = std::min(chunk->own.size(), std::size_t(preroll));
        for (std::size_t i = chunk->own.size() - kept; i < chunk->own.size(); ++i)
            next->preroll.emplace_back(av_packet_clone(chunk->own[i].get()));
        if (std::ranges::any_of(next->preroll, [](const PacketPtr& p) { return !p; }))
            return std::unexpected(TrackError{Code::OutOfMemory, {}});
        decoders.submit(std::move(chunk));
        chunk = std::move(next);
        if (!wait_below(most - 1))
            return std::unexpected(TrackError{Code::Cancelled, {}});
        fold_ready(std::chrono::milliseconds(0));
    }
    chunk->last = true;
    chunk->end_position = source.file_size();
    decoders.submit(std::move(chunk));
    if (!wait_below(0))
        return std::unexpected(TrackError{Code::Cancelled, {}});
    return finished(fold, rate, source, path);
}

int decoder_threads(const ReadControl& control) {
    if (control.threads > 0)
        return control.threads;
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

} // namespace

std::expected<TrackPeaks, TrackError> read_track_peaks(const QString& audio_path,
                                                       const ReadControl& control) {
    static std::once_flag quiet;
    // Damaged files make the decoder talk on stderr; the caller gets the reason instead.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    auto source = AudioSource::open(audio_path);
    if (!source)
        return std::unexpected(source.error());
    Reporter reporter(control, *source);
    if (reporter.cancelled())
        return std::unexpected(TrackError{Code::Cancelled, {}});
    const int threads = decoder_threads(control);
    const auto preroll = preroll_packets(source->audio_stream()->codecpar->codec_id);
    if (threads > 1 && preroll)
        return read_in_chunks(*source, audio_path, control, reporter, threads, *preroll);
    return read_in_order(*source, audio_path, control, reporter);
}
