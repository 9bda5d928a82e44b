#include "playback/timed_audio_queue.h"

#include <QtTest>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

constexpr int RATE = 8000; // one frame is 125 µs
constexpr int CHANNELS = 2;

// A block whose frame n holds n + 1 in both channels, so that the output
// shows which frame of it is playing where.
std::vector<std::int16_t> numbered_frames(int frames) {
    std::vector<std::int16_t> samples;
    for (int n = 0; n < frames; ++n)
        samples.insert(samples.end(), CHANNELS, std::int16_t(n + 1));
    return samples;
}

struct Output {
    std::vector<std::int16_t> samples;
    std::size_t audio = 0;
    int frame(int n) const { return samples[std::size_t(n * CHANNELS)]; }
    int leading_silence() const {
        int n = 0;
        while (n * CHANNELS < int(samples.size()) && frame(n) == 0)
            ++n;
        return n;
    }
};

Output fill(TimedAudioQueue& queue, int frames, std::int64_t first_heard_us) {
    Output out;
    out.samples.assign(std::size_t(frames * CHANNELS), std::int16_t(-1));
    out.audio = queue.fill(out.samples.data(), std::size_t(frames), first_heard_us);
    return out;
}

} // namespace

class TestTimedAudioQueue : public QObject {
    Q_OBJECT

  private slots:
    // One block of 400 frames (50 ms), dated relative to the moment the first
    // frame written will be heard, and 800 frames asked for.
    void every_frame_is_heard_at_its_date_data() {
        QTest::addColumn<qint64>("due_us");
        QTest::addColumn<int>("silence");     // frames of silence before the block
        QTest::addColumn<int>("first_frame"); // the block's frame heard after it
        QTest::addColumn<int>("audio");
        QTest::newRow("on time") << qint64(0) << 0 << 1 << 400;
        QTest::newRow("early: silence until it is due") << qint64(10'000) << 80 << 1 << 400;
        QTest::newRow("late: its overdue frames are dropped") << qint64(-10'000) << 0 << 81 << 320;
        QTest::newRow("within a millisecond: played as it stands") << qint64(-750) << 0 << 1 << 400;
        QTest::newRow("due after the stretch: all silence") << qint64(200'000) << 800 << 0 << 0;
        QTest::newRow("over before the stretch: dropped whole") << qint64(-60'000) << 800 << 0 << 0;
    }
    void every_frame_is_heard_at_its_date() {
        QFETCH(qint64, due_us);
        QFETCH(int, silence);
        QFETCH(int, first_frame);
        QFETCH(int, audio);
        TimedAudioQueue queue(RATE, CHANNELS);
        const std::int64_t heard_at = 5'000'000;
        queue.push(numbered_frames(400).data(), 400, heard_at + due_us);
        const Output out = fill(queue, 800, heard_at);
        QCOMPARE(out.leading_silence(), silence);
        QCOMPARE(int(out.audio), audio);
        if (audio > 0) {
            QCOMPARE(out.frame(silence), first_frame);
            QCOMPARE(out.frame(silence + audio - 1), 400); // played to its last frame
        }
        // Whatever is not the block is silence, never what the buffer held.
        const auto not_written = std::count(out.samples.begin(), out.samples.end(), -1);
        QCOMPARE(not_written, 0);
    }

    // Blocks that follow each other, played in stretches of another size,
    // come out as one run: no silence, no frame lost or repeated.
    void back_to_back_blocks_play_without_a_seam() {
        TimedAudioQueue queue(RATE, CHANNELS);
        const std::int64_t start = 1'000'000;
        const std::vector<std::int16_t> block = numbered_frames(256); // 32 ms
        for (int i = 0; i < 4; ++i)
            queue.push(block.data(), 256, start + i * 32'000);
        std::vector<int> heard;
        for (int stretch = 0; stretch < 11; ++stretch) {
            const Output out = fill(queue, 100, start + stretch * 12'500);
            for (int n = 0; n < 100; ++n)
                heard.push_back(out.frame(n));
        }
        for (int n = 0; n < 1024; ++n)
            QCOMPARE(heard[std::size_t(n)], n % 256 + 1);
        QVERIFY(std::all_of(heard.begin() + 1024, heard.end(), [](int v) { return v == 0; }));
        QVERIFY(queue.empty());
    }

    // The server stops asking for a while and then asks again, its report of
    // when the next frame is heard anywhere from ahead of where the output
    // stopped to behind it (a report that steps back). Whatever the report,
    // each frame written is heard at its date, what fell due meanwhile is
    // never written, and no frame is written twice.
    void after_a_stall_nothing_overdue_plays_data() {
        QTest::addColumn<qint64>("stalled_us"); // how long nothing was asked
        QTest::addColumn<qint64>("report_us");  // the report's error: + later, - earlier
        QTest::newRow("stall, then a true report") << qint64(200'000) << qint64(0);
        QTest::newRow("stall, the report late") << qint64(200'000) << qint64(40'000);
        QTest::newRow("no stall, the report steps back") << qint64(0) << qint64(-30'000);
        QTest::newRow("stall longer than the queue") << qint64(900'000) << qint64(0);
    }
    void after_a_stall_nothing_overdue_plays() {
        QFETCH(qint64, stalled_us);
        QFETCH(qint64, report_us);
        TimedAudioQueue queue(RATE, CHANNELS);
        // 16 blocks of 32 ms, frame k of the whole (numbered k + 1) due at
        // start + k * 125 µs.
        const std::int64_t start = 1'000'000;
        for (int b = 0; b < 16; ++b) {
            std::vector<std::int16_t> block = numbered_frames(256);
            for (std::int16_t& sample : block)
                sample = std::int16_t(sample + b * 256);
            queue.push(block.data(), 256, start + b * 32'000);
        }
        std::vector<int> written;
        const auto check = [&](const Output& out, std::int64_t heard_us) {
            for (int n = 0; n < int(out.samples.size()) / CHANNELS; ++n) {
                const int v = out.frame(n);
                if (v == 0)
                    continue;
                const std::int64_t due = start + std::int64_t(v - 1) * 125;
                QVERIFY2(std::abs(heard_us + n * 125 - due) <= 1000,
                         qPrintable(QString("frame %1 heard %2 µs from its date")
                                        .arg(v)
                                        .arg(heard_us + n * 125 - due)));
                const int previous = written.empty() ? 0 : written.back();
                QVERIFY2(v > previous,
                         qPrintable(QString("frame %1 after frame %2").arg(v).arg(previous)));
                written.push_back(v);
            }
        };
        std::int64_t heard_us = start;
        for (int stretch = 0; stretch < 4; ++stretch, heard_us += 12'500)
            check(fill(queue, 100, heard_us), heard_us);
        QCOMPARE(written.size(), std::size_t(400));
        // The report says when the first frame of the next stretch is heard;
        // the queue can only trust it.
        heard_us += stalled_us + report_us;
        check(fill(queue, 800, heard_us), heard_us);
        const int first_after = int(written.size()) > 400 ? written[400] : 0;
        if (heard_us - start < 16 * 32'000)
            QCOMPARE(first_after,
                     int(std::max<std::int64_t>(heard_us - start, 400 * 125) / 125) + 1);
        else
            QCOMPARE(first_after, 0);
    }

    // Paused, the blocks already handed over wait as long as the pause lasted.
    void a_pause_moves_what_is_queued_later() {
        TimedAudioQueue queue(RATE, CHANNELS);
        queue.push(numbered_frames(80).data(), 80, 1'000'000);
        QCOMPARE(queue.end_us(), 1'010'000);
        queue.shift(20'000);
        QCOMPARE(queue.end_us(), 1'030'000);
        const Output out = fill(queue, 400, 1'000'000);
        QCOMPARE(out.leading_silence(), 160);
        QCOMPARE(out.frame(160), 1);
        QCOMPARE(int(out.audio), 80);
    }

    void a_flushed_queue_plays_silence() {
        TimedAudioQueue queue(RATE, CHANNELS);
        queue.push(numbered_frames(80).data(), 80, 0);
        queue.clear();
        QVERIFY(queue.empty());
        QCOMPARE(queue.end_us(), 0);
        const Output out = fill(queue, 40, 0);
        QCOMPARE(int(out.audio), 0);
        QCOMPARE(out.leading_silence(), 40);
    }
};

QTEST_GUILESS_MAIN(TestTimedAudioQueue)
#include "test_timed_audio_queue.moc"
