#pragma once

#include "playback/timed_audio_queue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// Plays the audio libVLC decodes through a stream of the PulseAudio server
// (PipeWire answers as one too), each frame heard at the moment libVLC dated
// it. libVLC's own output starts the sound anywhere within tens of
// milliseconds of that moment and then leaves it there, so a key pressed on
// the sound stamped a time that was off by a different amount every run. Here
// the server's latency report places every frame, and the position libVLC
// reports is the position heard.
//
// Threads: libVLC calls play, pause, resume, flush and drain from threads of
// its own; the server asks for data on the mainloop's thread. The mainloop's
// lock guards the queue and the stream.
class PulseOutput {
  public:
    static constexpr int RATE = 48000;
    static constexpr int CHANNELS = 2;
    // One attempt to reach the server, start-up included.
    static constexpr int CONNECT_TIMEOUT_MS = 2000;

    // Why connect() gave no output.
    enum class Failure {
        NoServer, // nothing takes the connection: the system has no sound server
        NoAnswer, // a server took it and did not answer in time (hung, or not one)
    };

    // Null when no server answers; the caller keeps libVLC's own output then.
    // Never starts a server of its own. At most `timeout_ms` in all.
    static std::unique_ptr<PulseOutput> connect(Failure* failure = nullptr,
                                                int timeout_ms = CONNECT_TIMEOUT_MS);
    ~PulseOutput();

    // The server went away or dropped our stream (it was restarted, or its
    // sink removed): what libVLC hands over is lost until reconnect().
    bool lost() const;
    // A new connection and stream in place of a lost one, on the same object
    // (libVLC's callbacks keep pointing here); false, and still lost, while no
    // server answers within `timeout_ms`.
    bool reconnect(int timeout_ms = CONNECT_TIMEOUT_MS);

    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // `due_us` and the moments below are on the monotonic clock, in
    // microseconds: the clock libVLC dates its audio with.
    void play(const void* samples, unsigned frames, std::int64_t due_us);
    void pause(std::int64_t at_us);
    void resume(std::int64_t at_us);
    void flush();
    // Returns once everything queued has been heard (or was flushed).
    void drain();
    // A linear amplification, applied as frames go to the server: libVLC
    // applies its volume as it decodes, over a second ahead of what is heard,
    // and drops a volume set while its output is being made.
    void set_gain(float gain);
    // The date of the first frame handed over since the latest flush.
    std::optional<std::int64_t> first_due_since_flush() const;
    // The date just past the last frame handed over since the latest flush,
    // moved on by the pauses since.
    std::optional<std::int64_t> queued_until() const;

  private:
    PulseOutput();

    struct LoopRelease {
        void operator()(pa_threaded_mainloop* p) const;
    };
    struct ContextRelease {
        void operator()(pa_context* p) const;
    };
    struct StreamRelease {
        void operator()(pa_stream* p) const;
    };

    // A context and its stream, with the mainloop running and its lock held;
    // at most `timeout_ms` in all.
    std::optional<Failure> open(int timeout_ms);
    bool open_stream();
    void forget_connection();
    void write(std::size_t bytes);
    void set_corked(bool cork);

    // Declared in this order so that the stream goes before its context and
    // the context before the mainloop.
    std::unique_ptr<pa_threaded_mainloop, LoopRelease> loop;
    std::unique_ptr<pa_context, ContextRelease> context;
    std::unique_ptr<pa_stream, StreamRelease> stream;

    TimedAudioQueue queue{RATE, CHANNELS};
    std::vector<std::int16_t> scratch;
    bool paused = false;
    bool corked = true;
    std::int64_t paused_at_us = 0;
    std::int64_t idle_frames = 0; // silence written since the queue ran dry
    unsigned flushes = 0;         // lets a drain notice a flush
    bool timed_out = false;       // the server took too long to answer
    bool dropped = false;         // the context or the stream failed once ready
    float gain = 1.0f;
    bool awaiting_first = true;
    std::optional<std::int64_t> first_due_us;
    std::optional<std::int64_t> last_end_us;
};
