// The track is read into its picture on a worker while the window goes on
// answering; the picture shows the timed lines and seeks where it is pressed.
#include "app/waveform_view.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/held_track_reader.h"
#include "tests/support/picture_probe.h"
#include "tests/support/window_harness.h"

#include <QTest>

#include <cmath>

namespace {

WaveformView* view(const WindowUnderTest& t) {
    return t.find<WaveformView>(QStringLiteral("waveform_view"));
}

bool reading(const WindowUnderTest& t) {
    return t.window->findChild<QObject*>(QStringLiteral("waveform_read")) != nullptr;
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
