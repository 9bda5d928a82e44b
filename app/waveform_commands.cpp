#include "app/main_window.h"

#include "app/error_text.h"
#include "app/waveform_view.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "waveform/primers.h"
#include "waveform/waveform_renderer.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QStatusBar>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <mutex>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

constexpr int PICTURE_WIDTH = 1000;
constexpr int PICTURE_HEIGHT = 220;
constexpr int PROGRESS_STEPS = 1000;

QImage plain_picture(const QString& bg_color) {
    QImage blank(PICTURE_WIDTH, PICTURE_HEIGHT, QImage::Format_RGB32);
    const QColor colour =
        is_colour_text(bg_color) ? QColor::fromString(bg_color) : QColor(Qt::black);
    blank.fill(colour);
    return blank;
}

} // namespace

// One read of a track, shared by the worker that reads it and the window
// that shows it. The worker writes only under the mutex (and the outcome
// before its future finishes); the window reads on the GUI thread. The
// window drops its reference when it moves on, so a late report of an old
// read finds it is no longer the window's read and is dropped.
struct WaveRead {
    QString path;
    bool redraw = false; // started by a redraw, whose failure keeps the picture up
    std::atomic_bool cancel = false;

    std::mutex mutex;
    QString wave_color;
    QString bg_color;
    std::optional<QImage> latest; // the newest picture of the part read so far
    double fraction = 0.0;
    std::optional<std::expected<TrackPeaks, TrackError>> outcome;
};

namespace {

// Runs on a pool thread: plain values in, plain values out through `read`.
void read_on_worker(QPromise<void>& promise, const std::shared_ptr<WaveRead>& read,
                    const MainWindow::TrackReader& reader) {
    promise.setProgressRange(0, PROGRESS_STEPS);
    ReadControl control;
    control.cancelled = [&] { return read->cancel.load() || promise.isCanceled(); };
    control.progress = [&](ReadProgress progress) {
        QString wave;
        QString bg;
        {
            const std::lock_guard lock(read->mutex);
            wave = read->wave_color;
            bg = read->bg_color;
        }
        // Drawn here rather than on the GUI thread: the window only swaps pictures.
        auto picture = render_peaks(progress.peaks, PICTURE_WIDTH, PICTURE_HEIGHT, wave, bg);
        if (!picture)
            return;
        {
            const std::lock_guard lock(read->mutex);
            read->latest = std::move(*picture);
            read->fraction = progress.fraction;
        }
        promise.setProgressValue(int(progress.fraction * (PROGRESS_STEPS - 1)));
    };
    std::optional<std::expected<TrackPeaks, TrackError>> outcome;
    // On a thread of its own, niced: on a busy machine the window must go on
    // answering while the track is read, and the decoder threads it starts
    // inherit the lower priority. A pool thread once niced could not be
    // raised again, hence not this one.
    std::thread([&] {
#ifdef Q_OS_LINUX
        setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + 5);
#endif
        outcome = reader(read->path, control);
    }).join();
    const std::lock_guard lock(read->mutex);
    read->outcome = std::move(outcome);
}

} // namespace

void MainWindow::warmup_waveform() {
    prime_renderer();
}
void MainWindow::warmup_decoder() {
    prime_decoder();
}

void MainWindow::set_track_reader(TrackReader reader) {
    if (!reader)
        reader = [](const QString& path, const ReadControl& control) {
            return read_track_peaks(path, control);
        };
    read_track = std::move(reader);
}

std::expected<void, QString> MainWindow::draw_open_track(const QString& wave_color,
                                                         const QString& bg_color) {
    if (!audio_path || audio_path->isEmpty())
        return std::unexpected(QStringLiteral("音声ファイルが開かれていません"));
    for (const QString& colour : {wave_color, bg_color})
        if (!is_colour_text(colour))
            return std::unexpected(error_text(TrackError{TrackError::Code::BadColour, colour}));
    if (wave_peaks && wave_peaks->path == *audio_path && wave_peaks->matches_file()) {
        auto picture =
            render_peaks(*wave_peaks, PICTURE_WIDTH, PICTURE_HEIGHT, wave_color, bg_color);
        if (!picture)
            return std::unexpected(error_text(picture.error()));
        waveform_view->set_picture(*picture);
        return {};
    }
    // A read of this track already under way draws in the new colours from now on.
    if (wave_read && wave_read->path == *audio_path) {
        const std::lock_guard lock(wave_read->mutex);
        wave_read->wave_color = wave_color;
        wave_read->bg_color = bg_color;
        return {};
    }
    start_wave_read(wave_color, bg_color, true);
    return {};
}

void MainWindow::start_wave_read(const QString& wave_color, const QString& bg_color, bool redraw) {
    cancel_wave_read();
    wave_peaks.reset();
    auto read = std::make_shared<WaveRead>();
    read->path = *audio_path;
    read->redraw = redraw;
    read->wave_color = wave_color;
    read->bg_color = bg_color;
    wave_read = read;
    if (!redraw)
        waveform_view->set_picture(plain_picture(bg_color));

    wave_watcher = new QFutureWatcher<void>(this);
    wave_watcher->setObjectName(QStringLiteral("waveform_read"));
    connect(wave_watcher, &QFutureWatcher<void>::progressValueChanged, this,
            [this, read] { show_wave_progress(read); });
    connect(wave_watcher, &QFutureWatcher<void>::finished, this,
            [this, read] { finish_wave_read(read); });
    wave_watcher->setFuture(QtConcurrent::run(read_on_worker, read, read_track));
    show_status(QStringLiteral("波形を作成中… 0%"));
}

void MainWindow::cancel_wave_read() {
    if (wave_read)
        wave_read->cancel = true;
    wave_read.reset();
    if (wave_watcher) {
        // The worker holds its own reference to what it writes; the window
        // only stops listening. It ends within a few milliseconds.
        wave_watcher->disconnect(this);
        wave_watcher->deleteLater();
        wave_watcher = nullptr;
    }
}

void MainWindow::show_wave_progress(const std::shared_ptr<WaveRead>& read) {
    if (read != wave_read)
        return;
    std::optional<QImage> picture;
    double fraction = 0.0;
    {
        const std::lock_guard lock(read->mutex);
        picture.swap(read->latest);
        fraction = read->fraction;
    }
    if (picture)
        waveform_view->set_picture(*picture);
    show_status(QStringLiteral("波形を作成中… %1%").arg(int(fraction * 100)));
}

void MainWindow::finish_wave_read(const std::shared_ptr<WaveRead>& read) {
    if (read != wave_read)
        return;
    std::optional<std::expected<TrackPeaks, TrackError>> outcome;
    QString wave_color;
    QString bg_color;
    {
        const std::lock_guard lock(read->mutex);
        outcome.swap(read->outcome);
        wave_color = read->wave_color;
        bg_color = read->bg_color;
    }
    wave_read.reset();
    wave_watcher->deleteLater();
    wave_watcher = nullptr;
    if (!outcome)
        return;
    if (!*outcome) {
        if (outcome->error().code == TrackError::Code::Cancelled)
            return;
        const QString reason = error_text(outcome->error());
        if (read->redraw) {
            show_status(QStringLiteral("設定を保存しましたが、波形を再描画できませんでした: ") +
                        reason);
            return;
        }
        // A track we cannot draw must not keep showing the previous track's
        // picture, nor half of its own: a plain background keeps the
        // playhead, slider and clock working.
        waveform_view->set_picture(plain_picture(QStringLiteral("black")));
        show_status(QStringLiteral("波形を作成できませんでした: %1").arg(reason));
        return;
    }
    wave_peaks = std::move(**outcome);
    auto picture = render_peaks(*wave_peaks, PICTURE_WIDTH, PICTURE_HEIGHT, wave_color, bg_color);
    if (!picture) {
        show_status(
            QStringLiteral("波形を作成できませんでした: %1").arg(error_text(picture.error())));
        return;
    }
    waveform_view->set_picture(*picture);
    show_status(QStringLiteral("波形を作成しました"));
}

void MainWindow::update_line_marks(qint64 track_ms) {
    if (!line_marks_stale && marked_track_ms == track_ms)
        return;
    std::vector<qint64> times;
    for (qsizetype row = 0; row < document->lines().size(); ++row)
        if (const auto at = line_times->at(row))
            times.push_back(*at);
    waveform_view->set_line_marks(std::move(times), track_ms);
    line_marks_stale = false;
    marked_track_ms = track_ms;
}
