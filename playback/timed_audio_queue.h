#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// Decoded audio waiting to be played, each block dated with the monotonic
// moment (in microseconds) its first frame is to be heard. fill() lays out a
// stretch of output whose first frame will be heard at a known moment:
// silence before a block that is not due yet, and the overdue frames of a
// late block dropped, so that every frame played is heard at its date within
// a millisecond. Samples are interleaved signed 16-bit. Not thread-safe: the
// owner locks.
class TimedAudioQueue {
  public:
    TimedAudioQueue(int rate, int channels);

    void push(const std::int16_t* samples, std::size_t frames, std::int64_t due_us);
    // Every queued block becomes due this much later (the time spent paused).
    void shift(std::int64_t by_us);
    void clear();
    bool empty() const { return blocks.empty(); }
    // The moment the last queued frame is due to have been heard; 0 when empty.
    std::int64_t end_us() const;

    // Writes `frames` frames to `out`, the first of which will be heard at
    // `first_heard_us`; returns how many of them are audio rather than silence.
    std::size_t fill(std::int16_t* out, std::size_t frames, std::int64_t first_heard_us);

  private:
    struct Block {
        std::vector<std::int16_t> samples;
        std::int64_t due_us;   // when samples[first * channels] is heard
        std::size_t first = 0; // frames already played or dropped
    };

    std::int64_t frames_to_us(std::int64_t frames) const;
    std::int64_t us_to_frames(std::int64_t us) const;
    std::int64_t due_of_next(const Block& block) const;

    int rate;
    int channels;
    std::deque<Block> blocks;
};
