// Times the line commands on a long list (a whole album, a long text) in a
// shown window. Each figure is given twice: the command alone, and the
// command followed by the events it leaves queued (relayout, repaint), which
// is what the user waits for before the next key press counts.

#include "bench/bench_stats.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int LINES = 10000;

void print(const char* name, const Figures& f) {
    std::printf("%-34s median %7.3f ms  p95 %7.3f ms  max %7.3f ms | with repaint: median %7.3f "
                "ms  max %7.3f ms  (n=%zu)\n",
                name, percentile(f.alone_ms, 0.5), percentile(f.alone_ms, 0.95),
                percentile(f.alone_ms, 1.0), percentile(f.settled_ms, 0.5),
                percentile(f.settled_ms, 1.0), f.alone_ms.size());
}

Figures time_repeatedly(int times, const std::function<void()>& before,
                        const std::function<void()>& command) {
    Figures f;
    for (int i = 0; i < times; ++i) {
        before();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        command();
        f.alone_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
        f.settled_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return f;
}

QString album_text() {
    QStringList text;
    for (int i = 0; i < LINES; ++i)
        text << QString("  歌詞の行 %1 — a line of a long text, with some words").arg(i);
    return text.join("\r\n");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedSettings isolated;
    QApplication app(argc, argv);
    WindowUnderTest win;
    MainWindow& w = *win.window;
    win.engine->time = 83450;
    w.show();
    QElapsedTimer exposing;
    exposing.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    const QString text = album_text();
    QGuiApplication::clipboard()->setText(text);

    Figures import_figures;
    for (int i = 0; i < 10; ++i) {
        w.lines.clear();
        w.list_widget->clear();
        QApplication::processEvents();
        const auto f = time_repeatedly(
            1, [] {}, [&] { w.import_clipboard(); });
        import_figures.alone_ms.push_back(f.alone_ms[0]);
        import_figures.settled_ms.push_back(f.settled_ms[0]);
    }
    if (w.lines.size() != LINES) {
        std::fprintf(stderr, "import gave %lld lines, expected %d\n", qlonglong(w.lines.size()),
                     LINES);
        return 1;
    }

    const int middle = LINES / 2;
    const int runs = 200;
    const auto at_middle = [&] { w.list_widget->setCurrentRow(middle); };

    std::printf("%d lines, window shown (offscreen)\n", LINES);
    print("import_clipboard (10,000 lines)", import_figures);
    print("stamp_time", time_repeatedly(runs, at_middle, [&] { w.stamp_time(); }));
    print("stamp_time (last line)",
          time_repeatedly(
              runs, [&] { w.list_widget->setCurrentRow(w.list_widget->count() - 1); },
              [&] { w.stamp_time(); }));
    print("stamp_blank", time_repeatedly(runs, at_middle, [&] { w.stamp_blank(); }));
    print("insert_line", time_repeatedly(runs, at_middle, [&] { w.insert_line(); }));
    print("delete_line", time_repeatedly(runs * 2, at_middle, [&] { w.delete_line(); }));
    print("undo_delete", time_repeatedly(
                             runs * 2, [] {}, [&] { w.undo_delete(); }));
    print("move_line (+1)", time_repeatedly(runs, at_middle, [&] { w.move_line(+1); }));
    return 0;
}
