// Reads one track into peaks and tells where the time went:
// read_peaks IN [THREADS [FINE]]. THREADS 1 reads on one thread, 0 (the
// default) as the window does; FINE 0 reads the overview's peaks alone, 1
// (the default) the zoomed strip's fine peaks and the onsets too. Prints the wall time, then the
// CPU time of every thread the read used, sampled from /proc while it ran.
#include "app/error_text.h"
#include "waveform/track_peaks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// utime + stime of one thread of this process, in seconds; -1 once it is gone.
double thread_cpu(const QString& tid) {
    QFile stat("/proc/self/task/" + tid + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1.0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s IN [THREADS [FINE]]\n", argv[0]);
        return 2;
    }
    ReadControl control;
    control.threads = argc >= 3 ? std::atoi(argv[2]) : 0;
    control.fine = argc < 4 || std::atoi(argv[3]) != 0;

    const QString self = QString::number(gettid());
    std::map<QString, double> seen; // every thread but the sampler, by id
    std::mutex seen_mutex;
    std::atomic_bool done = false;
    std::thread sampler([&] {
        const QString me = QString::number(gettid());
        while (!done) {
            for (const QString& tid :
                 QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (tid == me)
                    continue;
                const double cpu = thread_cpu(tid);
                const std::lock_guard lock(seen_mutex);
                if (cpu >= 0.0)
                    seen[tid] = std::max(seen[tid], cpu);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    QElapsedTimer clock;
    clock.start();
    const auto peaks = read_track_peaks(QString::fromLocal8Bit(argv[1]), control);
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    const double main_cpu = thread_cpu(self);
    done = true;
    sampler.join();
    if (!peaks) {
        std::fprintf(stderr, "%s\n", qPrintable(error_text(peaks.error())));
        return 1;
    }
    seen[self] = main_cpu;
    double total = 0.0;
    QString threads;
    for (const auto& [tid, cpu] : seen) {
        if (cpu < 0.005)
            continue;
        total += cpu;
        threads += QString(" %1%2").arg(tid == self ? "main " : "").arg(cpu, 0, 'f', 2);
    }
    std::printf("wall %.3f s  cpu %.2f s  per thread:%s\n", wall, total, qPrintable(threads));
    return 0;
}
