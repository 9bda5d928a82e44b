/*
 * Holds decoded blocks, each dated on a microsecond clock, and lays them into output buffers on
 * time. push copies samples in with their date, and shift moves every date later by the same
 * amount. fill drains blocks from the front: it writes silence while the next frame is more than a
 * millisecond early and skips frames that are more than a millisecond late. Each block's first
 * counts the frames already consumed, so due_of_next gives the date of the next unplayed frame.
 */
#include "playback/timed_audio_queue.h"

#include <algorithm>
#include <cmath>

namespace {

// A block this close to its date is played as it stands: chasing smaller
// differences would insert or drop a frame now and then for nothing a
// listener can hear, while a sound card's clock drifts by a few frames a
// second against the system's.
constexpr std::int64_t TOLERANCE_US = 1000;

} // namespace

TimedAudioQueue::TimedAudioQueue(int rate, int channels) : rate(rate), channels(channels) {}

void TimedAudioQueue::push(const std::int16_t* samples, std::size_t frames, std::int64_t due_us) {
    // An empty block is never queued, and fill pops each block it has drained.
    if (frames == 0)
        return;
    blocks.push_back(
        {std::vector<std::int16_t>(samples, samples + frames * std::size_t(channels)), due_us});
}

void TimedAudioQueue::shift(std::int64_t by_us) {
    for (Block& block : blocks)
        block.due_us += by_us;
}

void TimedAudioQueue::clear() {
    blocks.clear();
}

std::int64_t TimedAudioQueue::frames_to_us(std::int64_t frames) const {
    // Integer division truncates, so one frame at 44100 Hz counts as 22 µs.
    return frames * 1'000'000 / rate;
}

std::int64_t TimedAudioQueue::us_to_frames(std::int64_t us) const {
    // Rounds to the nearest frame, so the silence and drop counts in fill land on the closest
    // frame.
    return static_cast<std::int64_t>(std::llround(double(us) * rate / 1'000'000.0));
}

std::int64_t TimedAudioQueue::due_of_next(const Block& block) const {
    return block.due_us + frames_to_us(std::int64_t(block.first));
}

std::int64_t TimedAudioQueue::end_us() const {
    if (blocks.empty())
        return 0;
    const Block& last = blocks.back();
    // This is the last block's date plus the length of all its frames, including any already
    // played.
    return last.due_us + frames_to_us(std::int64_t(last.samples.size() / std::size_t(channels)));
}

std::size_t TimedAudioQueue::fill(std::int16_t* out, std::size_t frames,
                                  std::int64_t first_heard_us) {
    const std::size_t width = std::size_t(channels);
    std::size_t written = 0;
    std::size_t audio = 0;
    while (written < frames && !blocks.empty()) {
        Block& block = blocks.front();
        // Frames still unplayed in the front block. A used-up block is removed and the next one is
        // examined.
        const std::size_t left = block.samples.size() / width - block.first;
        if (left == 0) {
            blocks.pop_front();
            continue;
        }
        // The moment at which the next output frame will be heard.
        const std::int64_t heard_us = first_heard_us + frames_to_us(std::int64_t(written));
        const std::int64_t early_us = due_of_next(block) - heard_us;
        if (early_us > TOLERANCE_US) {
            const std::size_t silence =
                std::min<std::size_t>(frames - written, std::size_t(us_to_frames(early_us)));
            std::fill_n(out + written * width, silence * width, std::int16_t(0));
            written += silence;
            continue;
        }
        if (early_us < -TOLERANCE_US) {
            // The overdue frames are dropped, but never more than remain. For example, 3 ms late
            // at 48000 Hz drops 144 frames, then the loop re-checks.
            block.first += std::min<std::size_t>(left, std::size_t(us_to_frames(-early_us)));
            continue;
        }
        // Within tolerance: copy as many frames as both the block and the output room allow.
        const std::size_t take = std::min(left, frames - written);
        std::copy_n(block.samples.data() + block.first * width, take * width,
                    out + written * width);
        block.first += take;
        written += take;
        audio += take;
    }
    // Zeroes whatever the queue could not fill. Only copied frames count toward the returned
    // total.
    std::fill(out + written * width, out + frames * width, std::int16_t(0));
    return audio;
}
