#include "app/track_picture.h"

#include "app/error_text.h"
#include "app/settings_keys.h"
#include "lyrics/line_time_index.h"
#include "waveform/onset_snap.h"
#include "waveform/primers.h"
#include "waveform/waveform_renderer.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>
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

// One read of a track, shared by the worker that reads it and the picture
// that shows it. The worker writes only under the mutex (and the outcome
// before its future finishes); the picture reads on the GUI thread. It
// drops its reference when it moves on, so a late report of an old read
// finds it is no longer the current read and is dropped.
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
                    const TrackPicture::TrackReader& reader) {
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
        // Drawn here rather than on the GUI thread: the GUI only swaps pictures.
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

TrackPicture::TrackPicture(const LineTimeIndex& line_times, QObject* parent)
    : QObject(parent), line_times(line_times) {
    set_track_reader({});
    // The first track opened should not wait for the renderer's and the
    // decoder's first-use costs; paid once the window is up.
    QTimer::singleShot(2000, this, [] { prime_renderer(); });
    QTimer::singleShot(2000, this, [] { prime_decoder(); });
}

TrackPicture::~TrackPicture() {
    // The worker reading a track ends at its next packet; waiting for it
    // keeps it from outliving the libraries it calls into at exit.
    if (watcher) {
        QFuture<void> running = watcher->future();
        cancel_read();
        running.waitForFinished();
    }
}

void TrackPicture::set_track_reader(TrackReader reader) {
    if (!reader)
        reader = [](const QString& path, const ReadControl& control) {
            return read_track_peaks(path, control);
        };
    read_track = std::move(reader);
}

void TrackPicture::open(const QString& track) {
    path = track;
    // The picture fills in as the track is read; until then, and for good if
    // it cannot be read, a plain background keeps the playhead, slider and
    // clock working.
    start_read(QString::fromUtf8(settings_keys::WAVE_COLOR.fallback),
               QString::fromUtf8(settings_keys::WAVE_BG_COLOR.fallback), false);
}

std::expected<void, QString> TrackPicture::redraw(const QString& wave_color,
                                                  const QString& bg_color) {
    if (path.isEmpty())
        return std::unexpected(QStringLiteral("音声ファイルが開かれていません"));
    for (const QString& colour : {wave_color, bg_color})
        if (!is_colour_text(colour))
            return std::unexpected(error_text(TrackError{TrackError::Code::BadColour, colour}));
    if (peaks && peaks->path == path && peaks->matches_file()) {
        auto picture = render_peaks(*peaks, PICTURE_WIDTH, PICTURE_HEIGHT, wave_color, bg_color);
        if (!picture)
            return std::unexpected(error_text(picture.error()));
        emit picture_changed(*picture);
        emit colours_changed(wave_color, bg_color);
        return {};
    }
    // A read of this track already under way draws in the new colours from now on.
    if (wave_read && wave_read->path == path) {
        const std::lock_guard lock(wave_read->mutex);
        wave_read->wave_color = wave_color;
        wave_read->bg_color = bg_color;
        emit colours_changed(wave_color, bg_color);
        return {};
    }
    start_read(wave_color, bg_color, true);
    return {};
}

void TrackPicture::start_read(const QString& wave_color, const QString& bg_color, bool redraw) {
    cancel_read();
    peaks.reset();
    emit track_read(nullptr);
    emit colours_changed(wave_color, bg_color);
    auto read = std::make_shared<WaveRead>();
    read->path = path;
    read->redraw = redraw;
    read->wave_color = wave_color;
    read->bg_color = bg_color;
    wave_read = read;
    if (!redraw)
        emit picture_changed(plain_picture(bg_color));

    watcher = new QFutureWatcher<void>(this);
    watcher->setObjectName(QStringLiteral("waveform_read"));
    connect(watcher, &QFutureWatcher<void>::progressValueChanged, this,
            [this, read] { show_progress(read); });
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, read] { finish_read(read); });
    watcher->setFuture(QtConcurrent::run(read_on_worker, read, read_track));
    emit status(QStringLiteral("波形を作成中… 0%"));
}

void TrackPicture::cancel_read() {
    if (wave_read)
        wave_read->cancel = true;
    wave_read.reset();
    if (watcher) {
        // The worker holds its own reference to what it writes; the picture
        // only stops listening. It ends within a few milliseconds.
        watcher->disconnect(this);
        watcher->deleteLater();
        watcher = nullptr;
    }
}

void TrackPicture::show_progress(const std::shared_ptr<WaveRead>& read) {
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
        emit picture_changed(*picture);
    emit status(QStringLiteral("波形を作成中… %1%").arg(int(fraction * 100)));
}

void TrackPicture::finish_read(const std::shared_ptr<WaveRead>& read) {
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
    watcher->deleteLater();
    watcher = nullptr;
    if (!outcome)
        return;
    if (!*outcome) {
        if (outcome->error().code == TrackError::Code::Cancelled)
            return;
        const QString reason = error_text(outcome->error());
        if (read->redraw) {
            emit status(QStringLiteral("設定を保存しましたが、波形を再描画できませんでした: ") +
                        reason);
            return;
        }
        // A track we cannot draw must not keep showing the previous track's
        // picture, nor half of its own: a plain background keeps the
        // playhead, slider and clock working.
        emit picture_changed(plain_picture(QStringLiteral("black")));
        emit status(QStringLiteral("波形を作成できませんでした: %1").arg(reason));
        return;
    }
    peaks = std::make_shared<const TrackPeaks>(std::move(**outcome));
    emit track_read(peaks);
    auto picture = render_peaks(*peaks, PICTURE_WIDTH, PICTURE_HEIGHT, wave_color, bg_color);
    if (!picture) {
        emit status(
            QStringLiteral("波形を作成できませんでした: %1").arg(error_text(picture.error())));
        return;
    }
    emit picture_changed(*picture);
    emit status(QStringLiteral("波形を作成しました"));
}

void TrackPicture::mark_lines_stale() {
    marks_stale = true;
}

void TrackPicture::update_line_marks(qint64 track_ms) {
    if (!marks_stale && marked_track_ms == track_ms)
        return;
    emit line_marks_changed(line_times.tagged_times(), track_ms);
    marks_stale = false;
    marked_track_ms = track_ms;
}

void TrackPicture::show_playing_row(std::optional<int> row) {
    emit playing_mark_changed(row ? line_times.at(*row) : std::nullopt);
}

std::optional<qint64> TrackPicture::onset_near(qint64 ms, qint64 within_ms) const {
    if (!peaks)
        return std::nullopt;
    return nearest_onset(peaks->onsets_ms, ms, within_ms);
}
