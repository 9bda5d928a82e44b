// Times the zoomed strip: one repaint while it follows playback (the view
// moves every tick, so each tick repaints it whole) at 8 s and at 60 s
// across, and one pointer move while a tag is dragged on a 1,000-line
// document. detail_repaint [TRACK]: the track's own peaks and onsets when
// one is given, otherwise an hour of made-up peaks with an onset every
// quarter second. Targets: each under 4 ms.

#include "app/detail_strip.h"
#include "app/timing_handles.h"
#include "bench/bench_stats.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "lyrics/time_tag.h"
#include "waveform/track_peaks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int RATE = 44100;
constexpr qint64 HOUR_MS = 3600 * 1000;
constexpr int FRAMES = 600;
constexpr int LINES = 1000;
constexpr double TARGET_MS = 4.0;

std::shared_ptr<const TrackPeaks> made_up_hour() {
    auto peaks = std::make_shared<TrackPeaks>();
    peaks->sample_rate = RATE;
    peaks->sample_count = HOUR_MS * RATE / 1000;
    const auto blocks = std::size_t(peaks->sample_count / DetailPeaks::BLOCK_SAMPLES);
    std::mt19937 random(1);
    std::uniform_int_distribution<int> level(0, 32767);
    peaks->detail.block_min.resize(blocks);
    peaks->detail.block_max.resize(blocks);
    for (std::size_t k = 0; k < blocks; ++k) {
        peaks->detail.block_max[k] = std::int16_t(level(random));
        peaks->detail.block_min[k] = std::int16_t(-level(random));
    }
    for (qint64 ms = 0; ms < HOUR_MS; ms += 250)
        peaks->onsets_ms.push_back(ms);
    return peaks;
}

QStringList timed_lines(qint64 track_ms) {
    QStringList lines;
    for (int i = 0; i < LINES; ++i)
        lines << ms_to_tag(qint64(i) * (track_ms / LINES)) +
                     QStringLiteral("行 %1 の歌詞はここにある").arg(i + 1);
    return lines;
}

// Judged on the thread's processor time: on a machine busy with other work
// the wall clock also counts the time the thread waited for a core.
void report(const char* name, const Figures& f) {
    std::printf("%-38s wall median %6.3f p95 %6.3f ms | cpu median %6.3f p95 %6.3f max %6.3f ms"
                " (n=%zu) %s\n",
                name, percentile(f.alone_ms, 0.5), percentile(f.alone_ms, 0.95),
                percentile(f.cpu_ms, 0.5), percentile(f.cpu_ms, 0.95), percentile(f.cpu_ms, 1.0),
                f.alone_ms.size(), percentile(f.cpu_ms, 0.95) <= TARGET_MS ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::shared_ptr<const TrackPeaks> track;
    if (argc > 1) {
        auto read = read_track_peaks(QString::fromLocal8Bit(argv[1]));
        if (!read) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        track = std::make_shared<const TrackPeaks>(std::move(*read));
    } else {
        track = made_up_hour();
    }
    const qint64 track_ms = track->sample_count * 1000 / track->sample_rate;
    std::printf("track: %.1f min, %zu fine blocks, %zu onsets; strip 1200 x 140\n",
                double(track_ms) / 60000.0, track->detail.blocks(), track->onsets_ms.size());

    DetailStrip strip;
    strip.resize(1200, 140);
    strip.set_track(track);
    LyricDocument document;
    document.replace_all({}, timed_lines(track_ms));
    const LineTimeIndex times(&document);
    strip.set_handles(timing_handles(times, document.lines(), false, track_ms));
    strip.set_line_text([&](int row) { return document.lines().at(row); });
    strip.show();
    QApplication::processEvents();

    for (const qint64 span : {qint64(8000), qint64(60000)}) {
        strip.set_span_ms(span);
        // Twenty ticks a second through the middle of the track.
        const qint64 from = track_ms / 2;
        const Figures f = time_command(
            FRAMES, [&](int i) { strip.show_playback(from + i * 50, track_ms, true); },
            [&] { strip.repaint(); });
        char name[64];
        std::snprintf(name, sizeof name, "repaint following playback, %lld s", span / 1000);
        report(name, f);
    }

    // A drag across the middle of the track at 8 s: each pointer move and the
    // repaint it asks for.
    strip.set_span_ms(8000);
    strip.show_playback(track_ms / 2, track_ms, false);
    const qint64 tag = (LINES / 2) * (track_ms / LINES);
    strip.show_selected_line(LINES / 2, tag);
    const double x0 = (double(tag) - strip.left_ms()) * strip.width() / 8000.0;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x0, 70), QPointF(x0, 70), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&strip, &press);
    if (!strip.dragged()) {
        std::fprintf(stderr, "the press did not take the handle\n");
        return 1;
    }
    const Figures drag = time_command(
        FRAMES, [](int) {},
        [&, i = 0]() mutable {
            const double x = x0 + 4 + (i++ % 200);
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 70), QPointF(x, 70), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&strip, &move);
            strip.repaint();
        });
    report("drag move, 1,000 lines, 8 s", drag);
    return 0;
}
