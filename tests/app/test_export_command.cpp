// kantrel --export without a window: files in, a file or standard output
// out, and on any failure a message, a non-zero exit and nothing written.

#include "app/export_command.h"
#include "tests/support/audio_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A missing file reads as empty, which the exact comparisons below then reject.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns false if the file cannot be opened or fewer bytes were written than given.
bool write_all(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the command writes to standard output, caught at the descriptor.
QByteArray standard_output_of(const std::function<void()>& run, const QString& into) {
    // Anything already buffered on stdout is flushed first, so it does not end up in the captured
    // file.
    std::fflush(stdout);
    // A copy of the real stdout descriptor is kept so it can be restored after the run.
    const int saved = dup(STDOUT_FILENO);
    const int file = open(QFile::encodeName(into).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 1 now points at the file, so anything the command writes to standard output goes
    // there. The original file descriptor is closed next because descriptor 1 keeps the file open.
    dup2(file, STDOUT_FILENO);
    close(file);
    run();
    // Flushing again before restoring pushes the command's buffered output into the file, not onto
    // the terminal.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return read_all(into);
}

} // namespace

class TestExportCommand : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir;
    QString lyrics;
    QString track;

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Not the user's store: the stored newline choice applies here too.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        lyrics = dir.filePath("song.lrc");
        // The lyric file has a title tag, a word-timed line at 1.00, a line at 2.50 and one at
        // 9.00 that falls after the 3 s track.
        QVERIFY(write_all(lyrics, "[ti:題]\n[00:01.00]<00:01.00>a <00:01.50>b<00:02.00>\n"
                                  "[00:02.50]c\n[00:09.00]after the track\n"));
        track = dir.filePath("song.wav");
        QVERIFY(write_sine_wav(track, 3.0));
    }

    void writes_beside_the_lyrics_by_default() {
        // With no track, the second cue ends where the next line starts (9,000), and the last cue
        // runs five seconds, to 14,000.
        QCOMPARE(run_export_command({"srt", lyrics}), 0);
        QCOMPARE(read_all(dir.filePath("song.srt")),
                 QByteArray("1\n00:00:01,000 --> 00:00:02,000\na b\n\n"
                            "2\n00:00:02,500 --> 00:00:09,000\nc\n\n"
                            "3\n00:00:09,000 --> 00:00:14,000\nafter the track\n\n"));
    }

    // The track's length ends the last line and leaves out what comes after.
    void the_track_gives_the_length() {
        const QString out = dir.filePath("out.yaml");
        // Given the 3 s track, the last kept line (2.5 s) ends at 3000 ms and the 9 s line is left
        // out.
        QCOMPARE(run_export_command({"yaml", lyrics, "--audio", track, "-o", out}), 0);
        const QByteArray written = read_all(out);
        QVERIFY2(written.contains("  duration_ms: 3000\n"), written.constData());
        QVERIFY(written.contains("    start_ms: 2500\n    end_ms: 3000\n"));
        QVERIFY(!written.contains("after the track"));
    }

    void dash_writes_to_standard_output() {
        const QByteArray out = standard_output_of(
            [this] {
                // lrc-lines with "-" prints the title tag and each line's tag with word tags
                // removed, so "a b" keeps only 01.00.
                QCOMPARE(run_export_command({"lrc-lines", lyrics, "-o", "-"}), 0);
            },
            dir.filePath("stdout"));
        QCOMPARE(out,
                 QByteArray("[ti:題]\n[00:01.00]a b\n[00:02.50]c\n[00:09.00]after the track\n"));
        // "-" is not taken as a file name in the working folder.
        QVERIFY(!QFileInfo::exists(dir.filePath("-")));
    }

    void failures_write_nothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("out");
        const QString out = dir.filePath("never.ttml");
        // Argument errors exit with 2, and failures to read input or write output exit with 1. In
        // every row the output path named by "out" must not exist afterwards.
        QTest::newRow("unknown format") << QStringList{"docx", lyrics, "-o", out} << 2 << out;
        QTest::newRow("no lyric file") << QStringList{"ttml", "-o", out} << 2 << out;
        QTest::newRow("unknown option") << QStringList{"ttml", lyrics, "-x", "-o", out} << 2 << out;
        // With -o lacking its value, the file checked is the default beside the lyrics, song.ttml.
        QTest::newRow("option without its value")
            << QStringList{"ttml", lyrics, "-o"} << 2 << dir.filePath("song.ttml");
        QTest::newRow("missing lyric file")
            << QStringList{"ttml", dir.filePath("none.lrc"), "-o", out} << 1 << out;
        QTest::newRow("unreadable track")
            << QStringList{"ttml", lyrics, "--audio", dir.filePath("none.wav"), "-o", out} << 1
            << out;
        QTest::newRow("folder that does not exist")
            << QStringList{"ttml", lyrics, "-o", dir.filePath("none/x.ttml")} << 1
            << dir.filePath("none/x.ttml");
    }
    void failures_write_nothing() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QString, out);
        QCOMPARE(run_export_command(arguments), exit_code);
        QVERIFY(!QFileInfo::exists(out));
    }

    // Only a named output may replace the lyric file the command read.
    void never_replaces_its_input_unasked() {
        const QByteArray before = read_all(lyrics);
        // The default LRC output beside song.lrc would be song.lrc itself, so the command refuses
        // with 2 and the bytes stay unchanged.
        QCOMPARE(run_export_command({"lrc", lyrics}), 2);
        QCOMPARE(read_all(lyrics), before);
    }
};

QTEST_GUILESS_MAIN(TestExportCommand)
#include "test_export_command.moc"
