// Decoding real files into peaks, and every way a file can fail to be a track.
#include "waveform/primers.h"
#include "waveform/track_peaks.h"
#include "waveform/waveform_renderer.h"

#include "sound_file_fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

class TestTrackDecoder : public QObject {
    Q_OBJECT

  private slots:
    void reads_formats_at_their_own_rate_data();
    void reads_formats_at_their_own_rate();
    void averages_channels();
    void failures_give_a_reason_and_keep_the_old_picture_data();
    void failures_give_a_reason_and_keep_the_old_picture();
    void truncated_mp3_shows_what_it_holds();
    void peaks_know_when_their_file_changed();
    void unwritable_picture_is_reported();
    void primers_leave_nothing_behind();

  private:
    QTemporaryDir dir;
};

void TestTrackDecoder::reads_formats_at_their_own_rate_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::newRow("wav 16-bit") << "a.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 22050;
    QTest::newRow("wav 8-bit") << "b.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 8000;
    QTest::newRow("flac 24-bit") << "c.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << 48000;
    QTest::newRow("ogg vorbis") << "d.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 44100;
}

void TestTrackDecoder::reads_formats_at_their_own_rate() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(int, rate);
    // Half a second of a sine at half scale: the peaks must show half scale.
    std::vector<float> samples(rate / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(i) / rate));
    const QString path = dir.filePath(name);
    QVERIFY(write_sound_file(path, samples, 1, rate, format));
    const auto peaks = read_track_peaks(path);
    QVERIFY2(peaks, qPrintable(peaks ? QString() : peaks.error()));
    QCOMPARE(peaks->sample_rate, rate);
    // Lossy codecs may pad the end a little.
    QVERIFY(std::abs(peaks->sample_count - qint64(samples.size())) <= rate / 20);
    const float hi = *std::max_element(peaks->block_max.begin(), peaks->block_max.end());
    const float lo = *std::min_element(peaks->block_min.begin(), peaks->block_min.end());
    QVERIFY2(std::abs(hi - 0.5f) < 0.05f && std::abs(lo + 0.5f) < 0.05f,
             qPrintable(QString("%1..%2").arg(lo).arg(hi)));
    QCOMPARE(peaks->path, path);
}

void TestTrackDecoder::averages_channels() {
    // Left full scale, right silent: the mean is half scale.
    std::vector<float> stereo;
    for (int i = 0; i < 4410; ++i) {
        stereo.push_back(i % 2 ? 0.8f : -0.8f);
        stereo.push_back(0.0f);
    }
    const QString path = dir.filePath("stereo16.wav");
    QVERIFY(write_sound_file(path, stereo, 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const auto peaks = read_track_peaks(path);
    QVERIFY(peaks);
    QCOMPARE(peaks->sample_count, qint64(4410));
    QVERIFY(std::abs(peaks->block_max[1] - 0.4f) < 1e-3f);
    QVERIFY(std::abs(peaks->block_min[0] + 0.4f) < 1e-3f);
}

void TestTrackDecoder::failures_give_a_reason_and_keep_the_old_picture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // written unless "missing" or "folder"
    QTest::addColumn<QString>("wave");
    QTest::addColumn<QString>("reason");
    std::mt19937 random(3);
    QByteArray noise(64 * 1024, '\0');
    for (char& byte : noise)
        byte = char(random());
    const QByteArray header_only = [] {
        // A WAV header that promises data and holds none.
        QByteArray wav("RIFF\x24\0\0\0WAVEfmt "
                       "\x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\0\0\0\0",
                       44);
        return wav;
    }();
    const QString unreadable = "音声として読み込めません: ";
    QTest::newRow("missing file") << "missing" << QByteArray() << "lime"
                                  << "ファイルが見つかりません";
    QTest::newRow("folder") << "folder" << QByteArray() << "lime" << unreadable;
    QTest::newRow("zero bytes") << "empty.mp3" << QByteArray("") << "lime" << unreadable;
    QTest::newRow("text named .mp3")
        << "text.mp3" << QByteArray("これは歌詞です\nnot audio\n").repeated(40) << "lime"
        << unreadable;
    QTest::newRow("random bytes") << "noise.mp3" << noise << "lime" << unreadable;
    QTest::newRow("mp3 cut inside its first frame")
        << "cut.mp3" << silent_mp3(1).left(200) << "lime"
        << "";
    QTest::newRow("playlist naming other files")
        << "list.mp3"
        << QByteArray("#EXTM3U\n#EXTINF:10,\nfile:/dev/zero\nhttp://127.0.0.1:9/x.mp3\n") << "lime"
        << unreadable;
    QTest::newRow("no audio stream")
        << "picture.m4a" << QByteArray("P5\n4 4\n255\n").append(QByteArray(16, 'x')) << "lime"
        << unreadable;
    QTest::newRow("no samples") << "header.wav" << header_only << "lime"
                                << "音声データがありません";
    QTest::newRow("colour that is not one") << "fine.wav" << QByteArray() << "grean"
                                            << "色の指定が正しくありません: grean";
}

void TestTrackDecoder::failures_give_a_reason_and_keep_the_old_picture() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, wave);
    QFETCH(QString, reason);
    const QString path = dir.filePath(name);
    if (name == "folder")
        QVERIFY(QDir(dir.path()).mkpath(name));
    else if (name == "fine.wav")
        QVERIFY(write_float_wav(path, std::vector<float>(1000, 0.1f)));
    else if (name != "missing")
        QVERIFY(write_bytes(path, bytes));
    const QString png = dir.filePath("shown.png");
    QVERIFY(write_bytes(png, "the picture shown before"));

    const auto result = render_waveform_background(path, png, 1000, 220, wave);
    QVERIFY(!result);
    QVERIFY2(result.error().startsWith(reason), qPrintable(result.error()));
    QVERIFY(!result.error().isEmpty() && result.error().size() < 80);
    QFile kept(png);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the picture shown before"));
    // Nothing half-written is left beside it either.
    QCOMPARE(QDir(dir.path()).entryList({"shown*"}, QDir::Files), QStringList{"shown.png"});
}

void TestTrackDecoder::truncated_mp3_shows_what_it_holds() {
    const QString path = dir.filePath("half.mp3");
    const QByteArray whole = silent_mp3(40);
    QVERIFY(write_bytes(path, whole.left(whole.size() / 2 + 100)));
    const auto peaks = read_track_peaks(path);
    QVERIFY2(peaks, qPrintable(peaks ? QString() : peaks.error()));
    QCOMPARE(peaks->sample_rate, 44100);
    QVERIFY(peaks->sample_count >= 19 * 1152 - 1152 && peaks->sample_count <= 21 * 1152);
}

void TestTrackDecoder::peaks_know_when_their_file_changed() {
    const QString path = dir.filePath("changing.wav");
    QVERIFY(write_float_wav(path, std::vector<float>(5000, 0.2f)));
    const auto peaks = read_track_peaks(path);
    QVERIFY(peaks);
    QVERIFY(peaks->matches_file());
    QVERIFY(write_float_wav(path, std::vector<float>(6000, 0.2f)));
    QVERIFY(!peaks->matches_file()); // other size
    QVERIFY(write_float_wav(path, std::vector<float>(5000, 0.2f)));
    QFile touched(path);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(peaks->modified.addSecs(-60), QFileDevice::FileModificationTime));
    touched.close();
    QVERIFY(!peaks->matches_file()); // same size, other time
    QVERIFY(QFile::remove(path));
    QVERIFY(!peaks->matches_file());
}

void TestTrackDecoder::unwritable_picture_is_reported() {
    const QString path = dir.filePath("ok.wav");
    QVERIFY(write_float_wav(path, std::vector<float>(3000, 0.3f)));
    const auto peaks = read_track_peaks(path);
    QVERIFY(peaks);
    const QString into_missing_folder = dir.filePath("no/such/folder/wave.png");
    const auto result = write_peaks_png(*peaks, into_missing_folder, 1000, 220, "lime", "black");
    QVERIFY(!result);
    QVERIFY(result.error().startsWith("画像を書き込めません: "));
    QVERIFY(write_peaks_png(*peaks, dir.filePath("wave.png"), 1000, 220, "#ff0000", "white"));
    QCOMPARE(QImage(dir.filePath("wave.png")).pixelColor(0, 0), QColor("white"));
}

void TestTrackDecoder::primers_leave_nothing_behind() {
    const auto primer_files = [] {
        return QDir::temp().entryList({"kantrel_primer_*"}, QDir::Files);
    };
    const QStringList before = primer_files();
    prime_renderer();
    prime_decoder();
    QCOMPARE(primer_files(), before);
}

QTEST_MAIN(TestTrackDecoder)
#include "test_track_decoder.moc"
