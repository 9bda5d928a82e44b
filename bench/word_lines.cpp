// Times the word timing model on a 10,000-line file of 12 units a line:
// reading every line, writing every line, and one unit stamp (the stamp, the
// line written and read back, as an edit does). Medians of several runs, in
// wall and processor time. Targets: a stamp within 1 ms, reading or writing
// the whole file within 300 ms.

#include "lyrics/unit_split.h"
#include "lyrics/word_line.h"
#include "lyrics/word_line_format.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int LINES = 10000;
constexpr int UNITS = 12;

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* name, int runs, double target_ms, const std::function<void()>& work) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        const double cpu_start = thread_cpu_ms();
        clock.start();
        work();
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(thread_cpu_ms() - cpu_start);
    }
    const double w = median(wall);
    const double c = median(cpu);
    std::printf("%-40s median %9.3f ms  processor %9.3f ms  (n=%d); target %.0f ms: %s\n", name, w,
                c, runs, target_ms, c <= target_ms ? "met" : "NOT met");
}

// Half Latin, half Japanese, a gap now and then, so that every path of the
// reader and writer is taken.
QStringList album(WordTagDialect dialect) {
    QStringList lines;
    const WordTagStyle style = default_word_tag_style(dialect);
    for (int i = 0; i < LINES; ++i) {
        const qint64 start = qint64(i) * 400 % (LAST_WORD_TIME_MS - 20000);
        QString text;
        for (int u = 0; u < UNITS; ++u)
            text += i % 2 ? QStringLiteral("夜") : QStringLiteral("word ");
        WordLine line{{start}, split_into_units(text)};
        for (int u = 0; u < UNITS; ++u)
            line = stamp_unit_start(line, u, start + u * 30);
        line = stamp_unit_end(line, 3, start + 100);
        line = stamp_unit_end(line, UNITS - 1, start + UNITS * 30);
        lines << write_word_line(line, style);
    }
    return lines;
}

} // namespace

int main() {
    std::printf("%d lines of %d units\n", LINES, UNITS);
    for (const WordTagDialect dialect :
         {WordTagDialect::compact, WordTagDialect::a2, WordTagDialect::square_inline}) {
        const QStringList file = album(dialect);
        const WordTagStyle style = default_word_tag_style(dialect);
        std::vector<WordLine> parsed;
        std::printf("dialect %d, e.g. %s\n", int(dialect), qPrintable(file.first()));

        report("  read the file", 11, 300, [&] {
            parsed.clear();
            parsed.reserve(file.size());
            for (const QString& line : file)
                parsed.push_back(parse_word_line(line)->line);
        });
        QStringList written;
        report("  write the file", 11, 300, [&] {
            written.clear();
            for (const WordLine& line : parsed)
                written << write_word_line(line, style);
        });
        if (written != file) {
            std::fprintf(stderr, "the file written back differs from the file read\n");
            return 1;
        }
        report("  word style of the file", 11, 300, [&] { (void)word_tag_style_of(file); });
        int row = 0;
        report("  stamp a unit, write and read the line", 1001, 1, [&] {
            row = (row + 7919) % LINES;
            const WordLine stamped = stamp_unit_start(parsed[row], 5, 123456);
            const QString text = write_word_line(stamped, style);
            parsed[row] = parse_word_line(text)->line;
        });
    }
    return 0;
}
