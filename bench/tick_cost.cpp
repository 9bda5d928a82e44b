// Times one playback tick (slider, playhead on a 1000 x 220 picture, clock,
// current line and its highlight) over a 10,000-line list in a shown window,
// the engine a scripted stand-in. The tick runs twenty times a second for the
// whole session; the target is under 0.5 ms for the tick itself. The figure
// with repaint adds the events the tick leaves queued (the waveform view
// repainting the playhead's strips, the list repainting two rows), which the
// window pays for anyway.

#include "bench/bench_stats.h"
#include "lyrics/time_tag.h"
#include "app/waveform_view.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int LINES = 10000;
constexpr int TICKS = 2000;
constexpr qint64 LINE_GAP_MS = 400;
constexpr double TARGET_MS = 0.5;

Figures time_ticks(const WindowUnderTest& win, const std::function<void(int)>& before) {
    return time_command(TICKS, before, [&win] { win.tick(); });
}

// A stand-in for a drawn track: the view paints any picture alike.
QImage waveform_picture() {
    QImage picture(1000, 220, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setPen(QColor("lime"));
    for (int x = 0; x < 1000; ++x) {
        const int h = 20 + (x * 37) % 90;
        painter.drawLine(x, 110 - h, x, 110 + h);
    }
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    IsolatedSettings isolated;
    QApplication app(argc, argv);
    WindowUnderTest win;
    MainWindow& w = *win.window;
    FakeEngine& engine = *win.engine;
    win.find<QTimer>("playback_tick")->stop(); // only the ticks timed here
    show_exposed(w);

    QStringList lines;
    for (int i = 0; i < LINES; ++i) {
        const qint64 ms = i * LINE_GAP_MS;
        lines << QString("[%1:%2.%3]歌詞の行 %4")
                     .arg(ms / 60000, 2, 10, QChar('0'))
                     .arg(ms / 1000 % 60, 2, 10, QChar('0'))
                     .arg(ms / 10 % 100, 2, 10, QChar('0'))
                     .arg(i);
    }
    win.put_lines(lines);
    win.open_track();
    win.find<WaveformView>("waveform_view")->set_picture(waveform_picture());
    engine.length = LINES * LINE_GAP_MS;
    engine.time = 0;

    std::printf("tick over %d lines, %d ticks per case, target %.1f ms\n", LINES, TICKS, TARGET_MS);
    const Figures paused = time_ticks(win, [&](int i) { engine.time = i * 50; });
    print_figures("paused", paused);

    engine.playing = true;
    engine.scripted_state = EngineState::Playing;
    const Figures same_line = time_ticks(win, [&](int) { engine.time = 5000 * LINE_GAP_MS + 10; });
    print_figures("playing, same line", same_line);
    const Figures line_moves = time_ticks(win, [&](int i) { engine.time = i * 5 * LINE_GAP_MS; });
    print_figures("playing, line moves every tick", line_moves);
    // A stamp rewrites one line; an insert shifts every line after it.
    QListView& list = *win.list();
    const Figures after_stamp = time_ticks(win, [&](int i) {
        const int row = (i * 7919) % LINES;
        set_current_row(list, row);
        win.edit_field()->setText(ms_to_tag(row * LINE_GAP_MS + 5) +
                                  QString("歌詞の行 %1").arg(row));
        win.trigger("apply_edit");
        engine.time = i * 5 * LINE_GAP_MS;
    });
    print_figures("playing, first tick after a stamp", after_stamp);
    const Figures after_insert = time_ticks(win, [&](int i) {
        set_current_row(list, (i * 7919) % LINES);
        win.trigger(i % 2 == 0 ? "insert_line" : "delete_line");
        engine.time = i * 5 * LINE_GAP_MS;
    });
    print_figures("playing, first tick after insert/delete", after_insert);

    const double worst_median =
        std::max({percentile(paused.alone_ms, 0.5), percentile(same_line.alone_ms, 0.5),
                  percentile(line_moves.alone_ms, 0.5), percentile(after_stamp.alone_ms, 0.5),
                  percentile(after_insert.alone_ms, 0.5)});
    std::printf("tick median (worst case): %.3f ms -> %s the %.1f ms target\n", worst_median,
                worst_median < TARGET_MS ? "within" : "OVER", TARGET_MS);
    w.hide();
    return 0;
}
