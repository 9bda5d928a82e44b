// The folded fast path against a brute-force antialiased polyline through
// every sample, column by column.
#include "waveform/peak_builder.h"
#include "waveform/track_peaks.h"
#include "waveform/waveform_renderer.h"

#include "sound_file_fixtures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {

constexpr int W = 1000;
constexpr int H = 220;
// Below about a sixth of a pixel the brute force is no reference: Qt adds up
// the overlapping outlines at a sharp tip instead of merging them.
constexpr double FAINT = 40.0 / 255;

using Signal = std::vector<float>;

Signal make(int n, const std::function<float(int)>& f) {
    Signal s(n);
    for (int i = 0; i < n; ++i)
        s[i] = f(i);
    return s;
}

// The picture drawn the slow, obvious way: peak normalisation, a tenth of
// the span above and below, every point of the polyline stroked by QPainter.
// Only the samples from..to are stroked when given (still normalised by the
// whole track), so that a few columns can be checked without the rest.
QImage reference_picture(const Signal& samples, int width, int height, qsizetype from = 0,
                         qsizetype to = -1) {
    const auto n = qsizetype(samples.size());
    double peak = 0.0;
    for (float v : samples)
        peak = std::max(peak, std::fabs(double(v)));
    std::vector<double> v(samples.begin(), samples.end());
    if (peak > 0.0)
        for (double& x : v)
            x /= peak;
    const double lo = *std::min_element(v.begin(), v.end());
    const double hi = *std::max_element(v.begin(), v.end());
    const double span = hi - lo;
    const auto y = [&](double value) {
        if (span == 0.0)
            return height / 2.0;
        const double top = hi + 0.1 * span;
        const double bottom = lo - 0.1 * span;
        return height * (top - value) / (top - bottom);
    };
    QPolygonF points;
    if (n == 1)
        points << QPointF(0, y(v[0])) << QPointF(width, y(v[0]));
    for (qsizetype i = std::max<qsizetype>(0, from); n > 1 && i < (to < 0 ? n : std::min(to, n));
         ++i)
        points << QPointF(double(i) * width / double(n - 1), y(v[i]));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    // Filling the stroke's outline gives the exact area each pixel has under
    // a 0.69 px pen; drawPolyline would widen a pen this thin to one pixel.
    QPainterPath path;
    path.addPolygon(points);
    QPainterPathStroker stroker(
        QPen(Qt::black, 0.5 * 100 / 72, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(stroker.createStroke(path), QColor(0, 255, 0));
    return image;
}

double coverage(const QImage& image, int x, int y) {
    return qGreen(image.pixel(x, y)) / 255.0;
}

// First and last row of a column at or above a coverage; {H, -1} when none.
std::pair<int, int> extent(const QImage& image, int x, double at_least) {
    std::pair<int, int> rows{image.height(), -1};
    for (int y = 0; y < image.height(); ++y)
        if (coverage(image, x, y) >= at_least && coverage(image, x, y) > 0.0) {
            rows.first = std::min(rows.first, y);
            rows.second = y;
        }
    return rows;
}

// Empty when column x of the fast picture covers what the brute force covers
// there, and no more; otherwise where they differ.
QString column_fault(const QImage& fast, const QImage& slow, int x) {
    const auto drawn = extent(fast, x, 0.0);
    const auto touched = extent(slow, x, 0.0);
    // A stroke reaching a few hundredths of a pixel into a neighbour column
    // leaves it a few 1/255 (or, on Qt's 1/64 pixel grid, nothing); that
    // sliver the fast path need not show.
    const auto covered = extent(slow, x, FAINT);
    const QString where = QString("column %1: fast %2..%3, brute force %4..%5 (%6..%7)")
                              .arg(x)
                              .arg(drawn.first)
                              .arg(drawn.second)
                              .arg(covered.first)
                              .arg(covered.second)
                              .arg(touched.first)
                              .arg(touched.second);
    if (drawn.first > covered.first + 1 || drawn.second < covered.second - 1)
        return "misses part of the stroke, " + where;
    // Where the brute force leaves the background, so does the fast path.
    if (drawn.first < touched.first - 1 || drawn.second > touched.second + 1)
        return "draws beyond the stroke, " + where;
    for (int y = 0; y < fast.height(); ++y) {
        const QRgb pixel = fast.pixel(x, y);
        // Only blends of stroke and background; untouched pixels are exactly black.
        if (qRed(pixel) != 0 || qBlue(pixel) != 0)
            return "not a blend of stroke and background, " + where;
    }
    return {};
}

} // namespace

class TestWaveformPicture : public QObject {
    Q_OBJECT

  private slots:
    void matches_brute_force_polyline_data();
    void matches_brute_force_polyline();
    void reaches_a_spike_in_a_block_cut_by_a_column_edge_data();
    void reaches_a_spike_in_a_block_cut_by_a_column_edge();
    void early_snapshot_of_a_long_track_stays_small();
    void places_extremes_one_twelfth_from_edges();
    void size_is_at_least_one_pixel_data();
    void size_is_at_least_one_pixel();
    void scale_does_not_change_picture();
    void rejects_colours_that_are_not_colours_data();
    void rejects_colours_that_are_not_colours();

  private:
    QTemporaryDir dir;
};

void TestWaveformPicture::matches_brute_force_polyline_data() {
    QTest::addColumn<Signal>("signal");
    QTest::addColumn<int>("channels");
    constexpr double pi = std::numbers::pi;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // Lengths pick the three ways of drawing: the polyline itself, every
    // sample folded per column, and blocks merged past the builder's cap.
    QTest::newRow("sine") << make(20'000, [&](int i) {
        return float(std::sin(2 * pi * 3.0 * i / 20'000));
    }) << 1;
    QTest::newRow("chirp, merged blocks") << make(140'000, [&](int i) {
        const double t = double(i) / 140'000;
        return float(0.8 * std::sin(2 * pi * (2.0 * t + 1500.0 * t * t)));
    }) << 1;
    QTest::newRow("square, merged blocks")
        << make(135'001, [](int i) { return (i / 3917) % 2 ? 0.5f : -0.5f; }) << 1;
    QTest::newRow("noise") << make(30'000, [&](int) { return noise(random); }) << 1;
    QTest::newRow("silence") << Signal(20'000, 0.0f) << 1;
    QTest::newRow("positive peak larger") << make(20'000, [&](int i) {
        const double s = std::sin(2 * pi * 4.0 * i / 20'000);
        return float(s > 0 ? s : 0.4 * s);
    }) << 1;
    QTest::newRow("shorter than the width")
        << make(600, [&](int i) { return float(std::sin(i * 0.05) * (i % 3)); }) << 1;
    QTest::newRow("a few samples per column")
        << make(7'000, [&](int) { return noise(random); }) << 1;
    QTest::newRow("one sample") << Signal{0.25f} << 1;
    Signal stereo;
    for (int i = 0; i < 16'000; ++i) {
        const float s = float(std::sin(i * 0.01));
        stereo.push_back(s);
        stereo.push_back(-s);
    }
    // Channels are averaged by the decoder, so this one goes through a file.
    QTest::newRow("opposite-phase stereo, decoded") << stereo << 2;
}

void TestWaveformPicture::matches_brute_force_polyline() {
    QFETCH(Signal, signal);
    QFETCH(int, channels);
    Signal mono(signal.size() / channels);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = channels == 1 ? signal[i] : (signal[2 * i] + signal[2 * i + 1]) / 2;
    TrackPeaks peaks;
    if (channels == 1) {
        // A small cap makes the long signals merge blocks as a long track would.
        PeakBuilder builder(65'536);
        builder.add(signal.data(), signal.size());
        peaks = builder.finish();
    } else {
        const QString wav = dir.filePath("stereo.wav");
        QVERIFY(write_sound_file(wav, signal, channels, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        auto decoded = read_track_peaks(wav);
        QVERIFY(decoded);
        peaks = std::move(*decoded);
    }
    QCOMPARE(peaks.sample_count, qint64(mono.size()));
    const auto fast = render_peaks(peaks, W, H, "lime", "black");
    QVERIFY(fast);
    const QImage slow = reference_picture(mono, W, H);

    for (int x = 0; x < W; ++x) {
        const QString fault = column_fault(*fast, slow, x);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void TestWaveformPicture::reaches_a_spike_in_a_block_cut_by_a_column_edge_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("cap"); // the builder's block cap, which sets the block size
    QTest::newRow("8-sample blocks") << 200 << 40'100 << 8'192;
    QTest::newRow("16-sample blocks, odd width") << 333 << 123'457 << 8'192;
    QTest::newRow("32-sample blocks, window width") << 1000 << 500'009 << 16'384;
}

// A single-sample spike on a quiet sine at every offset of the block that a
// column edge cuts, and at the ends of the blocks on either side of it:
// whichever column holds the spike must reach it, and its neighbour must
// show the stroke's bleed, as the polyline through every sample does.
void TestWaveformPicture::reaches_a_spike_in_a_block_cut_by_a_column_edge() {
    QFETCH(int, width);
    QFETCH(int, samples);
    QFETCH(int, cap);
    const Signal quiet = make(samples, [&](int i) {
        return float(0.2 * std::sin(2 * std::numbers::pi * 5.0 * i / samples));
    });
    const auto block_size = [&] {
        PeakBuilder builder(cap);
        builder.add(quiet.data(), quiet.size());
        return builder.finish().block_size;
    }();
    QVERIFY(block_size > 1);
    // The edge past the first third that falls nearest the middle of a block.
    const double per_column = double(samples - 1) / width;
    const auto off_centre = [&](int edge) {
        return std::abs(std::fmod(edge * per_column, block_size) / block_size - 0.5);
    };
    int edge = width / 3;
    for (int candidate = edge; candidate < width - 3; ++candidate)
        if (off_centre(candidate) < off_centre(edge))
            edge = candidate;
    QVERIFY(off_centre(edge) < 0.3);
    const qint64 cut_block = qint64(edge * per_column) / block_size;
    std::vector<qint64> spikes{cut_block * block_size - 2, cut_block * block_size - 1,
                               (cut_block + 1) * block_size, (cut_block + 1) * block_size + 1};
    for (qint64 at = cut_block * block_size; at < (cut_block + 1) * block_size; ++at)
        spikes.push_back(at);
    // Samples that reach the columns checked; the rest cannot touch them.
    const auto from = qsizetype((edge - 3) * per_column);
    const auto to = qsizetype((edge + 3) * per_column);
    for (const qint64 at : spikes) {
        Signal spiked = quiet;
        spiked[at] = at % 2 ? 1.0f : -1.0f;
        PeakBuilder builder(cap);
        builder.add(spiked.data(), spiked.size());
        const auto fast = render_peaks(builder.finish(), width, H, "lime", "black");
        QVERIFY(fast);
        const QImage slow = reference_picture(spiked, width, H, from, to);
        for (int x = edge - 2; x <= edge + 1; ++x) {
            const QString fault = column_fault(*fast, slow, x);
            QVERIFY2(fault.isEmpty(), qPrintable(QString("spike at %1 (edge at %2, block %3): %4")
                                                     .arg(at)
                                                     .arg(edge * per_column)
                                                     .arg(block_size)
                                                     .arg(fault)));
        }
    }
}

// A few seconds into an hour-long track the builder still keeps fine blocks;
// laid out over the hour they must not grow past the cap (an hour at 44.1 kHz
// would be a gigabyte), and the part read is still drawn where it lies.
void TestWaveformPicture::early_snapshot_of_a_long_track_stays_small() {
    PeakBuilder builder(4096);
    const Signal start = make(30'000, [](int i) { return float(std::sin(i * 0.01)); });
    builder.add(start.data(), start.size());
    const qint64 hour = 3600LL * 44100;
    const TrackPeaks early = builder.snapshot(hour);
    QCOMPARE(early.sample_count, hour);
    QVERIFY(early.block_min.size() <= 4096);
    QCOMPARE(early.block_min.size(), std::size_t((hour + early.block_size - 1) / early.block_size));
    QCOMPARE(*std::min_element(early.block_min.begin(), early.block_min.end()),
             *std::min_element(start.begin(), start.end()));
    const auto image = render_peaks(early, 4000, H, "white", "black");
    QVERIFY(image);
    // 30,000 samples of an hour fall in the first column; the rest is background.
    QVERIFY(extent(*image, 0, 0.5).second >= 0);
    for (int x = 2; x < 4000; x += 97)
        QCOMPARE(extent(*image, x, 0.0).second, -1);
}

void TestWaveformPicture::places_extremes_one_twelfth_from_edges() {
    // Positive peak 1, negative peak 0.25: zero lies below mid-height.
    TrackPeaks peaks;
    peaks.block_size = 1;
    peaks.block_min = make(20'000, [](int i) { return i % 2 ? 1.0f : -0.25f; });
    peaks.block_max = peaks.block_min;
    peaks.sample_count = 20'000;
    const auto image = render_peaks(peaks, W, H, "lime", "black");
    QVERIFY(image);
    const auto rows = extent(*image, W / 2, 0.5);
    QVERIFY(std::abs(rows.first - H / 12.0) <= 1.0);
    QVERIFY(std::abs(rows.second - (H - H / 12.0)) <= 1.0);
}

void TestWaveformPicture::size_is_at_least_one_pixel_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("size");
    QTest::newRow("window size") << 1000 << 220 << QSize(1000, 220);
    QTest::newRow("zero width") << 0 << 220 << QSize(1, 220);
    QTest::newRow("negative height") << 300 << -5 << QSize(300, 1);
    QTest::newRow("both zero") << 0 << 0 << QSize(1, 1);
}

void TestWaveformPicture::size_is_at_least_one_pixel() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, size);
    const QString wav = dir.filePath("size.wav");
    const QString png = dir.filePath("size.png");
    QVERIFY(write_float_wav(wav, make(30'000, [](int i) { return float(std::sin(i * 0.001)); })));
    const auto result = render_waveform_background(wav, png, width, height);
    QVERIFY(result);
    const QImage written(png);
    QCOMPARE(written.size(), size);
    QCOMPARE(written.dotsPerMeterX(), 3937);
}

void TestWaveformPicture::scale_does_not_change_picture() {
    const Signal loud = make(90'000, [](int i) { return float(std::sin(i * 0.0007) * 0.9); });
    Signal quiet = loud;
    for (float& v : quiet)
        v *= 0.5f; // 6 dB down
    const QString loud_wav = dir.filePath("loud.wav");
    const QString quiet_wav = dir.filePath("quiet.wav");
    QVERIFY(write_float_wav(loud_wav, loud));
    QVERIFY(write_float_wav(quiet_wav, quiet));
    const auto a = read_track_peaks(loud_wav);
    const auto b = read_track_peaks(quiet_wav);
    QVERIFY(a && b);
    QCOMPARE(*render_peaks(*a, W, H, "#ffffff", "navy"),
             *render_peaks(*b, W, H, "#ffffff", "navy"));
}

void TestWaveformPicture::rejects_colours_that_are_not_colours_data() {
    QTest::addColumn<QString>("wave");
    QTest::addColumn<QString>("bg");
    QTest::addColumn<bool>("valid");
    QTest::newRow("names") << "lime"
                           << "black" << true;
    QTest::newRow("hex as the dialog gives it") << "#1a2b3c"
                                                << "#ffffff" << true;
    QTest::newRow("upper-case hex") << "#1A2B3C"
                                    << "Black" << true;
    QTest::newRow("unknown name") << "limey"
                                  << "black" << false;
    QTest::newRow("five digits") << "#12345"
                                 << "black" << false;
    QTest::newRow("not hex") << "#12345g"
                             << "black" << false;
    QTest::newRow("empty") << ""
                           << "black" << false;
    QTest::newRow("bad background") << "lime"
                                    << "rgb(0,0,0)" << false;
    QTest::newRow("transparent") << "lime"
                                 << "transparent" << false;
}

void TestWaveformPicture::rejects_colours_that_are_not_colours() {
    QFETCH(QString, wave);
    QFETCH(QString, bg);
    QFETCH(bool, valid);
    TrackPeaks peaks;
    peaks.block_size = 1;
    peaks.block_min = {0.0f, 1.0f, -1.0f};
    peaks.block_max = peaks.block_min;
    peaks.sample_count = 3;
    const auto image = render_peaks(peaks, 50, 20, wave, bg);
    QCOMPARE(bool(image), valid);
    if (!valid)
        QCOMPARE(image.error().detail, wave == "lime" ? bg : wave);
}

QTEST_MAIN(TestWaveformPicture)
#include "test_waveform_picture.moc"
