/*
 * Checks that read_track_tags returns the title, artist, album, a duration of about two seconds
 * and the byte size of sound files written here with libsndfile, and that it refuses a folder with
 * IsFolder. Each data row names a format and three tags; write_tagged writes them to a fresh
 * temporary file, which is then read back.
 */
#include "waveform/track_tags.h"

#include "sound_file_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two seconds of silence with the tags libsndfile can write (Vorbis comments
// in FLAC, an INFO chunk in WAV); an empty value is left out.
bool write_tagged(const QString& path, int format, const char* title, const char* artist,
                  const char* album) {
    // Zero-initialised so that fields left unset stay zero; at 8000 Hz mono, 16000 frames make two
    // seconds.
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    const std::unique_ptr<SNDFILE, SoundFileCloser> out(
        sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info));
    if (!out)
        return false;
    const std::pair<int, const char*> strings[] = {
        {SF_STR_TITLE, title}, {SF_STR_ARTIST, artist}, {SF_STR_ALBUM, album}};
    for (const auto& [kind, value] : strings) {
        // An empty tag is never written, so the reader must report it as an empty string.
        if (*value && sf_set_string(out.get(), kind, value) != 0)
            return false;
    }
    const std::vector<float> silence(16000, 0.0f);
    // Mono, so frames equal samples; a short write counts as failure.
    return sf_writef_float(out.get(), silence.data(), 16000) == 16000;
}

} // namespace

class TestTrackTags : public QObject {
    Q_OBJECT

  private slots:
    void reads_the_tags_and_length_data();
    void reads_the_tags_and_length();
    void a_folder_is_no_track();
};

void TestTrackTags::reads_the_tags_and_length_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");

    QTest::newRow("FLAC with Japanese tags")
        << "song.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << "夜明けの歌"
        << "テスト歌手"
        << "はじまり";
    QTest::newRow("FLAC without an album")
        << "song.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << "Title"
        << "Artist"
        << "";
    // No tags are written here, so all three must read back empty.
    QTest::newRow("WAV without tags") << "song.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << ""
                                      << ""
                                      << "";
}

void TestTrackTags::reads_the_tags_and_length() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    // The toUtf8 temporaries live until the end of this statement, so their pointers stay valid
    // for the call.
    QVERIFY(write_tagged(path, format, title.toUtf8().constData(), artist.toUtf8().constData(),
                         album.toUtf8().constData()));

    const auto tags = read_track_tags(path);
    QVERIFY(tags);
    QCOMPARE(tags->title, title);
    QCOMPARE(tags->artist, artist);
    QCOMPARE(tags->album, album);
    // 16000 frames / 8000 Hz = 2.0 s, with 0.05 s allowed; on failure the message shows the
    // measured duration.
    QVERIFY2(qAbs(tags->duration - 2.0) < 0.05, qPrintable(QString::number(tags->duration)));
    QCOMPARE(tags->file_size, QFileInfo(path).size());
}

void TestTrackTags::a_folder_is_no_track() {
    QTemporaryDir folder;
    // The path exists, so the expected error is IsFolder rather than NotFound.
    const auto tags = read_track_tags(folder.path());
    QVERIFY(!tags);
    QCOMPARE(tags.error().code, TrackError::Code::IsFolder);
}

QTEST_GUILESS_MAIN(TestTrackTags)
#include "test_track_tags.moc"
