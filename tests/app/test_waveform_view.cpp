// The picture and the playhead as the waveform view paints them.

#include "app/waveform_view.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

const QColor PICTURE_COLOUR(20, 40, 60);

QImage plain_picture(QColor colour = PICTURE_COLOUR) {
    QImage picture(1000, 220, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The columns of the middle row that the playhead painted red.
QList<int> red_columns(const QImage& image) {
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, image.height() / 2) == QColor(Qt::red))
            columns << x;
    }
    return columns;
}

// A 4-pixel line centred on x covers x-2 to x+1, cut at the picture's edges.
QList<int> playhead_columns(int x) {
    QList<int> columns;
    for (int c = std::max(0, x - 2); c <= std::min(999, x + 1); ++c)
        columns << c;
    return columns;
}

QImage shown(WaveformView& view) {
    return view.grab().toImage();
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

// The contrast ratio of two colours as WCAG defines it: 3 reads as a line.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

} // namespace

class TestWaveformView : public QObject {
    Q_OBJECT

  private slots:
    // At the picture's own size one picture pixel is one screen pixel.
    void playhead_column_data() {
        QTest::addColumn<double>("share");
        QTest::addColumn<int>("x");
        QTest::newRow("start") << 0.0 << 0;
        QTest::newRow("half-way") << 0.5 << 499;
        QTest::newRow("just short of the end") << 0.9999 << 998;
        QTest::newRow("at the end") << 1.0 << 999;
    }
    void playhead_column() {
        QFETCH(double, share);
        QFETCH(int, x);
        WaveformView view;
        view.resize(1000, 220);
        view.set_picture(plain_picture());
        view.set_playhead(share);
        const QImage image = shown(view);
        QCOMPARE(red_columns(image), playhead_columns(x));
        QCOMPARE(image.pixelColor(x, 0), QColor(Qt::red));
        QCOMPARE(image.pixelColor(x, 219), QColor(Qt::red));
        // Beside the line the picture shows as it is.
        QCOMPARE(image.pixelColor(x < 500 ? 900 : 100, 110), PICTURE_COLOUR);
    }

    // The playhead is painted over the picture, never into it: the picture
    // kept is the one given, not even copied.
    void picture_is_kept_as_given() {
        WaveformView view;
        view.resize(1000, 220);
        const QImage picture = plain_picture();
        view.set_picture(picture);
        for (const double share : {0.1, 0.5, 0.9}) {
            view.set_playhead(share);
            shown(view);
        }
        QCOMPARE(view.picture().constBits(), picture.constBits());
        QVERIFY(red_columns(view.picture()).isEmpty());
    }

    // Stretched to whatever size the column gives it, the playhead too.
    void picture_and_playhead_follow_the_size() {
        WaveformView view;
        view.resize(500, 300);
        QImage picture = plain_picture(Qt::blue);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 500; x < picture.width(); ++x)
                picture.setPixelColor(x, y, Qt::green);
        view.set_picture(picture);
        view.set_playhead(0.2);
        const QImage image = shown(view);
        QCOMPARE(image.size(), QSize(500, 300));
        QCOMPARE(image.pixelColor(50, 150), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(450, 150), QColor(Qt::green));
        // Column 199 of the picture lands near column 100 of the view.
        const QColor at_line = image.pixelColor(99, 150);
        QVERIFY2(at_line.red() > 200 && at_line.blue() < 100, qPrintable(at_line.name()));
        QCOMPARE(image.pixelColor(120, 150), QColor(Qt::blue));
    }

    void nothing_without_a_picture_or_a_playhead() {
        WaveformView view;
        view.resize(1000, 220);
        view.set_playhead(0.5);
        QVERIFY(red_columns(shown(view)).isEmpty());
        view.set_picture(plain_picture());
        view.set_playhead(std::nullopt);
        const QImage image = shown(view);
        QVERIFY(red_columns(image).isEmpty());
        QCOMPARE(image.pixelColor(500, 110), PICTURE_COLOUR);
    }

    // Each timed line a column in its own colour over the picture, the
    // playing one apart and wider, the playhead over all; the picture kept
    // as given.
    void marks_over_the_picture() {
        WaveformView view;
        view.resize(1000, 220);
        const QImage picture = plain_picture();
        view.set_picture(picture);
        view.set_line_marks({0, 1500, 3000}, 3000);
        view.set_playing_mark(1500);
        QImage image = shown(view);
        const QColor line = image.pixelColor(0, 110);
        const QColor playing = image.pixelColor(500, 110);
        QCOMPARE(image.pixelColor(999, 110), line);
        QVERIFY(line != PICTURE_COLOUR && playing != PICTURE_COLOUR && line != playing);
        QList<int> marked;
        for (int x = 0; x < 1000; ++x)
            if (image.pixelColor(x, 110) != PICTURE_COLOUR)
                marked << x;
        QCOMPARE(marked, QList<int>({0, 499, 500, 999}));
        QCOMPARE(image.pixelColor(499, 0), playing);
        QCOMPARE(image.pixelColor(499, 219), playing);
        // Both read on the default black and on a light background.
        for (const QColor& mark : {line, playing})
            for (const QColor background : {QColor(Qt::black), QColor(Qt::white)})
                QVERIFY2(contrast(mark, background) >= 3.0,
                         qPrintable(mark.name() + " on " + background.name()));

        view.set_playhead(0.5);
        image = shown(view);
        QCOMPARE(image.pixelColor(499, 110), QColor(Qt::red));
        QCOMPARE(image.pixelColor(0, 110), line);
        QCOMPARE(view.picture().constBits(), picture.constBits());

        view.set_line_marks({}, 3000);
        view.set_playing_mark(std::nullopt);
        view.set_playhead(std::nullopt);
        image = shown(view);
        for (int x = 0; x < 1000; ++x)
            QCOMPARE(image.pixelColor(x, 110), PICTURE_COLOUR);
    }

    // The tick sets the playhead twenty times a second, mostly within the
    // column it already stands in: only a move that shows repaints.
    void playhead_repaints_only_when_its_column_moves() {
        WaveformView view;
        view.resize(1000, 220);
        view.set_picture(plain_picture());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PaintCounter paints(view);
        view.set_playhead(0.5);
        QTRY_COMPARE(paints.count, 1);
        for (const double share : {0.5001, 0.5002, 0.5004}) {
            view.set_playhead(share);
            QCoreApplication::processEvents();
        }
        QCOMPARE(paints.count, 1);
        QCOMPARE(view.playhead(), std::optional<double>(0.5004));
        view.set_playhead(0.501);
        QTRY_COMPARE(paints.count, 2);
        view.set_playhead(std::nullopt);
        QTRY_COMPARE(paints.count, 3);
    }

    void click_reports_the_share_of_the_width() {
        WaveformView view;
        view.resize(400, 220);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy clicked(&view, &WaveformView::clicked);
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toDouble(), 0.25);
        QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(100, 50));
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(TestWaveformView)
#include "test_waveform_view.moc"
