#include "playback/pulse_output.h"

#include <pulse/context.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr std::size_t FRAME_BYTES = sizeof(std::int16_t) * PulseOutput::CHANNELS;
// A short buffer in the server: a pause or a seek is heard at once, and the
// queue (not the server) holds what libVLC decodes ahead.
constexpr std::uint32_t TARGET_BYTES = PulseOutput::RATE / 25 * FRAME_BYTES;   // 40 ms
constexpr std::uint32_t REQUEST_BYTES = PulseOutput::RATE / 100 * FRAME_BYTES; // 10 ms
// After this much silence with nothing queued the stream is corked, so that a
// stopped track keeps neither the server nor this process awake.
constexpr std::int64_t IDLE_FRAMES_BEFORE_CORK = PulseOutput::RATE;
// A drain waits for the last queued frame's date, but never longer than this
// beyond it (a server that stopped asking for data).
constexpr auto DRAIN_GRACE = std::chrono::milliseconds(500);

struct TimerRelease {
    pa_mainloop_api* api;
    void operator()(pa_time_event* timer) const {
        if (timer != nullptr)
            api->time_free(timer);
    }
};

std::int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long until a frame written now is heard, from the server's latest
// timing report moved on by the time since it was made. pa_stream_get_latency
// answers from a smoothed clock instead, which ran on through a stall of the
// server and for seconds afterwards said 0, then climbed by 90 ms: every
// frame in that time was placed by a wrong moment. A report that no longer
// holds (after a flush or a cork) gives nothing.
std::optional<std::int64_t> reported_delay_us(pa_stream* stream, bool advancing) {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (timing == nullptr || timing->write_index_corrupt || timing->read_index_corrupt)
        return std::nullopt;
    constexpr std::int64_t BYTES_PER_SECOND = std::int64_t(PulseOutput::RATE) * FRAME_BYTES;
    // Negative after an underrun: the server has read past what was
    // written, and drops what lands behind its read index.
    const std::int64_t buffered = timing->write_index - timing->read_index;
    std::int64_t delay = buffered * 1'000'000 / BYTES_PER_SECOND + std::int64_t(timing->sink_usec);
    if (advancing)
        delay -= std::int64_t(pa_timeval_age(&timing->timestamp));
    return delay;
}

void drop(pa_operation* operation) {
    if (operation != nullptr)
        pa_operation_unref(operation);
}

// Holds the mainloop's lock for a scope, on any thread but the mainloop's own.
class LoopLock {
  public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    pa_threaded_mainloop* loop;
};

} // namespace

void PulseOutput::LoopRelease::operator()(pa_threaded_mainloop* p) const {
    pa_threaded_mainloop_stop(p);
    pa_threaded_mainloop_free(p);
}
void PulseOutput::ContextRelease::operator()(pa_context* p) const {
    pa_context_disconnect(p);
    pa_context_unref(p);
}
void PulseOutput::StreamRelease::operator()(pa_stream* p) const {
    pa_stream_disconnect(p);
    pa_stream_unref(p);
}

PulseOutput::PulseOutput() = default;

PulseOutput::~PulseOutput() {
    // No callback may run while the stream and the context go.
    if (loop)
        pa_threaded_mainloop_stop(loop.get());
    forget_connection();
}

std::unique_ptr<PulseOutput> PulseOutput::connect(Failure* failure, int timeout_ms) {
    if (failure != nullptr)
        *failure = Failure::NoServer;
    std::unique_ptr<PulseOutput> output(new PulseOutput);
    output->loop.reset(pa_threaded_mainloop_new());
    if (!output->loop || pa_threaded_mainloop_start(output->loop.get()) < 0)
        return nullptr;
    LoopLock lock(output->loop.get());
    if (const std::optional<Failure> failed = output->open(timeout_ms)) {
        if (failure != nullptr)
            *failure = *failed;
        return nullptr;
    }
    return output;
}

bool PulseOutput::lost() const {
    LoopLock lock(loop.get());
    return dropped || !stream || pa_stream_get_state(stream.get()) != PA_STREAM_READY;
}

bool PulseOutput::reconnect(int timeout_ms) {
    LoopLock lock(loop.get());
    forget_connection();
    corked = true; // as every new stream starts
    idle_frames = 0;
    if (open(timeout_ms))
        return false;
    // What libVLC handed over meanwhile keeps its dates: the part still due
    // is played, the rest dropped as overdue.
    if (!paused && !queue.empty())
        set_corked(false);
    return true;
}

// The stream and the context go without telling anyone: their callbacks
// would otherwise mark the output lost as they are taken down on purpose.
void PulseOutput::forget_connection() {
    if (stream) {
        pa_stream_set_state_callback(stream.get(), nullptr, nullptr);
        pa_stream_set_write_callback(stream.get(), nullptr, nullptr);
    }
    stream.reset();
    if (context)
        pa_context_set_state_callback(context.get(), nullptr, nullptr);
    context.reset();
}

std::optional<PulseOutput::Failure> PulseOutput::open(int timeout_ms) {
    pa_threaded_mainloop* mainloop = loop.get();
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
    timed_out = false;
    dropped = false;
    context.reset(pa_context_new(api, "Kantrel"));
    if (!context)
        return Failure::NoServer;
    pa_context_set_state_callback(
        context.get(),
        [](pa_context* c, void* self) {
            auto* output = static_cast<PulseOutput*>(self);
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c)))
                output->dropped = true;
            pa_threaded_mainloop_signal(output->loop.get(), 0);
        },
        this);
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return Failure::NoServer;
    // A server that takes the connection and then never answers must not
    // hold the window: past this, libVLC's own output stays.
    const std::unique_ptr<pa_time_event, TimerRelease> timer(
        pa_context_rttime_new(
            context.get(), pa_rtclock_now() + pa_usec_t(timeout_ms) * 1000,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
                auto* waiting = static_cast<PulseOutput*>(self);
                waiting->timed_out = true;
                pa_threaded_mainloop_signal(waiting->loop.get(), 0);
            },
            this),
        TimerRelease{api});
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY)
            break;
        // Refused at once, or failed while setting up: no server to speak of.
        if (!PA_CONTEXT_IS_GOOD(state))
            return Failure::NoServer;
        if (timed_out)
            return Failure::NoAnswer;
        pa_threaded_mainloop_wait(mainloop);
    }
    if (!open_stream())
        return timed_out ? Failure::NoAnswer : Failure::NoServer;
    dropped = false;
    return std::nullopt;
}

bool PulseOutput::open_stream() {
    const pa_sample_spec format{PA_SAMPLE_S16NE, RATE, CHANNELS};
    stream.reset(pa_stream_new(context.get(), "Kantrel", &format, nullptr));
    if (!stream)
        return false;
    pa_stream_set_state_callback(
        stream.get(),
        [](pa_stream* s, void* self) {
            auto* output = static_cast<PulseOutput*>(self);
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
                output->dropped = true;
            pa_threaded_mainloop_signal(output->loop.get(), 0);
        },
        this);
    pa_stream_set_write_callback(
        stream.get(),
        [](pa_stream*, std::size_t bytes, void* self) {
            static_cast<PulseOutput*>(self)->write(bytes);
        },
        this);
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = TARGET_BYTES;
    // Playing starts as soon as data is there and never waits for a refill:
    // the write index then keeps its distance from the read index, and the
    // latency the server reports stays the truth.
    attr.prebuf = 0;
    attr.minreq = REQUEST_BYTES;
    attr.fragsize = std::uint32_t(-1);
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                       PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream.get(), nullptr, &attr, flags, nullptr, nullptr) < 0)
        return false;
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream.get());
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state) || timed_out)
            return false;
        pa_threaded_mainloop_wait(loop.get());
    }
}

// On the mainloop's thread, with its lock held.
void PulseOutput::write(std::size_t bytes) {
    const std::size_t frames = bytes / FRAME_BYTES;
    if (frames == 0)
        return;
    scratch.resize(frames * CHANNELS);
    std::optional<std::int64_t> delay = reported_delay_us(stream.get(), !corked);
    pa_usec_t latency = 0;
    int negative = 0;
    if (!delay && pa_stream_get_latency(stream.get(), &latency, &negative) == 0)
        delay = negative ? -std::int64_t(latency) : std::int64_t(latency);
    std::size_t audio = 0;
    if (delay) {
        audio = queue.fill(scratch.data(), frames, now_us() + *delay);
    } else {
        // No timing from the server yet: silence, until it says when a frame is heard.
        std::fill(scratch.begin(), scratch.end(), std::int16_t(0));
    }
    if (audio > 0 && gain != 1.0f) {
        for (std::int16_t& sample : scratch)
            sample = static_cast<std::int16_t>(
                std::clamp(std::lround(float(sample) * gain), -32768L, 32767L));
    }
    pa_stream_write(stream.get(), scratch.data(), frames * FRAME_BYTES, nullptr, 0,
                    PA_SEEK_RELATIVE);
    if (!queue.empty()) {
        idle_frames = 0;
        return;
    }
    idle_frames += std::int64_t(frames - audio);
    if (idle_frames > IDLE_FRAMES_BEFORE_CORK)
        set_corked(true);
}

void PulseOutput::set_corked(bool cork) {
    if (corked == cork)
        return;
    corked = cork;
    idle_frames = 0;
    // No stream while a lost server is being looked for again: the new one
    // starts corked, and reconnect() uncorks it.
    if (stream)
        drop(pa_stream_cork(stream.get(), cork ? 1 : 0, nullptr, nullptr));
}

void PulseOutput::play(const void* samples, unsigned frames, std::int64_t due_us) {
    LoopLock lock(loop.get());
    // A stream the server dropped takes nothing: the queue would only grow.
    if (frames == 0 || !stream || pa_stream_get_state(stream.get()) != PA_STREAM_READY)
        return;
    queue.push(static_cast<const std::int16_t*>(samples), frames, due_us);
    if (awaiting_first) {
        awaiting_first = false;
        first_due_us = due_us;
    }
    last_end_us = due_us + std::int64_t(frames) * 1'000'000 / RATE;
    if (!paused)
        set_corked(false);
}

void PulseOutput::pause(std::int64_t at_us) {
    LoopLock lock(loop.get());
    paused = true;
    paused_at_us = at_us;
    set_corked(true);
}

void PulseOutput::resume(std::int64_t at_us) {
    LoopLock lock(loop.get());
    // libVLC moves its clock on by the time spent paused; what it had already
    // handed over moves with it.
    if (paused) {
        queue.shift(at_us - paused_at_us);
        if (last_end_us)
            *last_end_us += at_us - paused_at_us;
    }
    paused = false;
    if (!queue.empty())
        set_corked(false);
}

void PulseOutput::flush() {
    LoopLock lock(loop.get());
    queue.clear();
    ++flushes;
    awaiting_first = true;
    first_due_us.reset();
    last_end_us.reset();
    if (stream)
        drop(pa_stream_flush(stream.get(), nullptr, nullptr));
}

void PulseOutput::drain() {
    std::int64_t last_heard_us = 0;
    unsigned flushes_before = 0;
    {
        LoopLock lock(loop.get());
        last_heard_us = queue.end_us();
        flushes_before = flushes;
    }
    const auto give_up =
        std::chrono::steady_clock::now() +
        std::chrono::microseconds(std::max<std::int64_t>(0, last_heard_us - now_us())) +
        DRAIN_GRACE;
    // libVLC waits in here on its decoder's thread; nothing else needs this
    // thread meanwhile, so a short sleep between looks is enough.
    while (now_us() < last_heard_us && std::chrono::steady_clock::now() < give_up) {
        {
            LoopLock lock(loop.get());
            if (flushes != flushes_before)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<std::int64_t> PulseOutput::first_due_since_flush() const {
    LoopLock lock(loop.get());
    return first_due_us;
}

std::optional<std::int64_t> PulseOutput::queued_until() const {
    LoopLock lock(loop.get());
    return last_end_us;
}

void PulseOutput::set_gain(float amplification) {
    LoopLock lock(loop.get());
    gain = std::max(amplification, 0.0f);
}
