// Times the line commands on a long list (a whole album, a long text) in a
// shown window. Each figure is given twice: the command alone, and the
// command followed by the events it leaves queued (relayout, repaint), which
// is what the user waits for before the next key press counts.

#include "bench/bench_stats.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int LINES = 10000;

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
    QListView& list = *win.list();
    win.engine->time = 83450;
    show_exposed(w);

    const QString text = album_text();
    QGuiApplication::clipboard()->setText(text);

    const Figures import_figures = time_command(
        10,
        [&](int) {
            win.put_lines({});
            QGuiApplication::clipboard()->setText(text);
        },
        [&] { win.trigger("import_clipboard"); });
    if (row_count(list) != LINES) {
        std::fprintf(stderr, "import gave %d lines, expected %d\n", row_count(list), LINES);
        return 1;
    }

    const int middle = LINES / 2;
    const int runs = 200;
    const auto at_middle = [&](int) { set_current_row(list, middle); };
    const auto run = [&](const char* command) { return [&win, command] { win.trigger(command); }; };

    std::printf("%d lines, window shown (offscreen)\n", LINES);
    print_figures("import_clipboard (10,000 lines)", import_figures);
    print_figures("stamp_time", time_command(runs, at_middle, run("stamp_time")));
    print_figures(
        "stamp_time (last line)",
        time_command(
            runs, [&](int) { set_current_row(list, row_count(list) - 1); }, run("stamp_time")));
    print_figures("stamp_blank", time_command(runs, at_middle, run("stamp_blank")));
    print_figures("insert_line", time_command(runs, at_middle, run("insert_line")));
    print_figures("delete_line", time_command(runs * 2, at_middle, run("delete_line")));
    print_figures("undo", time_command(
                              runs * 2, [](int) {}, run("undo")));
    print_figures("redo", time_command(
                              runs * 2, [](int) {}, run("redo")));
    print_figures("move_line (+1)", time_command(runs, at_middle, run("move_down")));
    return 0;
}
