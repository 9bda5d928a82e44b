// Analysing 10,000 song lines into mora units: the time to the first line's
// units (what the window waits for before it shows a line) and for all.
#include "bench/song_corpus.h"
#include "lyrics/line_units.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

namespace {

// The processor time of this thread: on a machine busy with other work the
// wall clock also counts the time the thread waited.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: reading_speed CORPUS [DICTIONARY_FOLDER]\n");
        return 2;
    }
    QStringList lines;
    for (const ReadLine& line : read_song_corpus(args[0]))
        lines << line.text;
    if (lines.isEmpty())
        return 1;
    QStringList file;
    while (file.size() < 10000)
        file << lines[file.size() % lines.size()];

    QElapsedTimer clock;
    clock.start();
    auto analyser = ReadingAnalyser::open(args.value(1));
    if (!analyser) {
        std::printf("no dictionary: %s\n", qPrintable(analyser.error().detail));
        return 1;
    }
    LineUnits units(std::move(*analyser), UserReadings());
    const qsizetype first = units.units(file[0], UnitSplit::mora).size();
    const double first_ms = double(clock.nsecsElapsed()) / 1e6;
    qsizetype count = first;
    clock.restart();
    const double cpu_from = thread_cpu_ms();
    for (qsizetype i = 1; i < file.size(); ++i)
        count += units.units(file[i], UnitSplit::mora).size();
    const double all_ms = double(clock.nsecsElapsed()) / 1e6;
    const double cpu_ms = thread_cpu_ms() - cpu_from;
    std::printf("%s: dictionary opened and first line analysed in %.1f ms; 10,000 lines into "
                "%lld mora units in %.0f ms (processor time %.0f ms; target 1000 ms)\n",
                qPrintable(units.reading_analyser()->dictionary_folder()), first_ms,
                static_cast<long long>(count), all_ms, cpu_ms);
    return 0;
}
