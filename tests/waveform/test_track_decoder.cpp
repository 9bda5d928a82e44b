// Decoding real files into peaks, and every way a file can fail to be a track.
#include "waveform/primers.h"
#include "waveform/track_peaks.h"
#include "waveform/waveform_renderer.h"

#include "sound_file_fixtures.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <future>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Code = TrackError::Code;
Q_DECLARE_METATYPE(TrackError::Code)

namespace {

// A track of the given length encoded by the ffmpeg program: a swelling tone
// and noise, so that every block has its own extremes. Empty if ffmpeg failed.
QString encoded_track(const QTemporaryDir& dir, const QString& name, double seconds,
                      const QStringList& codec) {
    const QString path = dir.filePath(name);
    if (QFileInfo::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-f", "lavfi", "-i",
                                       QString("aevalsrc=exprs=0.6*sin(2*PI*220*t)*sin(t/3)+0.2*"
                                               "random(0)|0.4*sin(2*PI*331*t):s=44100:d=%1")
                                           .arg(seconds)} +
                               codec + QStringList{"-y", path});
    if (!ffmpeg.waitForFinished(120'000) || ffmpeg.exitCode() != 0)
        return {};
    return path;
}

// Constant bit rate with a LAME tag: the length is stated exactly.
const QStringList CBR_128K{"-c:a", "libmp3lame", "-b:a", "128k"};

// The overview's peaks alone: these tests are about them, and the onsets
// of every read would double their time in the sanitizer build. The fine
// peaks and onsets on threads are test_track_detail's.
ReadControl on_threads(int threads, std::size_t block_cap = 0) {
    ReadControl control;
    control.threads = threads;
    control.block_cap = block_cap;
    control.fine = false;
    return control;
}

} // namespace

class TestTrackDecoder : public QObject {
    Q_OBJECT

  private slots:
    void reads_formats_at_their_own_rate_data();
    void reads_formats_at_their_own_rate();
    void averages_channels();
    void failures_give_a_reason_and_keep_the_old_picture_data();
    void failures_give_a_reason_and_keep_the_old_picture();
    void opens_no_file_but_the_one_given_data();
    void opens_no_file_but_the_one_given();
    void refuses_pipes_without_waiting_data();
    void refuses_pipes_without_waiting();
    void truncated_mp3_shows_what_it_holds();
    void peaks_know_when_their_file_changed();
    void unwritable_picture_is_reported();
    void primers_leave_nothing_behind();
    void threads_give_the_samples_of_one_decoder_data();
    void threads_give_the_samples_of_one_decoder();
    void progress_shows_the_part_read_data();
    void progress_shows_the_part_read();
    void cancel_ends_the_read_data();
    void cancel_ends_the_read();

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
    QVERIFY2(peaks, peaks ? "" : qPrintable(peaks.error().detail));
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
    QTest::addColumn<Code>("code");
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
    QTest::newRow("missing file") << "missing" << QByteArray() << "lime" << Code::NotFound;
    QTest::newRow("folder") << "folder" << QByteArray() << "lime" << Code::IsFolder;
    QTest::newRow("zero bytes") << "empty.mp3" << QByteArray("") << "lime" << Code::EmptyFile;
    QTest::newRow("text named .mp3")
        << "text.mp3" << QByteArray("これは歌詞です\nnot audio\n").repeated(40) << "lime"
        << Code::UnknownFormat;
    QTest::newRow("random bytes") << "noise.mp3" << noise << "lime" << Code::UnknownFormat;
    QTest::newRow("mp3 cut inside its first frame")
        << "cut.mp3" << silent_mp3(1).left(200) << "lime" << Code::UnknownFormat;
    QTest::newRow("an image named .m4a")
        << "picture.m4a" << QByteArray("P5\n4 4\n255\n").append(QByteArray(16, 'x')) << "lime"
        << Code::UnsupportedFormat;
    QTest::newRow("no samples") << "header.wav" << header_only << "lime" << Code::NoSamples;
    QTest::newRow("colour that is not one")
        << "fine.wav" << QByteArray() << "grean" << Code::BadColour;
}

void TestTrackDecoder::failures_give_a_reason_and_keep_the_old_picture() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, wave);
    QFETCH(Code, code);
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
    QCOMPARE(result.error().code, code);
    if (code == Code::BadColour)
        QCOMPARE(result.error().detail, wave);
    QFile kept(png);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the picture shown before"));
    // Nothing half-written is left beside it either.
    QCOMPARE(QDir(dir.path()).entryList({"shown*"}, QDir::Files), QStringList{"shown.png"});
}

void TestTrackDecoder::opens_no_file_but_the_one_given_data() {
    QTest::addColumn<QByteArray>("script"); // written to list.mp3 beside ok.wav
    QTest::addColumn<Code>("code");
    QTest::newRow("concat script naming a track beside it")
        << QByteArray("ffconcat version 1.0\nfile ok.wav\n") << Code::UnsupportedFormat;
    QTest::newRow("concat script naming itself")
        << QByteArray("ffconcat version 1.0\nfile list.mp3\nfile list.mp3\n")
        << Code::UnsupportedFormat;
    QTest::newRow("HLS playlist naming a segment")
        << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\nok.wav\n#EXT-X-ENDLIST\n")
        << Code::UnsupportedFormat;
    QTest::newRow("extended M3U naming a track and a URL")
        << QByteArray("#EXTM3U\n#EXTINF:10,\nok.wav\nhttp://127.0.0.1:9/x.mp3\n")
        << Code::UnknownFormat;
    QTest::newRow("DASH manifest")
        << QByteArray("<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                      "type=\"static\"><Period><AdaptationSet><Representation><BaseURL>ok.wav"
                      "</BaseURL></Representation></AdaptationSet></Period></MPD>\n")
        << Code::UnknownFormat;
}

// A script disguised as a track must neither draw the track it names nor
// open it: the read fails with a reason, and ok.wav's samples never appear.
void TestTrackDecoder::opens_no_file_but_the_one_given() {
    QFETCH(QByteArray, script);
    QFETCH(Code, code);
    const QTemporaryDir folder;
    QVERIFY(write_float_wav(folder.filePath("ok.wav"), std::vector<float>(44100, 0.5f)));
    const QString list = folder.filePath("list.mp3");
    QVERIFY(write_bytes(list, script));
    const auto peaks = read_track_peaks(list);
    QVERIFY2(!peaks, "a script was read as a track");
    QCOMPARE(peaks.error().code, code);
}

// A pipe never ends and opening it for reading waits for a writer: named
// directly or from inside a disguised script, it must be refused at once.
void TestTrackDecoder::refuses_pipes_without_waiting_data() {
    QTest::addColumn<QString>("opened");
    QTest::addColumn<Code>("code");
    QTest::newRow("a pipe named .mp3") << "fifo.mp3" << Code::NotRegularFile;
    QTest::newRow("a concat script naming the pipe") << "song.mp3" << Code::UnsupportedFormat;
}

void TestTrackDecoder::refuses_pipes_without_waiting() {
    QFETCH(QString, opened);
    QFETCH(Code, code);
    const QTemporaryDir folder;
    const QByteArray fifo = QFile::encodeName(folder.filePath("fifo.mp3"));
    QVERIFY(mkfifo(fifo.constData(), 0600) == 0);
    QVERIFY(write_bytes(folder.filePath("song.mp3"), "ffconcat version 1.0\nfile fifo.mp3\n"));
    auto read = std::async(std::launch::async,
                           [path = folder.filePath(opened)] { return read_track_peaks(path); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the stuck read go before failing, or the test would never end.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        QFAIL("the read waited on the pipe");
    }
    const auto peaks = read.get();
    QVERIFY(!peaks);
    QCOMPARE(peaks.error().code, code);
}

void TestTrackDecoder::truncated_mp3_shows_what_it_holds() {
    const QString path = dir.filePath("half.mp3");
    const QByteArray whole = silent_mp3(40);
    QVERIFY(write_bytes(path, whole.left(whole.size() / 2 + 100)));
    const auto peaks = read_track_peaks(path);
    QVERIFY2(peaks, peaks ? "" : qPrintable(peaks.error().detail));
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
    QCOMPARE(result.error().code, Code::CannotWrite);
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

void TestTrackDecoder::threads_give_the_samples_of_one_decoder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codec");
    // Lengths that are not a whole number of codec frames, so that every
    // encoder pads the end; the ones that state their delay and padding have
    // both trimmed by the decoder, and the threads must trim the same.
    QTest::newRow("mp3, LAME tag with delay and padding") << "cbr.mp3" << CBR_128K;
    QTest::newRow("mp3 VBR, mono 22.05 kHz")
        << "vbr.mp3" << QStringList{"-ac", "1", "-ar", "22050", "-c:a", "libmp3lame", "-q:a", "5"};
    QTest::newRow("mp3 without a Xing header, nothing trimmed")
        << "bare.mp3" << QStringList{"-c:a", "libmp3lame", "-b:a", "96k", "-write_xing", "0"};
    QTest::newRow("AAC in m4a, priming cut by the edit list")
        << "aac.m4a" << QStringList{"-c:a", "aac", "-b:a", "128k"};
    QTest::newRow("AAC in ADTS") << "adts.aac" << QStringList{"-c:a", "aac", "-b:a", "96k"};
    QTest::newRow("Vorbis in ogg") << "vorbis.ogg" << QStringList{"-c:a", "libvorbis", "-q:a", "3"};
    QTest::newRow("FLAC 24-bit") << "flac24.flac"
                                 << QStringList{"-c:a", "flac", "-sample_fmt", "s32"};
}

// Every sample kept (a block cap above the sample count) and compared, for
// two to four decoder threads against the one decoder of a sequential read.
void TestTrackDecoder::threads_give_the_samples_of_one_decoder() {
    QFETCH(QString, name);
    QFETCH(QStringList, codec);
    const QString path = encoded_track(dir, name, 45.3, codec);
    if (path.isEmpty())
        QSKIP("the ffmpeg program could not make the track");
    constexpr std::size_t every_sample = std::size_t{1} << 23;
    const auto one = read_track_peaks(path, on_threads(1, every_sample));
    QVERIFY(one);
    QCOMPARE(one->block_size, 1);
    QVERIFY(one->sample_count > 45 * one->sample_rate);
    for (int threads = 2; threads <= 4; ++threads) {
        const auto spread = read_track_peaks(path, on_threads(threads, every_sample));
        QVERIFY(spread);
        QCOMPARE(spread->sample_count, one->sample_count);
        QCOMPARE(spread->sample_rate, one->sample_rate);
        const auto [mine, theirs] = std::ranges::mismatch(spread->block_min, one->block_min);
        QVERIFY2(mine == spread->block_min.end(),
                 qPrintable(QString("%1 threads: sample %2 differs")
                                .arg(threads)
                                .arg(mine - spread->block_min.begin())));
        // The usual fold too, as the window gets it.
        const auto folded_one = read_track_peaks(path, on_threads(1));
        const auto folded_spread = read_track_peaks(path, on_threads(threads));
        QVERIFY(folded_one && folded_spread);
        QCOMPARE(folded_spread->block_size, folded_one->block_size);
        QVERIFY(folded_spread->block_min == folded_one->block_min);
        QVERIFY(folded_spread->block_max == folded_one->block_max);
    }
}

void TestTrackDecoder::progress_shows_the_part_read_data() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<bool>("length_stated");
    QTest::newRow("one decoder") << 1 << "cbr.mp3" << CBR_128K << true;
    QTest::newRow("three decoder threads") << 3 << "cbr.mp3" << CBR_128K << true;
    // A second of silence first, as many songs have: the first frames are
    // the smallest, and a length guessed from their bit rate is far too long.
    const QStringList bare_vbr{
        "-af", "adelay=delays=1000:all=1", "-c:a", "libmp3lame", "-q:a", "5", "-write_xing", "0"};
    QTest::newRow("VBR mp3 without a Xing header, silent intro")
        << 1 << "bare_vbr.mp3" << bare_vbr << false;
    QTest::newRow("VBR mp3 without a Xing header, silent intro, three decoder threads")
        << 3 << "bare_vbr.mp3" << bare_vbr << false;
}

// Reports come in order, and each one's picture shows the part read so far
// and leaves the rest as background.
void TestTrackDecoder::progress_shows_the_part_read() {
    QFETCH(int, threads);
    QFETCH(QString, name);
    QFETCH(QStringList, codec);
    QFETCH(bool, length_stated);
    const QString path = encoded_track(dir, name, 45.3, codec);
    if (path.isEmpty())
        QSKIP("the ffmpeg program could not make the track");
    std::vector<ReadProgress> reports;
    ReadControl control = on_threads(threads);
    control.progress = [&](ReadProgress p) { reports.push_back(std::move(p)); };
    control.progress_interval = std::chrono::milliseconds(0);
    const auto peaks = read_track_peaks(path, control);
    QVERIFY(peaks);
    QVERIFY(reports.size() >= 5);
    double before = 0.0;
    int partial = 0;
    for (const ReadProgress& report : reports) {
        QVERIFY(report.fraction >= before && report.fraction <= 1.0);
        before = report.fraction;
        // The stated length is the length read, give or take the trimming.
        if (length_stated)
            QVERIFY(std::abs(report.peaks.sample_count - peaks->sample_count) < 4096);
        if (report.fraction < 0.2 || report.fraction > 0.8)
            continue;
        ++partial;
        const auto image = render_peaks(report.peaks, 200, 50, "white", "black");
        QVERIFY(image);
        const auto drawn = [&](int x) {
            for (int y = 0; y < 50; ++y)
                if (image->pixel(x, y) != qRgb(0, 0, 0))
                    return true;
            return false;
        };
        const int read_to = int(200 * report.fraction);
        QVERIFY2(drawn(read_to / 2) && drawn(read_to - 20),
                 qPrintable(QString("read to column %1").arg(read_to)));
        for (int x = read_to + 20; x < 200; ++x)
            QVERIFY2(!drawn(x), qPrintable(QString("column %1, read to %2").arg(x).arg(read_to)));
    }
    QVERIFY(partial >= 2);
}

void TestTrackDecoder::cancel_ends_the_read_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("one decoder") << 1;
    QTest::newRow("four decoder threads") << 4;
}

// Cancelled once a third is read: the read ends there without peaks, and
// reports nothing more.
void TestTrackDecoder::cancel_ends_the_read() {
    QFETCH(int, threads);
    const QString path = encoded_track(dir, "cbr.mp3", 45.3, CBR_128K);
    if (path.isEmpty())
        QSKIP("the ffmpeg program could not make the track");
    std::atomic_bool stop = false;
    double at_stop = 0.0;
    int reports_after = 0;
    ReadControl control = on_threads(threads);
    control.cancelled = [&] { return stop.load(); };
    control.progress = [&](ReadProgress p) {
        reports_after += stop.load();
        if (!stop && p.fraction > 0.3) {
            at_stop = p.fraction;
            stop = true;
        }
    };
    control.progress_interval = std::chrono::milliseconds(0);
    const auto result = read_track_peaks(path, control);
    QVERIFY2(at_stop > 0.0 && at_stop < 0.9, qPrintable(QString::number(at_stop)));
    QVERIFY(!result);
    QCOMPARE(result.error().code, Code::Cancelled);
    QCOMPARE(reports_after, 0);
}

QTEST_MAIN(TestTrackDecoder)
#include "test_track_decoder.moc"
