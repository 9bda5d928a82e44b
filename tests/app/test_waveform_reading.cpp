// The track is read into its picture on a worker while the window goes on
// answering; the picture shows the timed lines and seeks where it is pressed.
#include "app/waveform_view.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/window_harness.h"
#include "waveform/peak_builder.h"

#include <QLabel>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A reader the test holds: it reports the first half of a track as read,
// then waits for the gate, and still stops at once when cancelled unless it
// is told to be late (to show that a late result is never shown).
struct HeldReader {
    std::shared_ptr<std::atomic_bool> gate = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_int> saw_cancel = std::make_shared<std::atomic_int>(0);
    std::shared_ptr<std::atomic_int> returned = std::make_shared<std::atomic_int>(0);
    bool late = false;

    MainWindow::TrackReader reader() const {
        return [*this](const QString& path,
                       const ReadControl& control) -> std::expected<TrackPeaks, TrackError> {
            const auto done = qScopeGuard([&] { ++*returned; });
            if (control.progress) {
                // Half of a loud track, laid out over all of it.
                std::vector<float> half(40'000);
                for (std::size_t i = 0; i < half.size(); ++i)
                    half[i] = float(std::sin(double(i) * 0.05));
                PeakBuilder builder;
                builder.add(half.data(), half.size());
                control.progress(ReadProgress{0.5, builder.snapshot(80'000)});
            }
            bool cancelled = false;
            while (!*gate) {
                if (!cancelled && control.cancelled && control.cancelled()) {
                    cancelled = true;
                    ++*saw_cancel;
                    if (!late)
                        return std::unexpected(TrackError{TrackError::Code::Cancelled, {}});
                }
                std::this_thread::sleep_for(2ms);
            }
            ReadControl on_its_own; // a late reader no longer listens
            return read_track_peaks(path, late ? on_its_own : control);
        };
    }
};

WaveformView* view(const WindowUnderTest& t) {
    return t.find<WaveformView>(QStringLiteral("waveform_view"));
}

bool reading(const WindowUnderTest& t) {
    return t.window->findChild<QObject*>(QStringLiteral("waveform_read")) != nullptr;
}

// Rows of a column of the picture that are not background.
int stroke_rows(const QImage& picture, int x) {
    const QRgb background = picture.pixel(0, 0);
    int rows = 0;
    for (int y = 0; y < picture.height(); ++y)
        rows += picture.pixel(x, y) != background;
    return rows;
}

} // namespace

class TestWaveformReading : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        settings = std::make_unique<IsolatedSettings>();
        files = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        settings.reset();
        files.reset();
    }

    // While the track is still being read the window repaints, plays and
    // stamps; the part read shows, the rest is background, and the status
    // bar counts up; then the whole picture replaces it.
    void window_answers_while_a_track_is_read() {
        const QString track = files->filePath("song.wav");
        QVERIFY(write_sine_wav(track, 2.0));
        WindowUnderTest t;
        HeldReader held;
        t.window->set_track_reader(held.reader());
        t.put_lines({"first", "second"});
        t.choose_next(track);
        t.trigger("open_audio");

        QTRY_VERIFY(t.status().startsWith("波形を作成中… 50%"));
        QVERIFY(reading(t));
        const QImage part = view(t)->picture();
        QCOMPARE(part.size(), QSize(1000, 220));
        QVERIFY(stroke_rows(part, 250) > 20);
        QCOMPARE(stroke_rows(part, 750), 0);
        QCOMPARE(part.pixelColor(999, 110), QColor(Qt::black));

        t.engine->length = 2000;
        t.engine->time = 1230;
        t.trigger("play_pause");
        QVERIFY(t.engine->playing);
        set_current_row(*t.list(), 0);
        t.trigger("stamp_time");
        QCOMPARE(t.shown_lines(), QStringList({"[00:01.23]first", "second"}));
        t.tick();
        QVERIFY(view(t)->playhead().has_value());
        QVERIFY(reading(t));

        *held.gate = true;
        t.wait_for_waveform();
        QCOMPARE(t.status(), QString("波形を作成しました"));
        const QImage whole = view(t)->picture();
        QVERIFY(stroke_rows(whole, 250) > 20);
        QVERIFY(stroke_rows(whole, 750) > 20);
    }

    // Opening another track stops the first read; whatever the first still
    // delivers after that never reaches the window.
    void opening_another_track_cancels_the_first() {
        const QString loud = files->filePath("loud.wav");
        const QString quiet = files->filePath("quiet.wav");
        QVERIFY(write_sine_wav(loud, 1.0));
        QVERIFY(write_sine_wav(quiet, 1.0, 22050, 440.0, 0));
        WindowUnderTest t;
        HeldReader first;
        first.late = true;
        t.window->set_track_reader(first.reader());
        t.choose_next(loud);
        t.trigger("open_audio");
        QTRY_VERIFY(t.status().startsWith("波形を作成中"));

        t.window->set_track_reader({});
        t.open_track(quiet);
        QTRY_COMPARE(first.saw_cancel->load(), 1);
        // Silence is one flat line through the middle.
        QVERIFY(stroke_rows(view(t)->picture(), 500) < 5);

        *first.gate = true;
        QTRY_COMPARE(first.returned->load(), 1);
        QTest::qWait(100);
        QVERIFY(stroke_rows(view(t)->picture(), 500) < 5);
        QCOMPARE(t.status(), QString());
        QCOMPARE(t.find<QLabel>("audio_name")->text(), QString("quiet.wav"));
    }

    // The window closed in the middle of a read waits for its worker, which
    // stops at once: nothing runs on after the window is gone.
    void closing_the_window_stops_the_read() {
        const QString track = files->filePath("song.wav");
        QVERIFY(write_sine_wav(track, 1.0));
        auto t = std::make_unique<WindowUnderTest>();
        HeldReader held;
        t->window->set_track_reader(held.reader());
        t->choose_next(track);
        t->trigger("open_audio");
        QTRY_VERIFY(t->status().startsWith("波形を作成中"));
        t.reset();
        QCOMPARE(held.saw_cancel->load(), 1);
        QCOMPARE(held.returned->load(), 1);
    }

    void press_on_the_picture_seeks_data() {
        QTest::addColumn<double>("share");
        QTest::newRow("start") << 0.0;
        QTest::newRow("a quarter") << 0.25;
        QTest::newRow("the last column") << 1.0;
    }

    // Within a pixel of where it was pressed, as the slider would.
    void press_on_the_picture_seeks() {
        QFETCH(double, share);
        const QString track = files->filePath("song.wav");
        QVERIFY(write_sine_wav(track, 1.0));
        WindowUnderTest t;
        t.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
        t.open_track(track);
        t.engine->length = 3000;
        t.engine->time = 1000;
        WaveformView* shown = view(t);
        const int x = std::min(shown->width() - 1, int(share * shown->width()));
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(x, shown->height() / 2));
        QVERIFY2(std::abs(double(t.engine->time) - share * 3000) <= 3000.0 / shown->width() + 1,
                 qPrintable(QString("pressed at %1 of %2, now at %3 ms")
                                .arg(x)
                                .arg(shown->width())
                                .arg(t.engine->time)));
    }

    // Every timed line has its mark, the playing one apart; a stamp, an edit
    // or a deletion moves them at the next tick.
    void marks_follow_the_tags() {
        const QString track = files->filePath("song.wav");
        QVERIFY(write_sine_wav(track, 1.0));
        WindowUnderTest t;
        t.open_track(track);
        t.engine->length = 4000;
        t.engine->time = 0;
        t.put_lines({"[00:00.50]one", "two", "three", "[00:03.00]four"});
        t.tick();
        QCOMPARE(view(t)->line_marks(), std::vector<qint64>({500, 3000}));

        set_current_row(*t.list(), 1);
        t.engine->time = 1250;
        t.trigger("stamp_time");
        t.tick();
        QCOMPARE(view(t)->line_marks(), std::vector<qint64>({500, 1250, 3000}));

        // Once the stamp's hold on the next row is over, the line playing at
        // 1.4 s is the one stamped at 1.25 s.
        t.trigger("play_pause");
        QMetaObject::invokeMethod(t.find<QTimer>("line_hold_timer"), "timeout");
        t.engine->time = 1400;
        t.tick();
        QCOMPARE(t.playing_line(), std::optional<int>(1));
        QCOMPARE(view(t)->playing_mark(), std::optional<qint64>(1250));
        t.engine->time = 3500;
        t.tick();
        QCOMPARE(view(t)->playing_mark(), std::optional<qint64>(3000));

        set_current_row(*t.list(), 0);
        t.trigger("delete_line");
        t.tick();
        QCOMPARE(view(t)->line_marks(), std::vector<qint64>({1250, 3000}));
    }

  private:
    std::unique_ptr<IsolatedSettings> settings;
    std::unique_ptr<QTemporaryDir> files;
};

QTEST_MAIN(TestWaveformReading)
#include "test_waveform_reading.moc"
