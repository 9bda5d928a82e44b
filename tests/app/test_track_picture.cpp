// The track picture without a window: a read on the worker, its pictures and
// its end caught from the signals.

#include "app/track_picture.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/held_track_reader.h"
#include "tests/support/picture_probe.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct PictureUnderTest {
    PictureUnderTest() {
        QObject::connect(&picture, &TrackPicture::picture_changed, &picture,
                         [this](const QImage& shown) { latest = shown; });
        QObject::connect(&picture, &TrackPicture::status, &picture,
                         [this](const QString& text) { status = text; });
    }
    bool reading() const {
        return picture.findChild<QObject*>(QStringLiteral("waveform_read")) != nullptr;
    }

    LyricDocument document;
    LineTimeIndex times{&document};
    TrackPicture picture{times};
    QImage latest;
    QString status;
};

} // namespace

class TestTrackPicture : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;

  private slots:
    void init() { files = std::make_unique<QTemporaryDir>(); }

    // Opening another track stops the first read; whatever the first still
    // delivers after that is never shown.
    void opening_another_track_cancels_the_first() {
        const QString loud = files->filePath("loud.wav");
        const QString quiet = files->filePath("quiet.wav");
        QVERIFY(write_sine_wav(loud, 1.0));
        QVERIFY(write_sine_wav(quiet, 1.0, 22050, 440.0, 0));
        PictureUnderTest p;
        HeldReader first;
        first.late = true;
        p.picture.set_track_reader(first.reader());
        p.picture.open(loud);
        QTRY_VERIFY(p.status.startsWith("波形を作成中"));

        p.picture.set_track_reader({});
        p.picture.open(quiet);
        QTRY_VERIFY(!p.reading());
        QTRY_COMPARE(first.saw_cancel->load(), 1);
        QCOMPARE(p.status, "波形を作成しました");
        // Silence is one flat line through the middle.
        QVERIFY(stroke_rows(p.latest, 500) < 5);

        p.status.clear();
        *first.gate = true;
        QTRY_COMPARE(first.returned->load(), 1);
        QTest::qWait(100);
        QVERIFY(stroke_rows(p.latest, 500) < 5);
        QCOMPARE(p.status, QString());
    }

    // The picture destroyed in the middle of a read waits for its worker,
    // which stops at once: nothing runs on after it is gone.
    void destroying_the_picture_stops_the_read() {
        const QString track = files->filePath("song.wav");
        QVERIFY(write_sine_wav(track, 1.0));
        auto p = std::make_unique<PictureUnderTest>();
        HeldReader held;
        p->picture.set_track_reader(held.reader());
        p->picture.open(track);
        QTRY_VERIFY(p->status.startsWith("波形を作成中"));
        p.reset();
        QCOMPARE(held.saw_cancel->load(), 1);
        QCOMPARE(held.returned->load(), 1);
    }

    // The marks are made again only when the lines or the track's length
    // changed: a tick that finds both as they were sends nothing.
    void marks_are_made_again_only_after_a_change() {
        PictureUnderTest p;
        QSignalSpy marks(&p.picture, &TrackPicture::line_marks_changed);
        p.document.replace_all({}, {"[00:00.50]one", "two", "[00:03.00]four"});
        p.picture.update_line_marks(4000);
        QCOMPARE(marks.count(), 1);
        QCOMPARE(marks.last().at(0).value<std::vector<qint64>>(), std::vector<qint64>({500, 3000}));
        p.picture.update_line_marks(4000);
        QCOMPARE(marks.count(), 1);
        p.picture.update_line_marks(5000);
        QCOMPARE(marks.count(), 2);
        p.document.set_line(1, "[00:01.25]two");
        p.picture.mark_lines_stale();
        p.picture.update_line_marks(5000);
        QCOMPARE(marks.count(), 3);
        QCOMPARE(marks.last().at(0).value<std::vector<qint64>>(),
                 std::vector<qint64>({500, 1250, 3000}));
    }

    // A redraw with a colour that is none is refused before anything is read.
    void redraw_refuses_what_is_no_colour() {
        const QString track = files->filePath("song.wav");
        QVERIFY(write_sine_wav(track, 1.0));
        PictureUnderTest p;
        QVERIFY(!p.picture.redraw("lime", "black"));
        p.picture.open(track);
        QTRY_VERIFY(!p.reading());
        QVERIFY(!p.picture.redraw("no such colour", "black"));
        QVERIFY(p.picture.redraw("red", "white"));
        QVERIFY(!p.reading()); // the kept peaks, not a second read
        QCOMPARE(p.latest.pixel(0, 0), QColor(Qt::white).rgb());
    }
};

QTEST_MAIN(TestTrackPicture)
#include "test_track_picture.moc"
