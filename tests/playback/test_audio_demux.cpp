#include "playback/audio_demux.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// The first frame of an MP3 as an encoder writes it: the frame header, empty
// side information, then an Info header with all four fields and the
// encoder's extension, which names the encoder and holds the delay.
QByteArray info_frame(const QByteArray& frame_header, int side_info, const QByteArray& encoder,
                      int delay) {
    QByteArray frame = frame_header + QByteArray(side_info, '\0') + "Info" +
                       QByteArray("\0\0\0\x0F", 4) + QByteArray(4 + 4 + 100 + 4, '\x01');
    frame += encoder.leftJustified(9, '\0', true) + QByteArray(12, '\0');
    frame += char(delay >> 4);
    frame += char((delay & 0xF) << 4);
    frame += char(0);
    return frame.leftJustified(417, '\0');
}

const QByteArray MPEG1_STEREO_44100("\xFF\xFB\x90\x00", 4);
const QByteArray MPEG2_MONO_22050("\xFF\xF3\xC0\xC0", 4);

// The demuxer chosen for a file of these bytes; nothing when it cannot be written.
std::optional<AudioDemux> demux_of_file_with(const QByteArray& bytes) {
    QTemporaryDir dir;
    QFile file(dir.filePath("track.mp3"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return std::nullopt;
    file.close();
    return audio_demux_for_file(file.fileName());
}

} // namespace

class TestAudioDemux : public QObject {
    Q_OBJECT

  private slots:
    // The priming must be what FFmpeg skips, since the waveform is drawn from
    // what FFmpeg decodes: the delay the header records plus the decoder's
    // 529 samples, and nothing where FFmpeg does not read the delay.
    void mp3_priming_is_what_ffmpeg_skips_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("priming");
        QTest::newRow("LAME, 44.1 kHz")
            << info_frame(MPEG1_STEREO_44100, 32, "LAME3.100", 576) << qint64(25);
        QTest::newRow("FFmpeg's encoder, 22.05 kHz mono")
            << info_frame(MPEG2_MONO_22050, 9, "Lavc59.37", 576) << qint64(50);
        QTest::newRow("after an ID3 tag and padding")
            << QByteArray("ID3\x04\0\0\0\0\0\x0A", 10) + QByteArray(10 + 300, '\0') +
                   info_frame(MPEG1_STEREO_44100, 32, "LAME3.100", 576)
            << qint64(25);
        QTest::newRow("another encoder's header has no delay")
            << info_frame(MPEG1_STEREO_44100, 32, "GOGO", 576) << qint64(0);
        QTest::newRow("no Info header") << MPEG1_STEREO_44100 + QByteArray(413, '\0') << qint64(0);
    }
    void mp3_priming_is_what_ffmpeg_skips() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, priming);
        const std::optional<AudioDemux> demux = demux_of_file_with(bytes);
        QVERIFY(demux);
        QCOMPARE(QByteArray(demux->avformat_format), QByteArray("mp3"));
        QCOMPARE(demux->priming_ms, priming);
    }

    // Ogg, FLAC and MP4 go to FFmpeg's readers, which seek at once and report
    // the time of what they hand over; libVLC's own readers report where they
    // have read to, ahead of the sound.
    void each_format_has_its_reader_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("demux");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<double>("reads_ahead");
        const QByteArray pad(64, '\0');
        QTest::newRow("WAV") << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) + pad << QByteArray("wav")
                             << QByteArray() << 49.0;
        QTest::newRow("Ogg") << "OggS" + pad << QByteArray("avformat") << QByteArray("ogg") << 0.0;
        QTest::newRow("FLAC") << "fLaC" + pad << QByteArray("avformat") << QByteArray("flac")
                              << 0.0;
        QTest::newRow("M4A") << QByteArray("\0\0\0\x20"
                                           "ftypM4A ",
                                           12) +
                                    pad
                             << QByteArray("avformat") << QByteArray("mp4") << 0.0;
        QTest::newRow("MP3") << MPEG1_STEREO_44100 + QByteArray(413, '\0') << QByteArray("avformat")
                             << QByteArray("mp3") << 49.0;
    }
    void each_format_has_its_reader() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, demux);
        QFETCH(QByteArray, format);
        QFETCH(double, reads_ahead);
        const std::optional<AudioDemux> got = demux_of_file_with(head);
        QVERIFY(got);
        QCOMPARE(QByteArray(got->demux), demux);
        QCOMPARE(QByteArray(got->avformat_format), format);
        QCOMPARE(got->reads_ahead_ms, reads_ahead);
    }
};

QTEST_GUILESS_MAIN(TestAudioDemux)
#include "test_audio_demux.moc"
