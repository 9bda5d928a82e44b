// Word timing in a shown window on a 10,000-line file of 12 units a line:
// a unit stamp (Enter in word mode), its undo, and the lane's repaint, with
// the heap the open file takes. Targets: a stamp within 1 ms, the lane's
// repaint within 4 ms.

#include "app/word_lane.h"
#include "bench/bench_stats.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QListView>
#include <QWindow>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr int LINES = 10000;
constexpr int UNITS = 12;

// Every other line already timed word by word, the others plain: stamping
// reads both kinds.
QStringList album() {
    QStringList lines;
    for (int i = 0; i < LINES; ++i) {
        const qint64 start = qint64(i) * 400 % (99 * 60 * 1000);
        const auto tag = [](qint64 ms) {
            return QString::asprintf("%02lld:%02lld.%02lld", ms / 60000, ms / 1000 % 60,
                                     ms / 10 % 100);
        };
        QString line = "[" + tag(start) + "]";
        for (int u = 0; u < UNITS; ++u)
            line += i % 2 ? "<" + tag(start + u * 30) + ">夜" : QStringLiteral("夜");
        lines << line;
    }
    return lines;
}

std::size_t heap_in_use() {
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedSettings isolated;
    QApplication app(argc, argv);
    WindowUnderTest win;
    MainWindow& w = *win.window;
    QListView& list = *win.list();
    win.open_track();
    win.engine->length = 99 * 60 * 1000;
    show_exposed(w);

    const QStringList lines = album();
    const std::size_t heap_before = heap_in_use();
    win.put_lines(lines);
    QApplication::processEvents();
    const std::size_t heap_after = heap_in_use();
    win.trigger("word_mode");
    auto* lane = win.find<WordLane>("word_lane");

    const int runs = 300;
    const int middle = LINES / 2;
    std::printf("%d lines of %d units, window shown (offscreen)\n", LINES, UNITS);
    std::printf("heap taken by the open lines: %.1f MB\n",
                double(heap_after - heap_before) / (1024.0 * 1024.0));
    // Each stamp on a fresh untimed line, so that every run stamps the same
    // unit of the same kind of line.
    const Figures stamps = time_command(
        runs, [&](int i) { set_current_row(list, middle + 2 * (i % 100)); },
        [&] { win.trigger("stamp_time"); });
    print_figures("unit stamp (Enter in word mode)", stamps);
    const Figures undos = time_command(
        runs, [&](int) { win.engine->time += 10; }, [&] { win.trigger("undo"); });
    print_figures("undo of a unit stamp", undos);
    set_current_row(list, middle + 1);
    lane->show_position(middle * 400 + 100);
    const Figures repaints = time_command(
        runs, [](int) {}, [&] { lane->repaint(); });
    print_figures("word lane repaint", repaints);
    std::printf("unit stamp processor median %.3f ms (target 1 ms), lane repaint %.3f ms (target "
                "4 ms)\n",
                percentile(stamps.cpu_ms, 0.5), percentile(repaints.cpu_ms, 0.5));
    return 0;
}
