/*
 * Checks that LRC files written by lrc_bytes and write_file_atomically are read back by FFmpeg's
 * lrc demuxer with the same title, artist, cue times and cue texts. demux opens a file with that
 * demuxer forced, takes title and artist from the container metadata, and turns each packet into a
 * Cue of milliseconds and text. Each test builds its expected cues first, writes the file into a
 * temporary folder, demuxes it and compares. FormatPtr and PacketPtr tie the FFmpeg context and
 * packet to scope, so every return after they are made frees them.
 */
#include "lyrics/lrc_file.h"
#include "lyrics/ruby_tags.h"
#include "lyrics/time_tag.h"
#include "lyrics/word_line_format.h"

#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <memory>
#include <vector>

namespace {

// avformat_close_input takes the pointer's address so it can free the context and null the
// pointer; the deleter hands it the address of its local copy.
struct FormatCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

struct PacketFreer {
    void operator()(AVPacket* pkt) const { av_packet_free(&pkt); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

// One demuxed line: its time in milliseconds and its text. The defaulted == lets whole vectors be
// compared with the expected list.
struct Cue {
    qint64 ms;
    QString text;
    bool operator==(const Cue&) const = default;
};

// Formats cues as a comma-separated list, such as 1230 ms "text", so a failed QVERIFY2 shows what
// FFmpeg actually returned.
QString describe(const std::vector<Cue>& cues) {
    QStringList parts;
    for (const Cue& c : cues)
        parts << QStringLiteral("%1 ms \"%2\"").arg(c.ms).arg(c.text);
    return parts.join(QStringLiteral(", "));
}

struct Demuxed {
    QString title;
    QString artist;
    std::vector<Cue> cues;
};

// Reads the file with FFmpeg's own LRC demuxer, so a file it misreads fails
// here rather than in some other player.
std::optional<Demuxed> demux(const QString& path) {
    // Forcing the lrc input format skips probing. An FFmpeg build without that demuxer yields
    // nullopt, which the tests then fail at has_value.
    const AVInputFormat* lrc = av_find_input_format("lrc");
    if (!lrc)
        return std::nullopt;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), lrc, nullptr) < 0)
        return std::nullopt;
    FormatPtr ctx(raw);
    // The tests expect exactly one stream, whose time base converts the packet timestamps below.
    if (ctx->nb_streams != 1)
        return std::nullopt;
    const AVRational tb = ctx->streams[0]->time_base;

    Demuxed out;
    if (const AVDictionaryEntry* e = av_dict_get(ctx->metadata, "title", nullptr, 0))
        out.title = QString::fromUtf8(e->value);
    if (const AVDictionaryEntry* e = av_dict_get(ctx->metadata, "artist", nullptr, 0))
        out.artist = QString::fromUtf8(e->value);

    PacketPtr pkt(av_packet_alloc());
    while (av_read_frame(ctx.get(), pkt.get()) >= 0) {
        // av_rescale_q converts pts from the stream time base to milliseconds. With a time base of
        // 1/100, for example, a pts of 123 becomes 1230.
        const qint64 ms = av_rescale_q(pkt->pts, tb, AVRational{1, 1000});
        // Packet data is not NUL-terminated text, so pkt->size bounds the conversion.
        QString text = QString::fromUtf8(reinterpret_cast<const char*>(pkt->data), pkt->size);
        // The demuxer ends every cue with one LF of its own, CR LF files too.
        if (text.endsWith(u'\n'))
            text.chop(1);
        out.cues.push_back({ms, text});
        // Unref releases the payload before the next av_read_frame reuses the packet.
        av_packet_unref(pkt.get());
    }
    return out;
}

} // namespace

class TestLrcFfmpeg : public QObject {
    Q_OBJECT

  private slots:
    void ffmpeg_reads_our_file_data();
    void ffmpeg_reads_our_file();
    void ruby_lines_leave_the_base_text();
};

void TestLrcFfmpeg::ffmpeg_reads_our_file_data() {
    QTest::addColumn<bool>("crlf");
    QTest::newRow("LF") << false;
    QTest::newRow("CR LF") << true;
}

// Round-trips five cues for both line endings. Each line is ms_to_tag's time tag followed by the
// text. The empty text at 20000 checks that a tag-only line still gives an empty cue, and 83460
// checks a time past one minute. The trailing [length:03:45] line is written but is not expected
// as a cue.
void TestLrcFfmpeg::ffmpeg_reads_our_file() {
    QFETCH(bool, crlf);
    const std::vector<Cue> expected{
        {1230, QStringLiteral("最初の行")},
        {5000, QStringLiteral("Second line")},
        {20000, QString()},
        {21500, QStringLiteral("歌詞 with spaces")},
        {83460, QStringLiteral("一分を越えた行")},
    };
    QStringList lines;
    for (const Cue& c : expected)
        lines << ms_to_tag(c.ms) + c.text;
    lines << QStringLiteral("[length:03:45]");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("song.lrc");
    // LrcHeader is filled positionally. Only its ti and ar fields are compared, against the
    // demuxer's title and artist metadata.
    const LrcHeader header{QStringLiteral("朝の歌"), QStringLiteral("Example Band"),
                           QStringLiteral("Album"), QStringLiteral("editor"), QString()};
    QVERIFY(write_file_atomically(path, lrc_bytes(header, lines, crlf)).has_value());

    const auto demuxed = demux(path);
    QVERIFY(demuxed.has_value());
    QCOMPARE(demuxed->title, header.ti);
    QCOMPARE(demuxed->artist, header.ar);
    QVERIFY2(demuxed->cues == expected, qPrintable(describe(demuxed->cues)));
}

// A reader without ruby sees the lyric line with its word tags, the kanji
// timed at its first mora, and no cue for the @Ruby lines after the lyrics.
void TestLrcFfmpeg::ruby_lines_leave_the_base_text() {
    // Builds one line of four moras for two kanji. Each kanji's first unit carries the base text
    // and one ruby mora, and its continuing unit has empty text with continues_base set.
    WordLine line;
    line.line_tags_ms = {1000};
    const auto mora = [](const QString& text, const QString& ruby, qint64 ms, bool continues) {
        WordUnit unit;
        unit.text = text;
        unit.ruby = ruby;
        unit.start_ms = ms;
        unit.continues_base = continues;
        return unit;
    };
    line.units = {mora("東", "と", 1000, false), mora("", "う", 1250, true),
                  mora("京", "きょ", 1500, false), mora("", "う", 1750, true)};
    // Only the last unit gets an end time, which supplies the closing <00:02.00> tag in the
    // expected cue.
    line.units.last().end_ms = 2000;
    // base_units is expected to fold each kanji's moras back into one unit timed at its first
    // mora, so the written line has tags at 1000, 1500 and 2000.
    const QString body =
        write_word_line(base_units(line), default_word_tag_style(WordTagDialect::compact));
    // An empty line separates the lyric from the ruby lines. The size check of 4 means
    // ruby_tag_lines gave two lines here.
    QStringList lines{body, QString()};
    lines << ruby_tag_lines({line});
    QCOMPARE(lines.size(), 4);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("ruby.lrc");
    QVERIFY(write_file_atomically(path, lrc_bytes(LrcHeader{}, lines, false)).has_value());
    const auto demuxed = demux(path);
    QVERIFY(demuxed.has_value());
    // Only the lyric line becomes a cue. Its word tags stay inside the cue text, and the blank
    // line and the ruby lines produce no cue.
    const std::vector<Cue> expected{{1000, QStringLiteral("<00:01.00>東<00:01.50>京<00:02.00>")}};
    QVERIFY2(demuxed->cues == expected, qPrintable(describe(demuxed->cues)));
}

QTEST_APPLESS_MAIN(TestLrcFfmpeg)
#include "test_lrc_ffmpeg.moc"
