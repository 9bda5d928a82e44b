// Times the undoable edits of a 10,000-line lyric document shown in a list
// view, as the window makes them: each edit is built from the document,
// pushed on an undo stack and selects its row in the view, with the line
// time index following the document's signals. Each figure is given alone
// and with the relayout and repaint it leaves queued. Targets: every single
// edit, undo and redo within 1 ms (median); a shift of all 10,000 tags and an
// import of 10,000 lines within 20 ms. Last, the memory that 1,000 edits
// add to the process.

#include "app/lyric_edits.h"
#include "app/lyric_line_delegate.h"
#include "bench/bench_stats.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "lyrics/tag_shift.h"
#include "lyrics/text_rules.h"
#include "lyrics/time_tag.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QUndoStack>

#include <cstdio>

#include <malloc.h>

namespace {

constexpr int LINES = 10000;
constexpr int RUNS = 300;

QString album_text() {
    QStringList text;
    for (int i = 0; i < LINES; ++i)
        text << QString("%1歌詞の行 %2 — a line of a long text, with some words")
                    .arg(ms_to_tag(qint64(i) * 400))
                    .arg(i);
    return text.join("\r\n");
}

// Resident memory of this process in KiB, from the kernel's own count.
long resident_kib() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void report(const char* name, const Figures& figures, double target_ms) {
    print_figures(name, figures);
    const double cpu = percentile(figures.cpu_ms, 0.5);
    const double wall = percentile(figures.alone_ms, 0.5);
    std::printf("  %-38s processor time: median %7.3f ms  p95 %7.3f ms; target %.0f ms: %s\n", "",
                cpu, percentile(figures.cpu_ms, 0.95), target_ms,
                cpu <= target_ms ? (wall <= target_ms ? "met" : "met in processor time")
                                 : "MISSED");
}

// Bytes the process holds from the heap now: resident memory alone would
// hide the edits in pages freed earlier and kept by the allocator.
long heap_in_use_kib() {
    return long(mallinfo2().uordblks / 1024);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LyricDocument document;
    LineTimeIndex times(&document);
    QListView view;
    view.setModel(&document);
    LyricLineDelegate::install(&view);
    view.resize(800, 600);
    view.show();
    QUndoStack stack;
    const SelectRow select = [&view, &document](std::optional<int> row) {
        if (!row) {
            view.setCurrentIndex({});
            return;
        }
        view.setCurrentIndex(document.index(*row));
        view.scrollTo(document.index(*row), QAbstractItemView::PositionAtCenter);
    };
    const auto current = [&view] { return view.currentIndex().row(); };
    const auto push = [&stack](std::unique_ptr<LyricEdit> edit) { stack.push(edit.release()); };

    const QString text = album_text();
    const Figures import_figures = time_command(
        10, [&](int) { push(clear_all_edit(document, select, std::nullopt)); },
        [&] { push(import_edit(document, select, current(), split_lines(text))); });
    if (document.line_count() != LINES) {
        std::fprintf(stderr, "import gave %d lines, expected %d\n", document.line_count(), LINES);
        return 1;
    }
    stack.clear();

    const int middle = LINES / 2;
    const auto at_middle = [&](int) { select(middle); };
    const qint64 position = 83450;

    std::printf("%d lines in a shown list view (offscreen)\n", LINES);
    report("import (10,000 lines)", import_figures, 20);
    report(
        "stamp",
        time_command(RUNS, at_middle,
                     [&] { push(stamp_edit(document, select, current(), ms_to_tag(position))); }),
        1);
    report("gap stamp",
           time_command(
               RUNS, at_middle,
               [&] { push(gap_stamp_edit(document, select, current(), ms_to_tag(position))); }),
           1);
    report(
        "insert",
        time_command(RUNS, at_middle, [&] { push(insert_line_edit(document, select, current())); }),
        1);
    report(
        "delete",
        time_command(RUNS, at_middle, [&] { push(delete_line_edit(document, select, current())); }),
        1);
    report("apply",
           time_command(RUNS, at_middle,
                        [&] { push(apply_edit(document, select, current(), "typed text")); }),
           1);
    // Far from the middle, where the edits above left lines without tags.
    report("nudge (+10 ms)",
           time_command(
               RUNS, [&](int) { select(100); },
               [&] {
                   const int row = current();
                   const auto nudged = nudge_first_tag(document.lines().at(row), 10);
                   push(nudge_edit(document, select, row, nudged.value().text));
               }),
           1);
    report("shift (10,000 tags, -250 ms)",
           time_command(
               20, [&](int) { select(0); }, [&] { push(shift_edit(document, select, 0, -250)); }),
           20);

    // Everything above is on the stack now: walk part of it back and forth.
    report("undo",
           time_command(
               RUNS, [](int) {}, [&] { stack.undo(); }),
           1);
    report("redo",
           time_command(
               RUNS, [](int) {}, [&] { stack.redo(); }),
           1);

    stack.clear();
    QApplication::processEvents();
    const long before = resident_kib();
    const long heap_before = heap_in_use_kib();
    for (int i = 0; i < 1000; ++i) {
        const int row = (i * 7919) % document.line_count();
        switch (i % 5) {
        case 0:
            push(stamp_edit(document, select, row, ms_to_tag(i * 10)));
            break;
        case 1:
            push(gap_stamp_edit(document, select, row, ms_to_tag(i * 10)));
            break;
        case 2:
            push(apply_edit(document, select, row, QString("edited line %1").arg(i)));
            break;
        case 3:
            push(delete_line_edit(document, select, row));
            break;
        default:
            if (const auto nudged = nudge_first_tag(document.lines().at(row), 10))
                push(nudge_edit(document, select, row, nudged->text));
            break;
        }
    }
    QApplication::processEvents();
    const long after = resident_kib();
    const long heap_after = heap_in_use_kib();
    std::printf("memory after 1,000 edits (%d on the undo stack): heap in use %ld -> %ld KiB "
                "(+%ld KiB); resident %ld -> %ld KiB\n",
                stack.count(), heap_before, heap_after, heap_after - heap_before, before, after);
    return 0;
}
