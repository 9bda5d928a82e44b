/*
 * Tests LRC reading and writing: the exact bytes of lrc_bytes, the header rules of
 * parse_lrc_bytes, decode_utf8_dropping_invalid, lrc_path_for, and the refusals and failures of
 * parse_lrc_or_txt, read_lyrics_file and write_file_atomically on real file systems. Writing tests
 * check the reported FileError::Code and that the target folder holds only the expected entries,
 * so no temporary file is left behind. Full disks come either from a file-size limit set in a
 * forked child or, as root, from a small tmpfs that SmallFileSystem fills to an exact number of
 * free bytes. Tests that need root, or need not to be root, skip otherwise.
 */
#include "lyrics/lrc_file.h"

#include "lyrics/lyrics_file_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>

// Failures print the code's number rather than nothing.
static char* toString(FileError::Code code) {
    // QTest frees the returned string with delete[], which is why the text is copied with qstrdup.
    return qstrdup(QByteArray::number(static_cast<int>(code)));
}

namespace {

QByteArray read_all(const QString& path) {
    QFile f(path);
    // An unreadable file yields a marker text, so a comparison fails rather than matching an empty
    // file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool write_plain(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Writes without the atomic writer under test, to set up existing files. Returns true only
    // when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A small tmpfs of its own, so a test can fill a real file system to the
// byte. Mounting needs root; tests that use one skip without it.
class SmallFileSystem {
  public:
    // Returns null when the temporary folder could not be made or the mount failed, which for
    // tmpfs is what happens without root.
    static std::unique_ptr<SmallFileSystem> mount(const char* options) {
        auto fs = std::unique_ptr<SmallFileSystem>(new SmallFileSystem);
        if (!fs->dir_.isValid() || ::mount("tmpfs", QFile::encodeName(fs->dir_.path()).constData(),
                                           "tmpfs", 0, options) != 0)
            return nullptr;
        fs->mounted_ = true;
        return fs;
    }
    // MNT_DETACH unmounts lazily, so the unmount succeeds even while a file is still open. The
    // QTemporaryDir member is destroyed after this, once the mount is gone.
    ~SmallFileSystem() {
        if (mounted_)
            umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    // Remounts the same tmpfs read-only in place, keeping the files already on it.
    bool make_read_only() {
        return ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    QString file_path(const QString& name) const { return dir_.filePath(name); }
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Fills the file system with a file named "fill" until only `free_bytes`
    // (a multiple of the page size) are left.
    bool leave_free(qint64 free_bytes) {
        // Writes whole pages until a write falls short because the file system is full, then
        // shrinks the file by free_bytes. For example, if 61,440 bytes fit, leaving 8,192 free
        // resizes fill to 53,248.
        QFile fill(file_path("fill"));
        if (!fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray page(4096, 'f');
        while (fill.write(page) == page.size()) {
        }
        // A final short write can leave a partial page. Rounding down to a page boundary keeps the
        // freed space in whole pages.
        const qint64 full = fill.size() - fill.size() % 4096;
        // Fails when fewer than free_bytes were ever written, since the file cannot give back more
        // than it holds.
        return full >= free_bytes && fill.resize(full - free_bytes);
    }

  private:
    // Private, so an instance exists only through mount and is therefore mounted.
    SmallFileSystem() = default;
    QTemporaryDir dir_;
    bool mounted_ = false;
};

} // namespace

class TestLrcFile : public QObject {
    Q_OBJECT

  private slots:
    void writes_the_example_byte_for_byte_data();
    void writes_the_example_byte_for_byte();
    void writes_nothing_for_an_empty_document();
    void reads_the_example();
    void header_values_data();
    void header_values();
    void decoding_drops_invalid_bytes_data();
    void decoding_drops_invalid_bytes();
    void round_trip_through_a_file();
    void utf8_mark_stays_out_of_the_lines();
    void long_line_and_nul_bytes();
    void lrc_path_for_cases_data();
    void lrc_path_for_cases();
    void bytes_that_are_no_text_are_refused_data();
    void bytes_that_are_no_text_are_refused();
    void reading_refuses_data();
    void reading_refuses();
    void reading_stops_at_the_limit();
    void reading_reports_missing_permission();
    void writing_replaces_an_existing_file();
    void writing_keeps_links_and_permissions();
    void writing_fails_without_touching_anything_data();
    void writing_fails_without_touching_anything();
    void writing_into_a_read_only_folder_fails();
    void writing_on_a_read_only_file_system_fails();
    void full_disk_leaves_the_old_file_data();
    void full_disk_leaves_the_old_file();
    void file_system_to_the_byte_data();
    void file_system_to_the_byte();
};

void TestLrcFile::writes_the_example_byte_for_byte_data() {
    QTest::addColumn<bool>("crlf");
    QTest::newRow("LF") << false;
    QTest::newRow("CR LF") << true;
}

// The header fields map in order to ti, ar, al, by and offset. The empty al is left out, and every
// lyric line, including the empty one and the tag-only one, is written as given, followed by the
// chosen line ending.
void TestLrcFile::writes_the_example_byte_for_byte() {
    QFETCH(bool, crlf);
    const LrcHeader header{"Morning Song", "Example Band", "", "editor", "-150"};
    const QStringList lines{"[00:12.34]First line", "", "[00:20.00]", "[00:21.50]Second line"};
    QByteArray expected = "[ti:Morning Song]\n[ar:Example Band]\n[by:editor]\n[offset:-150]\n"
                          "[00:12.34]First line\n\n[00:20.00]\n[00:21.50]Second line\n";
    if (crlf)
        expected.replace("\n", "\r\n");
    QCOMPARE(lrc_bytes(header, lines, crlf), expected);
}

void TestLrcFile::writes_nothing_for_an_empty_document() {
    // An empty header with no lines gives no bytes at all, not even a line ending.
    QCOMPARE(lrc_bytes({}, {}, true), QByteArray());
    // Only-space values are not empty, Japanese text is UTF-8 without a BOM,
    // and a lyric line that looks like a header is written after the headers.
    const LrcHeader header{"", "  ", "", "", ""};
    // Only ar is written as a header. The header-like lyric line [ti:歌] follows it as an ordinary
    // line, and the title stays unwritten.
    QCOMPARE(lrc_bytes(header, {"[ti:歌]", "歌詞"}, false),
             QByteArray("[ar:  ]\n[ti:\xE6\xAD\x8C]\n\xE6\xAD\x8C\xE8\xA9\x9E\n"));
}

void TestLrcFile::reads_the_example() {
    const QByteArray file = "\xEF\xBB\xBF[ti:Old]\n"
                            "[ti:Morning Song]\n"
                            "[length:03:45]\n"
                            "[TI:Loud]\n"
                            "  [al:Spaced]\n"
                            "[by:editor\n"
                            "[offset:+200]\n"
                            "[ti:Later]\n"
                            "\n"
                            "[00:12.34]First line\n";
    // A lowercase tag at the very start of any line is a header wherever it appears, and the last
    // ti wins. Uppercase, indented and unknown tags stay as lines, and so does the empty line.
    const LyricsDocument doc = parse_lrc_bytes(file);
    QCOMPARE(doc.header.ti, QStringLiteral("Later"));
    QCOMPARE(doc.header.ar, QString());
    QCOMPARE(doc.header.al, QString());
    // The value is everything after the prefix minus its last character, whatever that is, so the
    // unclosed [by:editor gives edito.
    QCOMPARE(doc.header.by, QStringLiteral("edito"));
    QCOMPARE(doc.header.offset, QStringLiteral("+200"));
    // UTF-8's mark is no part of the first line, which is then a header.
    const QStringList expected{"[length:03:45]", "[TI:Loud]", "  [al:Spaced]", "",
                               "[00:12.34]First line"};
    QCOMPARE(doc.lines, expected);
}

// The rows pin down the dropped last character. A surrogate pair counts as one character, so a
// value ending in one loses both halves, and a prefix followed by only that pair leaves an empty
// value.
void TestLrcFile::header_values_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("title");
    QTest::newRow("closed") << QStringLiteral("[ti:Song]") << QStringLiteral("Song");
    QTest::newRow("nothing inside") << QStringLiteral("[ti:]") << QString();
    QTest::newRow("only the prefix") << QStringLiteral("[ti:") << QString();
    QTest::newRow("not trimmed") << QStringLiteral("[ti: a ]") << QStringLiteral(" a ");
    QTest::newRow("last character dropped whatever it is")
        << QStringLiteral("[ti:Song)") << QStringLiteral("Song");
    QTest::newRow("last code point outside the BMP dropped whole")
        << QStringLiteral(u"[ti:歌\U0001F3B5") << QStringLiteral(u"歌");
    QTest::newRow("prefix and one character outside the BMP")
        << QStringLiteral(u"[ti:\U0001F3B5") << QString();
    QTest::newRow("value outside the BMP kept")
        << QStringLiteral(u"[ti:\U0001F3B5]") << QStringLiteral(u"\U0001F3B5");
}

void TestLrcFile::header_values() {
    QFETCH(QString, line);
    QFETCH(QString, title);
    const LyricsDocument doc = parse_lrc_bytes(line.toUtf8());
    QCOMPARE(doc.header.ti, title);
    // A header line is never kept as a lyric line, even when its value comes out empty.
    QVERIFY(doc.lines.isEmpty());
}

// Each row's name says what kind of sequence its bytes hold. The expected text keeps only
// well-formed sequences, including the byte-order mark and NUL, which this function does not
// strip.
void TestLrcFile::decoding_drops_invalid_bytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } rows[] = {
        {"byte-order mark kept", "\xEF\xBB\xBFx", QStringLiteral(u"\uFEFFx")},
        {"NUL kept", QByteArray("a\0b", 3), QStringView(u"a\0b", 3).toString()},
        {"overlong two-byte",
         "a\xC0\x80\xC1\xBF"
         "b",
         "ab"},
        {"overlong three-byte",
         "a\xE0\x80\xAF"
         "b",
         "ab"},
        {"overlong four-byte",
         "a\xF0\x8F\xBF\xBF"
         "b",
         "ab"},
        {"surrogates",
         "a\xED\xA0\x80\xED\xBF\xBF"
         "b",
         "ab"},
        {"largest BMP before surrogates", "\xED\x9F\xBF", QStringLiteral(u"\uD7FF")},
        {"above U+10FFFF",
         "a\xF4\x90\x80\x80\xF5\x80\x80\x80"
         "b",
         "ab"},
        {"U+10FFFF kept", "\xF4\x8F\xBF\xBF", QStringLiteral(u"\U0010FFFF")},
        {"stray continuation bytes",
         "\x80"
         "a\xBF",
         "a"},
        {"never-valid bytes",
         "a\xFE\xFF"
         "b",
         "ab"},
        {"truncated before ASCII",
         "\xE3\x81"
         "a",
         "a"},
        {"truncated at the end", "a\xF0\x9F\x8E", "a"},
        {"truncated before a whole one", "\xE3\x81\xE3\x81\x82", QStringLiteral(u"あ")},
        {"four-byte kept", "\xF0\x9F\x8E\xB5", QStringLiteral(u"\U0001F3B5")},
        {"Shift JIS kana dropped", "\x82\xA0\x82\xA2 abc", " abc"},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << row.bytes << row.text;
}

void TestLrcFile::decoding_drops_invalid_bytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    qsizetype dropped = -1;
    // dropped starts at -1, so a call that never sets it fails the count check.
    QCOMPARE(decode_utf8_dropping_invalid(bytes, &dropped), text);
    // What is kept is the well-formed bytes, unchanged; the rest is counted.
    QCOMPARE(dropped, bytes.size() - text.toUtf8().size());
}

// The path has a Japanese name, the header has a space-only by, and the lines include a tag-only
// one, a header-like one indented by two spaces and a lone ideographic space. All must come back
// unchanged for both line endings.
void TestLrcFile::round_trip_through_a_file() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("歌.lrc");
    const LrcHeader header{"朝の歌", "", "アルバム", " ", "+10"};
    const QStringList lines{"[00:01.00]一行目", "", "[00:02.00]", "  [length:1]", "\u3000"};
    for (bool crlf : {false, true}) {
        // The same path is written twice, so the second pass also replaces an existing file.
        QVERIFY(write_file_atomically(path, lrc_bytes(header, lines, crlf)).has_value());
        const auto doc = parse_lrc_or_txt(path);
        QVERIFY(doc.has_value());
        QCOMPARE(doc->header, header);
        QCOMPARE(doc->lines, lines);
    }
}

// A file saved by an editor that writes UTF-8's mark: the first line is a
// header again, and the mark is not written back into the lines.
void TestLrcFile::utf8_mark_stays_out_of_the_lines() {
    const LyricsDocument doc = parse_lrc_bytes("\xEF\xBB\xBF[ti:\xE6\xAD\x8C]\n"
                                               "\xE4\xB8\x80\xE8\xA1\x8C\xE7\x9B\xAE\n");
    QCOMPARE(doc.header.ti, QStringLiteral("歌"));
    QCOMPARE(doc.lines, QStringList{QStringLiteral("一行目")});
    // Writing the parsed document back must not carry the mark into the output.
    QVERIFY(
        !lrc_bytes(doc.header, {"[00:00.00]" + doc.lines.first()}, false).contains("\xEF\xBB\xBF"));
}

void TestLrcFile::long_line_and_nul_bytes() {
    // The invalid byte before the newline is dropped in decoding, which is why the first line
    // counts exactly 1,000,000 characters. Neither the length nor the NUL cuts a line or a header
    // value short.
    QByteArray bytes(1'000'000, 'x');
    bytes[500'000] = '\0';
    bytes += "\xFF\n[ar:";
    bytes += QByteArray(1'000'000, 'y');
    bytes += "]";
    const LyricsDocument doc = parse_lrc_bytes(bytes);
    QCOMPARE(doc.lines.size(), 1);
    QCOMPARE(doc.lines[0].size(), 1'000'000);
    QCOMPARE(doc.lines[0].at(500'000), QChar(u'\0'));
    QCOMPARE(doc.header.ar.size(), 1'000'000);
}

// Only the last dot of the file name starts an extension, and dots in folder names are ignored. A
// name with no dot, or with its only dot in front, gets .lrc appended. A trailing dot is kept, and
// .lrc follows it.
void TestLrcFile::lrc_path_for_cases_data() {
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("lrc");
    QTest::newRow("extension") << "/m/song.mp3"
                               << "/m/song.lrc";
    QTest::newRow("last dot counts") << "/m/my.song.mp3"
                                     << "/m/my.song.lrc";
    QTest::newRow("no extension") << "/m/track"
                                  << "/m/track.lrc";
    QTest::newRow("leading dot") << "/m/.hidden"
                                 << "/m/.hidden.lrc";
    QTest::newRow("trailing dot") << "/m/take."
                                  << "/m/take..lrc";
    QTest::newRow("dot in the folder") << "/a.b/track"
                                       << "/a.b/track.lrc";
    QTest::newRow("dot in the folder and the name") << "/a.b/c.flac"
                                                    << "/a.b/c.lrc";
    QTest::newRow("relative name") << "song.wav"
                                   << "song.lrc";
    QTest::newRow("Japanese name") << "/曲/歌.m4a"
                                   << "/曲/歌.lrc";
}

void TestLrcFile::lrc_path_for_cases() {
    QFETCH(QString, audio);
    QFETCH(QString, lrc);
    QCOMPARE(lrc_path_for(audio), lrc);
}

// A track or an image renamed .txt is refused with its reason instead of
// opening as thousands of lines of control characters; a lyric file with a
// stray NUL or a few damaged bytes still opens.
void TestLrcFile::bytes_that_are_no_text_are_refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    // A fixed seed makes the noise, and therefore the outcome, the same on every run.
    QRandomGenerator random(7);
    QByteArray noise(20000, '\0');
    for (char& byte : noise)
        byte = char(random.bounded(256));
    // A 16-byte RIFF/WAVE start, then zeros with a random byte at every seventh position from 44
    // on, like quiet PCM.
    QByteArray pcm = QByteArray("RIFF\x24\x00\x01\x00WAVEfmt ", 16) + QByteArray(4000, '\0');
    for (int i = 44; i < pcm.size(); i += 7)
        pcm[i] = char(random.bounded(256));
    QTest::newRow("compressed audio") << QByteArray("OggS") + noise << true;
    QTest::newRow("PCM, mostly silence") << pcm << true;
    QTest::newRow("NUL bytes only") << QByteArray(512, '\0') << true;
    // The explicit length of 33 keeps the embedded NUL and the bytes after it inside the array.
    QTest::newRow("a stray NUL in lyrics")
        << QByteArray("[00:01.00]\xE4\xB8\x80\0\xE8\xA1\x8C\xE7\x9B\xAE\n[00:02.00]b\n", 33)
        << false;
    // The explicit length keeps the zero bytes. This row is expected to open rather than be
    // refused.
    QTest::newRow("UTF-16 without a mark")
        << QByteArray("\x1C\x59\x0E\x66\x51\x30\x0A\x00", 8) << false;
}

void TestLrcFile::bytes_that_are_no_text_are_refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath("song.txt");
    QVERIFY(write_plain(path, bytes));
    const auto read = parse_lrc_or_txt(path);
    // Only a refusal and its code are checked; accepted rows are not compared with any text.
    QCOMPARE(!read.has_value(), refused);
    if (refused)
        QCOMPARE(read.error().code, FileError::Code::NotText);
}

void TestLrcFile::reading_refuses_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<FileError::Code>("code");
    using Code = FileError::Code;
    QTest::newRow("missing file") << "missing" << Code::NotFound;
    // A path that runs through a regular file as though it were a folder counts as NotFound, as
    // does the empty path.
    QTest::newRow("path through a file") << "through a file" << Code::NotFound;
    QTest::newRow("empty path") << "empty" << Code::NotFound;
    QTest::newRow("folder") << "folder" << Code::IsDirectory;
    QTest::newRow("FIFO") << "fifo" << Code::NotRegularFile;
    // The link checks that a symlink is judged by what it points to.
    QTest::newRow("link to a FIFO") << "link to a fifo" << Code::NotRegularFile;
    // /dev/null serves as the character device.
    QTest::newRow("character device") << "device" << Code::NotRegularFile;
    QTest::newRow("socket") << "socket" << Code::NotRegularFile;
    // The file is exactly one byte over MAX_LYRICS_FILE_BYTES.
    QTest::newRow("one byte over the limit") << "too large" << Code::TooLarge;
}

// Every refusal comes from the file's metadata: a FIFO with no writer would
// block the reader for good, so the read runs aside and must end on its own.
void TestLrcFile::reading_refuses() {
    QFETCH(QString, kind);
    QFETCH(FileError::Code, code);
    QTemporaryDir dir;
    QVERIFY(write_plain(dir.filePath("file.txt"), "x"));
    const QString fifo = dir.filePath("fifo.lrc");
    // Every fixture is made for each row, so the path chosen for any row points at its own kind of
    // file.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QFile::link(fifo, dir.filePath("link.lrc")));
    const QString socket_path = dir.filePath("s.lrc");
    const int socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than sun_path leaves the zeroed last byte as the terminator.
    std::strncpy(address.sun_path, QFile::encodeName(socket_path).constData(),
                 sizeof address.sun_path - 1);
    // Binding creates the socket file at socket_path, which gives the reader a socket to refuse.
    QCOMPARE(::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const QString large = dir.filePath("large.lrc");
    {
        QFile f(large);
        // resize sets the size without writing the bytes, so the oversized file costs no time to
        // make.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(MAX_LYRICS_FILE_BYTES + 1));
    }
    const QHash<QString, QString> paths{
        {"missing", dir.filePath("missing.lrc")},
        {"through a file", dir.filePath("file.txt/x.lrc")},
        {"empty", QString()},
        {"folder", dir.path()},
        {"fifo", fifo},
        {"link to a fifo", dir.filePath("link.lrc")},
        {"device", "/dev/null"},
        {"socket", socket_path},
        {"too large", large},
    };

    // The read runs on its own thread so that a reader stuck opening the FIFO cannot hang the
    // test. The lambda captures a copy of the path.
    auto pending = std::async(std::launch::async,
                              [path = paths.value(kind)] { return parse_lrc_or_txt(path); });
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening for writing releases a reader stuck in open().
        ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
        // Waiting makes sure the released reader thread has ended before the socket and the folder
        // go away.
        pending.wait();
        ::close(socket_fd);
        QFAIL("reading waited on a FIFO");
    }
    const auto result = pending.get();
    ::close(socket_fd);
    QVERIFY(!result.has_value());
    QCOMPARE(result.error().code, code);
}

// The limit holds for the bytes read, not for the size the file announces:
// files under /proc announce none.
void TestLrcFile::reading_stops_at_the_limit() {
    QTemporaryDir dir;
    const QString path = dir.filePath("ten.lrc");
    QVERIFY(write_plain(path, "[ti:abc]\nx"));
    // ten.lrc holds exactly 10 bytes, so a limit of 10 accepts it and a limit of 9 refuses it with
    // TooLarge.
    const LyricsFileRead at_limit = read_lyrics_file(path, 10);
    QVERIFY(at_limit.document.has_value());
    QCOMPARE(at_limit.document->header.ti, QStringLiteral("abc"));
    QCOMPARE(read_lyrics_file(path, 9).error.code, FileError::Code::TooLarge);

    // Files under /proc report a size of 0, so only counting bytes as they are read can apply the
    // limit.
    QCOMPARE(QFileInfo("/proc/self/status").size(), 0);
    QVERIFY(!read_lyrics_file("/proc/self/status", 10).document.has_value());
    // Without the small limit, parse_lrc_or_txt reads the status file as text lines.
    const auto status = parse_lrc_or_txt("/proc/self/status");
    QVERIFY(status.has_value());
    QVERIFY(status->lines.value(0).startsWith("Name:"));
}

void TestLrcFile::reading_reports_missing_permission() {
    if (geteuid() == 0)
        QSKIP("permission bits do not stop root");
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.lrc");
    QVERIFY(write_plain(path, "x\n"));
    // Only the owner's write bit is left, so opening for reading fails with PermissionDenied.
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    const auto result = parse_lrc_or_txt(path);
    QVERIFY(!result.has_value());
    QCOMPARE(result.error().code, FileError::Code::PermissionDenied);
}

void TestLrcFile::writing_replaces_an_existing_file() {
    QTemporaryDir dir;
    const QString path = dir.filePath("song.lrc");
    QVERIFY(write_plain(path, QByteArray(4096, 'o')));
    // A 4096-byte file is replaced with 4 bytes, and the entry list shows no leftover temporary
    // file next to it.
    QVERIFY(write_file_atomically(path, "new\n").has_value());
    QCOMPARE(read_all(path), QByteArray("new\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.lrc"});
}

// A link to the lyric file stays a link, and a file the user shared with the
// group stays shared.
void TestLrcFile::writing_keeps_links_and_permissions() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString real = dir.filePath("real/song.lrc");
    QVERIFY(write_plain(real, "old\n"));
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::WriteGroup;
    QVERIFY(QFile::setPermissions(real, shared));
    const QString link = dir.filePath("song.lrc");
    QVERIFY(QFile::link(real, link));

    // Writing through the link must update the file it points to rather than replace the link with
    // a regular file.
    QVERIFY(write_file_atomically(link, "new\n").has_value());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(read_all(real), QByteArray("new\n"));
    // The user bits are masked out because QFile::permissions also reports them for the current
    // user. The owner and group bits must match what was set.
    QCOMPARE(QFile::permissions(real) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), shared);
    // Only song.lrc is in the real folder, so no temporary file was left beside the target.
    QCOMPARE(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"song.lrc"});
}

void TestLrcFile::writing_fails_without_touching_anything_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<FileError::Code>("code");
    // Each row aims the write at a different target that cannot be replaced, inside the same
    // prepared folder.
    QTest::newRow("folder at the target") << "folder" << FileError::Code::IsDirectory;
    QTest::newRow("parent missing") << "missing/song.lrc" << FileError::Code::MissingFolder;
    QTest::newRow("parent is a file") << "file.txt/song.lrc" << FileError::Code::MissingFolder;
    QTest::newRow("FIFO at the target") << "fifo.lrc" << FileError::Code::NotRegularFile;
}

void TestLrcFile::writing_fails_without_touching_anything() {
    QFETCH(QString, target);
    QFETCH(FileError::Code, code);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(write_plain(dir.filePath("file.txt"), "keep"));
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("fifo.lrc")).constData(), 0600), 0);
    const auto result = write_file_atomically(dir.filePath(target), "new\n");
    QVERIFY(!result.has_value());
    QCOMPARE(result.error().code, code);
    QCOMPARE(read_all(dir.filePath("file.txt")), QByteArray("keep"));
    QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
    // The FIFO is still not a regular file, so it was not replaced.
    QVERIFY(!QFileInfo(dir.filePath("fifo.lrc")).isFile());
    // System is needed for the FIFO to be listed. The exact list shows that nothing was added or
    // removed.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             (QStringList{"fifo.lrc", "file.txt", "folder"}));
}

void TestLrcFile::writing_into_a_read_only_folder_fails() {
    if (geteuid() == 0)
        QSKIP("permission bits do not stop root");
    QTemporaryDir dir;
    const QString path = dir.filePath("song.lrc");
    QVERIFY(write_plain(path, "old\n"));
    // Read and execute without write: the existing file can be opened, but no new entry, such as a
    // temporary file, can be created.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto result = write_file_atomically(path, "new\n");
    // Write permission comes back before any check, so QTemporaryDir can still remove the folder
    // when a check fails.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!result.has_value());
    QCOMPARE(result.error().code, FileError::Code::PermissionDenied);
    QCOMPARE(read_all(path), QByteArray("old\n"));
}

void TestLrcFile::writing_on_a_read_only_file_system_fails() {
    // size=64k keeps the tmpfs tiny, and mode=0755 sets the permissions of its root.
    const auto fs = SmallFileSystem::mount("size=64k,mode=0755");
    if (!fs)
        QSKIP("mounting a tmpfs needs root");
    const QString path = fs->file_path("song.lrc");
    QVERIFY(write_plain(path, "old\n"));
    // Remounting read-only after the old file exists makes the failure come from the file system,
    // not from permissions.
    QVERIFY(fs->make_read_only());
    const auto result = write_file_atomically(path, "new\n");
    QVERIFY(!result.has_value());
    QCOMPARE(result.error().code, FileError::Code::ReadOnlyFileSystem);
    QCOMPARE(read_all(path), QByteArray("old\n"));
}

void TestLrcFile::full_disk_leaves_the_old_file_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("new_size");
    // Most lyric files are far smaller than a write buffer: their failure
    // only shows when the buffer is flushed.
    QTest::newRow("nothing may be written, small file") << 0 << 460;
    QTest::newRow("a few bytes may be written, small file") << 100 << 460;
    // The larger limits let some bytes through, so the refusal comes part-way through the new
    // file.
    QTest::newRow("8 KiB may be written, 10.9 KB file") << 8192 << 10'900;
    QTest::newRow("4 KiB may be written, 1 MiB file") << 4096 << (1 << 20);
}

// A file size limit makes the kernel refuse the write part-way, as a full
// disk would; the child takes the limit so the test process keeps its own.
void TestLrcFile::full_disk_leaves_the_old_file() {
    QFETCH(int, limit);
    QFETCH(int, new_size);
    QTemporaryDir dir;
    const QString path = dir.filePath("song.lrc");
    const QByteArray old = "[ti:old]\n[00:01.00]old line 12\n";
    QVERIFY(write_plain(path, old));

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing
        // the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both soft and hard limits are set to limit bytes, and only in the child.
        const rlimit fsize{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &fsize);
        const auto result = write_file_atomically(path, QByteArray(new_size, 'n'));
        // Exit status 0 means the write reported failure as expected, and 1 means it claimed
        // success. _exit skips the exit handlers inherited from the test process.
        _exit(result.has_value() ? 1 : 0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // A child ended by a signal fails here rather than at the exit-status check.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // The old bytes must be intact, and no temporary file may remain beside them.
    QCOMPARE(read_all(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.lrc"});
}

void TestLrcFile::file_system_to_the_byte_data() {
    QTest::addColumn<int>("free_bytes");
    QTest::addColumn<int>("new_size");
    QTest::addColumn<bool>("fits");
    // With 4096-byte pages, a 10,900-byte file needs three pages (12,288 bytes), so of its rows
    // only the one leaving three pages free fits. A 460-byte file fits in one page.
    QTest::newRow("full, small file") << 0 << 460 << false;
    // 40,000 bytes is more than a write buffer holds, so the failure shows up while writing and
    // not only at the flush.
    QTest::newRow("full, file past the write buffer") << 0 << 40'000 << false;
    QTest::newRow("one page free, three-page file") << 4096 << 10'900 << false;
    QTest::newRow("two pages free, three-page file") << 8192 << 10'900 << false;
    QTest::newRow("three pages free, three-page file") << 12'288 << 10'900 << true;
    QTest::newRow("one page free, small file") << 4096 << 460 << true;
}

// A real full file system, not a size limit: what the user meets. The old
// file is either replaced whole or left byte for byte, and the failure says
// the disk is full.
void TestLrcFile::file_system_to_the_byte() {
    QFETCH(int, free_bytes);
    QFETCH(int, new_size);
    QFETCH(bool, fits);
    const auto fs = SmallFileSystem::mount("size=64k,mode=0755");
    if (!fs)
        QSKIP("mounting a tmpfs needs root");
    const QString path = fs->file_path("song.lrc");
    const QByteArray old = "[ti:old]\n[00:01.00]old line 12\n";
    QVERIFY(write_plain(path, old));
    // The free space is set after song.lrc exists, so its page is already taken.
    QVERIFY(fs->leave_free(free_bytes));

    const QByteArray replacement(new_size, 'n');
    const auto result = write_file_atomically(path, replacement);
    QCOMPARE(result.has_value(), fits);
    if (!fits)
        QCOMPARE(result.error().code, FileError::Code::DiskFull);
    // Either the whole replacement or exactly the old bytes, never a mix of the two.
    QCOMPARE(read_all(path), fits ? replacement : old);
    // Only the filler and the target remain, so a failed write removed its temporary file.
    QCOMPARE(fs->entries(), (QStringList{"fill", "song.lrc"}));
}

QTEST_APPLESS_MAIN(TestLrcFile)
#include "test_lrc_file.moc"
