/*
 * Samples are gathered on the reading thread into runs of RUN_SAMPLES and passed through a
 * mutex-guarded deque to a worker thread, which feeds them to an OnsetFinder. The worker starts at
 * the first add() with a positive rate. hand_over blocks the producer while MOST_WAITING runs are
 * queued. finish() hands over the last partial run, sets ending and joins. The destructor sets
 * stopping, which makes the worker return without finishing.
 */
#include "waveform/onset_worker.h"

#include "waveform/onset_finder.h"

#include <memory>

OnsetWorker::OnsetWorker() {
    pending.reserve(RUN_SAMPLES);
}

OnsetWorker::~OnsetWorker() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
}

void OnsetWorker::add(const float* samples, std::size_t count, int sample_rate) {
    if (rate == 0 && sample_rate > 0) {
        rate = sample_rate;
        worker = std::thread([this] { run(); });
    }
    if (rate == 0)
        return;
    pending.insert(pending.end(), samples, samples + count);
    if (pending.size() >= RUN_SAMPLES)
        hand_over();
}

void OnsetWorker::hand_over() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return waiting.size() < MOST_WAITING || stopping; });
    waiting.push_back(std::move(pending));
    lock.unlock();
    changed.notify_all();
    // A moved-from vector has an unspecified state, so it is reset before space is reserved again.
    pending = {};
    pending.reserve(RUN_SAMPLES);
}

std::vector<qint64> OnsetWorker::finish() {
    // No worker means no run ever carried a positive rate.
    if (!worker.joinable())
        return {};
    if (!pending.empty())
        hand_over();
    {
        const std::lock_guard lock(mutex);
        ending = true;
    }
    changed.notify_all();
    worker.join();
    return std::move(found);
}

namespace {

// Pairs of samples averaged into one, in place: the onsets of a voice or a
// drum lie well below a quarter of the rate, and half the samples halve the
// finder's work, which otherwise would hold up the read of a long track.
std::size_t halve(std::vector<float>& samples, float& carry, bool& carrying) {
    std::size_t out = 0;
    std::size_t i = 0;
    // A sample left over from the previous run pairs with this run's first, so pairs never break
    // at a run boundary: runs of three and three samples give one output, then two.
    if (carrying && !samples.empty()) {
        samples[out++] = 0.5f * (carry + samples[0]);
        i = 1;
        carrying = false;
    }
    for (; i + 1 < samples.size(); i += 2)
        samples[out++] = 0.5f * (samples[i] + samples[i + 1]);
    if (i < samples.size()) {
        carry = samples[i];
        carrying = true;
    }
    return out;
}

} // namespace

void OnsetWorker::run() {
    const bool halved = rate >= HALVED_FROM_RATE;
    // At half the rate with half the samples, the finder's milliseconds still count from the
    // track's first sample.
    OnsetFinder finder(halved ? rate / 2 : rate);
    float carry = 0.0f;
    bool carrying = false;
    for (;;) {
        std::vector<float> samples;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return stopping || ending || !waiting.empty(); });
            if (stopping)
                return;
            // Ending with the queue drained means every run has been heard, so the finder flushes
            // its last partial hop.
            if (waiting.empty()) {
                found = finder.finish();
                return;
            }
            samples = std::move(waiting.front());
            waiting.pop_front();
        }
        // Wakes a producer blocked in hand_over, now that a slot is free.
        changed.notify_all();
        const std::size_t count = halved ? halve(samples, carry, carrying) : samples.size();
        finder.add(samples.data(), count);
    }
}
