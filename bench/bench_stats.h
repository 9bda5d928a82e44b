#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

// Timings of one command: alone, and with the repaint that follows it.
struct Figures {
    std::vector<double> alone_ms;
    std::vector<double> settled_ms;
    // The command alone in this thread's processor time: on a machine busy
    // with other work the wall clock also counts the time the thread waited.
    std::vector<double> cpu_ms;
};

inline double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The value at fraction p (0..1) of the sorted timings.
inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * double(values.size() - 1) + 0.5)];
}

inline void print_figures(const char* name, const Figures& f) {
    std::printf("%-40s median %7.3f ms  p95 %7.3f ms  max %7.3f ms | with repaint: median %7.3f "
                "ms  p95 %7.3f ms  (n=%zu)\n",
                name, percentile(f.alone_ms, 0.5), percentile(f.alone_ms, 0.95),
                percentile(f.alone_ms, 1.0), percentile(f.settled_ms, 0.5),
                percentile(f.settled_ms, 0.95), f.alone_ms.size());
}

// Shows the window and waits (at most five seconds) until it is on screen,
// so that what is timed includes real painting.
inline void show_exposed(QWidget& window) {
    window.show();
    QElapsedTimer exposing;
    exposing.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
           exposing.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs `command` `times` times, each after `before(i)` and with pending
// events handled first, so that only the command itself is timed alone.
inline Figures time_command(int times, const std::function<void(int)>& before,
                            const std::function<void()>& command) {
    Figures f;
    for (int i = 0; i < times; ++i) {
        before(i);
        QApplication::processEvents();
        QElapsedTimer clock;
        const double cpu_start = thread_cpu_ms();
        clock.start();
        command();
        f.alone_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        f.cpu_ms.push_back(thread_cpu_ms() - cpu_start);
        QApplication::processEvents();
        f.settled_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return f;
}
