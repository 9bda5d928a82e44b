#include "playback/audio_player.h"
#include "playback/vlc_engine.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/unwritten_fifo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<AudioPlayer> silent_player() {
    return std::make_unique<AudioPlayer>(
        std::make_unique<VlcEngine>(QStringList{"--quiet", "--aout=adummy", "--no-video"}));
}

// Names of the files opened in one folder while it lives; "(folder)" stands
// for the folder itself being read.
class OpenedFiles {
  public:
    explicit OpenedFiles(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenedFiles() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    QStringList names() {
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                const QString name =
                    event->len > 0 ? QFile::decodeName(event->name) : QStringLiteral("(folder)");
                if (!seen_.contains(name))
                    seen_.append(name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        seen_.sort();
        return seen_;
    }

  private:
    int fd_;
    QStringList seen_;
};

// A TCP listener on a free port of 127.0.0.1. The kernel completes a
// connection into the backlog by itself, so no event loop is needed to see
// that someone called.
class Listener {
  public:
    Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const { return port_; }
    int connections() {
        int count = 0;
        for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0; ++count)
            ::close(client);
        return count;
    }

  private:
    int fd_;
    int port_ = 0;
};

} // namespace

// A file that is not audio but names other places (a playlist, a streaming
// manifest, a list of files to join) must not make the engine fetch a URL or
// open a file it was not given: a track from a stranger could otherwise
// reach the network or read the user's files.
class TestEngineConfinement : public QObject {
    Q_OBJECT

  private slots:
    void disguised_lists_reach_nothing_data() {
        QTest::addColumn<QByteArray>("content");
        const QByteArray hls("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\n"
                             "http://127.0.0.1:PORT/seg.ts\n#EXT-X-ENDLIST\n");
        const QByteArray dash(
            "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
            "type=\"static\" mediaPresentationDuration=\"PT2S\" minBufferTime=\"PT1S\" "
            "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\"><Period>"
            "<AdaptationSet mimeType=\"audio/mp4\" codecs=\"mp4a.40.2\">"
            "<Representation id=\"a\" bandwidth=\"64000\">"
            "<BaseURL>http://127.0.0.1:PORT/a.m4a</BaseURL></Representation>"
            "</AdaptationSet></Period></MPD>\n");
        const QByteArray hds(
            "<?xml version=\"1.0\"?>\n<manifest xmlns=\"http://ns.adobe.com/f4m/1.0\">"
            "<id>x</id><baseURL>http://127.0.0.1:PORT/</baseURL><duration>2</duration>"
            "<bootstrapInfo profile=\"named\" id=\"b\" url=\"http://127.0.0.1:PORT/b.abst\"/>"
            "<media url=\"seg\" bootstrapInfoId=\"b\" bitrate=\"64\"/></manifest>\n");
        QTest::newRow("HLS media playlist") << hls;
        QTest::newRow("HLS master playlist") << QByteArray(
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\nhttp://127.0.0.1:PORT/a.m3u8\n");
        QTest::newRow("M3U") << QByteArray("#EXTM3U\n#EXTINF:10,\nhttp://127.0.0.1:PORT/a.mp3\n"
                                           "other.wav\n");
        QTest::newRow("plain list of files")
            << QByteArray("other.wav\nhttp://127.0.0.1:PORT/a.mp3\n");
        QTest::newRow("PLS") << QByteArray("[playlist]\nNumberOfEntries=2\n"
                                           "File1=http://127.0.0.1:PORT/a.mp3\nFile2=other.wav\n");
        QTest::newRow("XSPF") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
            "<track><location>http://127.0.0.1:PORT/a.mp3</location></track>"
            "<track><location>other.wav</location></track></trackList></playlist>\n");
        QTest::newRow("ASX") << QByteArray("<asx version=\"3.0\"><entry>"
                                           "<ref href=\"http://127.0.0.1:PORT/a.mp3\"/></entry>"
                                           "<entry><ref href=\"other.wav\"/></entry></asx>\n");
        QTest::newRow("DASH manifest") << dash;
        QTest::newRow("HDS manifest") << hds;
        // What follows a tag or a frame header is what a filter of the
        // engine would read next.
        const QByteArray id3_tag =
            QByteArray("ID3\x04\x00\x00\x00\x00\x00\x0A", 10) + QByteArray(10, ' ');
        const QByteArray frame_header("\xFF\xFB\x90\xC0");
        QTest::newRow("HLS playlist after an ID3 tag") << id3_tag + hls;
        QTest::newRow("HDS manifest after a frame header") << frame_header + hds;
        QTest::newRow("DASH manifest after a frame header") << frame_header + dash;
        QTest::newRow("list of files to join") << QByteArray(
            "ffconcat version 1.0\nfile other.wav\nfile http://127.0.0.1:PORT/a.wav\n");
    }
    void disguised_lists_reach_nothing() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(write_sine_wav(dir.filePath("other.wav"), 2.0));
        Listener listener;
        QVERIFY(listener.port() > 0);
        const QString path = dir.filePath("x.mp3");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.replace("PORT", QByteArray::number(listener.port())));
        }
        OpenedFiles opened(dir.path());
        QVERIFY(opened.valid());

        auto player = silent_player();
        player->load(path);
        player->play_pause();
        // Time enough for a manifest to be read and a first segment asked for.
        QTest::qWait(3000);
        // Calls are answered by a close before the engine stops, or a fetch
        // waiting on its reply would hold the stop.
        const int connections = listener.connections();
        player.reset();

        QCOMPARE(connections, 0);
        QCOMPARE(opened.names().join(", "), QStringLiteral("x.mp3"));
    }

    // A FIFO named like a track would hold the engine's reader until someone
    // writes, and stopping the player would then wait for good.
    void fifo_is_never_opened() {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.mp3");
        const UnwrittenFifo fifo(path);
        QVERIFY(fifo.made());
        OpenedFiles opened(dir.path());
        QVERIFY(opened.valid());
        QElapsedTimer clock;
        clock.start();
        auto player = silent_player();
        player->load(path);
        player->play_pause();
        QTest::qWait(1000);
        player.reset();
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        QCOMPARE(opened.names().join(", "), QString());
    }

    // The confinement keeps every format the program offers: encoded by the
    // ffmpeg tool, each must load with its length known and play.
    void plain_audio_still_plays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::newRow("mp3 with an ID3 tag") << "a.mp3" << QStringList{"-c:a", "libmp3lame"};
        QTest::newRow("wav") << "a.wav" << QStringList{"-c:a", "pcm_s16le"};
        QTest::newRow("ogg vorbis") << "a.ogg" << QStringList{"-c:a", "libvorbis"};
        QTest::newRow("opus") << "a.opus" << QStringList{"-c:a", "libopus"};
        QTest::newRow("flac") << "a.flac" << QStringList{"-c:a", "flac"};
        QTest::newRow("m4a aac") << "a.m4a" << QStringList{"-c:a", "aac"};
        QTest::newRow("m4a alac") << "b.m4a" << QStringList{"-c:a", "alac"};
        QTest::newRow("raw aac") << "a.aac" << QStringList{"-c:a", "aac"};
        QTest::newRow("aiff") << "a.aiff" << QStringList{"-c:a", "pcm_s16be"};
        QTest::newRow("wma") << "a.wma" << QStringList{"-c:a", "wmav2"};
        QTest::newRow("mka") << "a.mka" << QStringList{"-c:a", "libvorbis"};
        QTest::newRow("au") << "a.au" << QStringList{"-c:a", "pcm_s16be"};
        QTest::newRow("caf") << "a.caf" << QStringList{"-c:a", "pcm_s16le"};
        QTest::newRow("mp3 named .ogg")
            << "mp3.ogg" << QStringList{"-c:a", "libmp3lame", "-f", "mp3"};
        QTest::newRow("wav named .mp3")
            << "wav.mp3" << QStringList{"-c:a", "pcm_s16le", "-f", "wav"};
    }
    void plain_audio_still_plays() {
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty())
            QSKIP("the ffmpeg tool makes the tracks");
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QProcess encode;
        encode.start(ffmpeg, QStringList{"-v", "error", "-f", "lavfi", "-i",
                                         "sine=frequency=440:duration=2:sample_rate=44100"} +
                                 codec + QStringList{path});
        QVERIFY(encode.waitForFinished(60000));
        QVERIFY2(encode.exitCode() == 0, encode.readAllStandardError().constData());

        auto player = silent_player();
        player->load(path);
        QTRY_VERIFY_WITH_TIMEOUT(player->media_player().state() == EngineState::Paused, 10000);
        // Without an index the length of an mp3 (or raw AAC) is estimated from
        // its bit rate, which the engine may learn a moment after it pauses.
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(player->get_duration_ms() - 2000) <= 400,
                                  qPrintable(QString::number(player->get_duration_ms())), 5000);
        player->play_pause();
        QTRY_VERIFY_WITH_TIMEOUT(player->get_time_ms() > 300, 10000);
    }
};

QTEST_MAIN(TestEngineConfinement)
#include "test_engine_confinement.moc"
