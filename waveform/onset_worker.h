#pragma once

// Internal to the waveform library.

#include <QtGlobal>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Finds the onsets of a stream of samples on a thread of its own, so that a
// read spends on them only the time a core is free: on the reading thread
// they would double the read of a long track. Samples are handed over in
// runs of about a second; at most a few runs wait, and a producer that gets
// ahead waits for the finder.
//
// Threads: add() and finish() on the reading thread; the finder runs on the
// worker, which is joined by finish() or by the destructor (a cancelled read).
class OnsetWorker {
  public:
    OnsetWorker();
    ~OnsetWorker();
    OnsetWorker(const OnsetWorker&) = delete;
    OnsetWorker& operator=(const OnsetWorker&) = delete;

    // `rate` must be the same for every run: the finder starts with the first.
    void add(const float* samples, std::size_t count, int rate);
    // The onsets in milliseconds, in order; the worker is done afterwards.
    std::vector<qint64> finish();

  private:
    static constexpr std::size_t RUN_SAMPLES = 1 << 16;
    static constexpr std::size_t MOST_WAITING = 8;
    // From this rate on the finder hears every other sample's pair averaged.
    static constexpr int HALVED_FROM_RATE = 32000;

    void hand_over();
    void run();

    std::vector<float> pending;
    int rate = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<float>> waiting;
    bool ending = false;   // no more runs will come
    bool stopping = false; // the read was given up: stop at once
    std::vector<qint64> found;
    std::thread worker;
};
