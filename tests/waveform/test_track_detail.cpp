// The zoomed strip's fine peaks and the onsets, made on the one read of a
// track: where the ticks land, that the decoding threads do not move them,
// and how columns are folded from the blocks.
#include "waveform/detail_peaks.h"
#include "waveform/onset_snap.h"
#include "waveform/track_peaks.h"

#include "sound_file_fixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

namespace {

constexpr int RATE = 44100;

// A quiet hum with short bursts of noise at the given times, the way a
// consonant or a drum starts: sharp, broad in frequency.
std::vector<float> bursts_over_hum(const std::vector<qint64>& starts_ms, double seconds) {
    std::vector<float> samples(std::size_t(seconds * RATE));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.6f, 0.6f);
    // The hum's own start, from silence, is a sound starting too: the
    // checks below count from the first burst.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.02f * std::min(1.0f, float(i) / (RATE / 4.0f)) *
                     float(std::sin(2 * M_PI * 110.0 * double(i) / RATE));
    for (const qint64 ms : starts_ms) {
        const auto from = std::size_t(ms * RATE / 1000);
        // 40 ms, fading out.
        for (std::size_t k = 0; k < std::size_t(RATE / 25) && from + k < samples.size(); ++k)
            samples[from + k] += noise(random) * (1.0f - float(k) / (RATE / 25.0f));
    }
    return samples;
}

const std::vector<qint64> BURSTS_MS = {500, 1250, 1900, 2710, 3300, 4480};

// Every burst has one onset this close, and there are no others from the
// first burst on (before it: the hum's start, an mp3 encoder's priming).
QString onset_mismatch(const std::vector<qint64>& all_found, const std::vector<qint64>& expected,
                       qint64 within_ms) {
    std::vector<qint64> found;
    std::ranges::copy_if(all_found, std::back_inserter(found),
                         [&](qint64 ms) { return ms >= expected.front() - within_ms; });
    QStringList shown;
    for (const qint64 ms : all_found)
        shown << QString::number(ms);
    if (found.size() != expected.size())
        return QStringLiteral("found %1").arg(shown.join(' '));
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::abs(found[i] - expected[i]) > within_ms)
            return QStringLiteral("found %1").arg(shown.join(' '));
    return {};
}

} // namespace

class TestTrackDetail : public QObject {
    Q_OBJECT

  private slots:
    void onsets_are_where_the_sounds_start();
    void threads_find_the_same_detail_and_onsets();
    void overview_alone_skips_the_detail();
    void mp3_onsets_follow_the_encoders_header_data();
    void mp3_onsets_follow_the_encoders_header();
    void columns_fold_the_blocks_beneath_them_data();
    void columns_fold_the_blocks_beneath_them();
    void nearest_onset_within_a_window_data();
    void nearest_onset_within_a_window();

  private:
    QTemporaryDir dir;
};

void TestTrackDetail::onsets_are_where_the_sounds_start() {
    const std::vector<float> samples = bursts_over_hum(BURSTS_MS, 5.0);
    const QString path = dir.filePath("bursts.wav");
    QVERIFY(write_float_wav(path, samples));
    const auto read = read_track_peaks(path);
    QVERIFY(read);
    // Within a hop of aubio's window (256 samples, 6 ms) and a little.
    const QString mismatch = onset_mismatch(read->onsets_ms, BURSTS_MS, 10);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // One block per 64 samples, the last one part full.
    QCOMPARE(qint64(read->detail.blocks()), (qint64(samples.size()) + 63) / 64);
    // The block of a burst's start holds its loud samples; a block in the
    // hum before it only the hum.
    const std::size_t burst_block = std::size_t(500 * RATE / 1000 / 64) + 2;
    QVERIFY(read->detail.block_max[burst_block] > 0.2 * 32767);
    QVERIFY(read->detail.block_max[10] < 0.03 * 32767);
}

void TestTrackDetail::threads_find_the_same_detail_and_onsets() {
    // FLAC is decoded in chunks on several threads: the chunks' seams must
    // not show in the fine peaks nor add or move an onset.
    std::vector<qint64> many;
    for (qint64 ms = 300; ms < 29000; ms += 730)
        many.push_back(ms);
    const QString path = dir.filePath("bursts.flac");
    QVERIFY(write_sound_file(path, bursts_over_hum(many, 30.0), 1, RATE,
                             SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ReadControl alone;
    alone.threads = 1;
    ReadControl spread;
    spread.threads = 3;
    const auto a = read_track_peaks(path, alone);
    const auto b = read_track_peaks(path, spread);
    QVERIFY(a && b);
    QVERIFY(a->detail.block_min == b->detail.block_min);
    QVERIFY(a->detail.block_max == b->detail.block_max);
    QCOMPARE(a->onsets_ms, b->onsets_ms);
    const QString mismatch = onset_mismatch(a->onsets_ms, many, 10);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestTrackDetail::overview_alone_skips_the_detail() {
    const QString path = dir.filePath("overview.wav");
    QVERIFY(write_float_wav(path, bursts_over_hum(BURSTS_MS, 5.0)));
    ReadControl control;
    control.fine = false;
    const auto read = read_track_peaks(path, control);
    QVERIFY(read);
    QVERIFY(read->detail.empty());
    QVERIFY(read->onsets_ms.empty());
    QVERIFY(!read->block_max.empty());
}

void TestTrackDetail::mp3_onsets_follow_the_encoders_header_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("shift_ms");
    // With a LAME header FFmpeg drops the encoder's priming and the decoder's
    // delay, and so does playback, which reads the file through FFmpeg too:
    // the sounds are where they were. Without one neither can know it, and
    // both start 1105 samples (25 ms) early: the strip and what is heard
    // still agree.
    QTest::newRow("LAME header") << QStringList{} << qint64(0);
    QTest::newRow("no header") << QStringList{"-write_xing", "0"} << qint64(25);
}

void TestTrackDetail::mp3_onsets_follow_the_encoders_header() {
    QFETCH(QStringList, options);
    QFETCH(qint64, shift_ms);
    const QString source = dir.filePath("mp3_source.wav");
    QVERIFY(write_sound_file(source, bursts_over_hum(BURSTS_MS, 5.0), 1, RATE,
                             SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const QString path = dir.filePath(QStringLiteral("bursts_%1.mp3").arg(shift_ms));
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-i", source, "-c:a", "libmp3lame",
                                       "-b:a", "128k"} +
                               options + QStringList{path});
    QVERIFY(ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0);
    const auto read = read_track_peaks(path);
    QVERIFY(read);
    std::vector<qint64> expected;
    for (const qint64 ms : BURSTS_MS)
        expected.push_back(ms + shift_ms);
    const QString mismatch = onset_mismatch(read->onsets_ms, expected, 10);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestTrackDetail::columns_fold_the_blocks_beneath_them_data() {
    QTest::addColumn<double>("first_sample");
    QTest::addColumn<double>("per_column");
    QTest::addColumn<QList<float>>("expected"); // min, max per column; 9 for empty
    // Blocks: 0..3 hold (-0.1, 0.1), (-0.2, 0.4), (-0.8, 0.3), (0.0, 0.5).
    QTest::newRow("a block a column")
        << 0.0 << 64.0 << QList<float>{-0.1f, 0.1f, -0.2f, 0.4f, -0.8f, 0.3f};
    QTest::newRow("two blocks a column") << 0.0 << 128.0 << QList<float>{-0.2f, 0.4f, -0.8f, 0.5f};
    // Zoomed in past a block a column: neighbours show the same block.
    QTest::newRow("half a block a column")
        << 128.0 << 32.0 << QList<float>{-0.8f, 0.3f, -0.8f, 0.3f};
    QTest::newRow("before the start") << -128.0 << 64.0 << QList<float>{9, 9, 9, 9, -0.1f, 0.1f};
    QTest::newRow("past the end") << 192.0 << 64.0 << QList<float>{0.0f, 0.5f, 9, 9};
    // A column between two block boundaries takes both blocks it touches.
    QTest::newRow("straddling") << 96.0 << 64.0 << QList<float>{-0.8f, 0.4f, -0.8f, 0.5f};
}

void TestTrackDetail::columns_fold_the_blocks_beneath_them() {
    QFETCH(double, first_sample);
    QFETCH(double, per_column);
    QFETCH(QList<float>, expected);
    std::vector<float> samples;
    const std::pair<float, float> blocks[] = {
        {-0.1f, 0.1f}, {-0.2f, 0.4f}, {-0.8f, 0.3f}, {0.0f, 0.5f}};
    for (const auto& [lo, hi] : blocks)
        for (int i = 0; i < 64; ++i)
            samples.push_back(i == 10 ? lo : i == 20 ? hi : (lo + hi) / 2);
    DetailPeakBuilder builder;
    builder.add(samples.data(), samples.size());
    const DetailPeaks peaks = builder.finish();
    const auto columns = fold_columns(peaks, first_sample, per_column, int(expected.size() / 2));
    for (qsizetype c = 0; c < expected.size() / 2; ++c) {
        const ColumnRange& got = columns[std::size_t(c)];
        if (expected[2 * c] == 9) {
            QVERIFY2(got.empty(), qPrintable(QString::number(c)));
            continue;
        }
        QVERIFY2(std::abs(got.min - expected[2 * c]) < 1e-3f &&
                     std::abs(got.max - expected[2 * c + 1]) < 1e-3f,
                 qPrintable(QString("column %1: %2..%3").arg(c).arg(got.min).arg(got.max)));
    }
}

void TestTrackDetail::nearest_onset_within_a_window_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("within");
    QTest::addColumn<qint64>("expected"); // -1: none
    // Onsets at 1000, 1100, 1130.
    QTest::newRow("exact") << qint64(1000) << qint64(30) << qint64(1000);
    QTest::newRow("just inside before") << qint64(970) << qint64(30) << qint64(1000);
    QTest::newRow("just outside") << qint64(969) << qint64(30) << qint64(-1);
    QTest::newRow("nearer of two") << qint64(1120) << qint64(60) << qint64(1130);
    QTest::newRow("tie takes the earlier") << qint64(1115) << qint64(60) << qint64(1100);
    QTest::newRow("after the last") << qint64(1150) << qint64(30) << qint64(1130);
    QTest::newRow("before the first") << qint64(0) << qint64(60) << qint64(-1);
    QTest::newRow("zero window") << qint64(1001) << qint64(0) << qint64(-1);
}

void TestTrackDetail::nearest_onset_within_a_window() {
    QFETCH(qint64, ms);
    QFETCH(qint64, within);
    QFETCH(qint64, expected);
    const std::optional<qint64> found = nearest_onset({1000, 1100, 1130}, ms, within);
    QCOMPARE(found.value_or(-1), expected);
    QVERIFY(!nearest_onset({}, ms, within));
}

QTEST_GUILESS_MAIN(TestTrackDetail)
#include "test_track_detail.moc"
