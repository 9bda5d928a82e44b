/*
 * Tests how lyric bytes become text and which encoding is reported. Valid UTF-8 is read first and
 * reports an empty encoding. A byte-order mark selects UTF-16 or UTF-32. Other bytes go through
 * detection among Japanese, Chinese, Korean, UTF-16 without a mark and windows-1252. Bytes no
 * encoding accepts fall back to UTF-8 with the invalid bytes dropped and counted. Fixtures are
 * made by encoding known text with `iconv_encode`, so each decoded result can be compared with the
 * source string. The last test writes a Shift_JIS file to disk, opens it with `parse_lrc_or_txt`
 * and checks that it saves back as the same lyrics in UTF-8.
 */
#include "lyrics/lrc_file.h"
#include "lyrics/text_decoding.h"
#include "tests/support/iconv_encode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Lyrics as a Japanese user writes them: kana, kanji, full-width spaces and
// signs, tags and a header.
const QString JAPANESE_VERSES = QStringLiteral(u"[ti:朝の光]\n"
                                               u"[ar:みなと楽団]\n"
                                               u"[00:04.11]ひかりが満ちて　窓をあけた\n"
                                               u"[00:09.52]遠くの海が　まだ眠ってる\n"
                                               u"[00:15.03]きみの名前を　小さく呼んだ\n"
                                               u"[00:20.40]風がそれを　空へ運んだ\n"
                                               u"\n"
                                               u"[00:26.88]坂道の上　自転車とめて\n"
                                               u"[00:32.10]ふたりで数えた　白い雲\n"
                                               u"[00:37.75]約束なんて　いらなかったね\n"
                                               u"[00:43.20]明日もここで　会えるから♪\n");

// Simplified Chinese verses, encoded below as GB18030.
const QString CHINESE_VERSES = QStringLiteral(u"[00:01.00]我们一起唱歌，春天的花开了。\n"
                                              u"[00:05.00]河水流向远方，风吹过山岗。\n"
                                              u"[00:09.00]明天我们还会在这里见面。\n");

// The same verses in traditional characters, encoded below as Big5.
const QString TRADITIONAL_VERSES = QStringLiteral(u"[00:01.00]我們一起唱歌，春天的花開了。\n"
                                                  u"[00:05.00]河水流向遠方，風吹過山崗。\n"
                                                  u"[00:09.00]明天我們還會在這裡見面。\n");

// Korean verses, encoded below as EUC-KR.
const QString KOREAN_VERSES = QStringLiteral(u"[00:01.00]우리 함께 노래해요, 봄꽃이 피었어요.\n"
                                             u"[00:05.00]강물은 멀리 흘러가고 바람이 불어요.\n"
                                             u"[00:09.00]내일도 여기서 만나요.\n");

// Accented Latin letters that Latin-1 and windows-1252 both hold.
const QString LATIN_VERSES = QStringLiteral(u"[ti:Chanson d'été]\n"
                                            u"[00:01.00]Café au lait, déjà vu à la fenêtre,\n"
                                            u"[00:05.00]ça va très bien, naïve et légère.\n"
                                            u"[00:09.00]Über die Brücke, schön und müde,\n"
                                            u"[00:13.00]¿dónde estás, niño? Mañana, señor.\n");

// Deterministic noise: bytes that are no text in any encoding.
QByteArray noise(qsizetype size) {
    QByteArray bytes(size, '\0');
    // A fixed seed makes the noise rows the same bytes on every run.
    quint32 state = 12345;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        // Each byte is the top eight bits of the generator state.
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace

class TestTextDecoding : public QObject {
    Q_OBJECT

  private slots:
    void utf8_reads_as_before_data();
    void utf8_reads_as_before();
    void utf8_mark_is_no_part_of_the_first_line();
    void other_encodings_read_to_the_same_lines_data();
    void other_encodings_read_to_the_same_lines();
    void bytes_that_are_no_encoding_are_dropped_as_before_data();
    void bytes_that_are_no_encoding_are_dropped_as_before();
    void faults_inside_utf16_are_dropped_and_counted_data();
    void faults_inside_utf16_are_dropped_and_counted();
    void a_shift_jis_file_opens_and_saves_as_utf8();
};

void TestTextDecoding::utf8_reads_as_before_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray verses = JAPANESE_VERSES.toUtf8();
    QTest::newRow("Japanese") << verses;
    QTest::newRow("Latin") << LATIN_VERSES.toUtf8();
    // The explicit length of 14 keeps the NUL and the bytes after it; NUL is valid UTF-8, so the
    // row still reads as UTF-8.
    QTest::newRow("ASCII with NUL") << QByteArray("[00:01.00]a\0b\n", 14);
    QTest::newRow("empty") << QByteArray();
    // Bytes that also decode as UTF-16 without a mark: UTF-8 comes first.
    QTest::newRow("valid UTF-8 that looks like UTF-16LE") << QByteArray("a\0b\0c\0", 6);
}

void TestTextDecoding::utf8_reads_as_before() {
    QFETCH(QByteArray, bytes);
    const DecodedText decoded = decode_lyric_bytes(bytes);
    // Valid UTF-8 must give exactly what the older dropping decoder gives, with an empty encoding
    // and no drops.
    QCOMPARE(decoded.text, decode_utf8_dropping_invalid(bytes));
    QCOMPARE(decoded.encoding, QString());
    QCOMPARE(decoded.dropped_bytes, 0);
}

void TestTextDecoding::utf8_mark_is_no_part_of_the_first_line() {
    // After the mark is stripped, the text must equal the same bytes decoded without it.
    const QByteArray verses = "[ti:\xE6\xAD\x8C]\n" + JAPANESE_VERSES.toUtf8();
    const DecodedText decoded = decode_lyric_bytes("\xEF\xBB\xBF" + verses);
    QCOMPARE(decoded.text, decode_utf8_dropping_invalid(verses));
    QCOMPARE(decoded.encoding, QString());
    QCOMPARE(decoded.dropped_bytes, 0);
    // Only the mark in front: one inside the text is the text's.
    QCOMPARE(decode_lyric_bytes("a\xEF\xBB\xBF").text, QString("a\uFEFF"));
}

void TestTextDecoding::other_encodings_read_to_the_same_lines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoding");
    // Each row gives the text, the iconv name used to encode it, the mark bytes to put in front,
    // and the encoding name decoding must report. The reported name can differ from the iconv
    // name: CP932 reports Shift_JIS, and ISO-8859-1 reports windows-1252.
    const struct {
        const char* name;
        QString text;
        const char* iconv_name;
        QByteArray mark;
        const char* encoding;
    } rows[] = {
        {"Japanese in CP932", JAPANESE_VERSES, "CP932", {}, "Shift_JIS"},
        {"Japanese in EUC-JP", JAPANESE_VERSES, "EUC-JP", {}, "EUC-JP"},
        // Windows' Shift_JIS has characters the JIS standard lacks.
        {"NEC and IBM characters in CP932",
         QStringLiteral(u"[00:01.00]①～Ⅲ髙﨑\n") + JAPANESE_VERSES,
         "CP932",
         {},
         "Shift_JIS"},
        {"Japanese in UTF-16LE", JAPANESE_VERSES, "UTF-16LE", "\xFF\xFE", "UTF-16LE"},
        {"Japanese in UTF-16BE", JAPANESE_VERSES, "UTF-16BE", "\xFE\xFF", "UTF-16BE"},
        {"Japanese in UTF-32LE", JAPANESE_VERSES, "UTF-32LE", QByteArray("\xFF\xFE\0\0", 4),
         "UTF-32LE"},
        {"Japanese in UTF-32BE", JAPANESE_VERSES, "UTF-32BE", QByteArray("\0\0\xFE\xFF", 4),
         "UTF-32BE"},
        {"Chinese in GB18030", CHINESE_VERSES, "GB18030", {}, "GB18030"},
        {"Chinese in Big5", TRADITIONAL_VERSES, "BIG5", {}, "Big5"},
        {"Korean in EUC-KR", KOREAN_VERSES, "EUC-KR", {}, "EUC-KR"},
        {"Latin-1, not UTF-16 or CJK", LATIN_VERSES, "ISO-8859-1", {}, "windows-1252"},
        {"windows-1252 quotes and dashes",
         QStringLiteral(u"[00:01.00]“Smart” – quotes…\n"),
         "WINDOWS-1252",
         {},
         "windows-1252"},
        // Short files give the detector little to go on.
        {"one line of hiragana in CP932",
         QStringLiteral(u"ひかりがみちて\n"),
         "CP932",
         {},
         "Shift_JIS"},
        {"one line of hiragana in EUC-JP",
         QStringLiteral(u"ひかりがみちて\n"),
         "EUC-JP",
         {},
         "EUC-JP"},
        // Old files may hold only half-width katakana, one byte each.
        {"half-width katakana in CP932",
         QStringLiteral(u"[00:01.00]ｻｸﾗ ｻｸﾗ ﾔﾖｲﾉｿﾗﾊ\n[00:05.00]ﾐﾜﾀｽｶｷﾞﾘ\n"),
         "CP932",
         {},
         "Shift_JIS"},
        {"one line of half-width katakana in CP932",
         QStringLiteral(u"ﾊﾛｰ ｸﾞｯﾊﾞｲ\n"),
         "CP932",
         {},
         "Shift_JIS"},
        {"katakana in CP932", QStringLiteral(u"カタカナ\n"), "CP932", {}, "Shift_JIS"},
        {"tag and one kanji in CP932", QStringLiteral(u"[00:01.00]春\n"), "CP932", {}, "Shift_JIS"},
        {"tag and one kanji in EUC-JP", QStringLiteral(u"[00:01.00]春\n"), "EUC-JP", {}, "EUC-JP"},
        {"one Latin-1 word", QStringLiteral(u"Café\n"), "ISO-8859-1", {}, "windows-1252"},
        {"Latin-1 letter inside a word, not a CJK pair",
         QStringLiteral(u"naïve\n"),
         "ISO-8859-1",
         {},
         "windows-1252"},
        {"Latin-1 letter between spaces",
         QStringLiteral(u"Je pense à toi\n"),
         "ISO-8859-1",
         {},
         "windows-1252"},
        // Saved without a mark by some Windows editors.
        {"UTF-16LE without a mark", QStringLiteral(u"夜明け\n"), "UTF-16LE", {}, "UTF-16LE"},
        {"UTF-16BE without a mark, Latin",
         QStringLiteral(u"Every night\n"),
         "UTF-16BE",
         {},
         "UTF-16BE"},
        {"English with curly apostrophes",
         QStringLiteral(u"Don’t let go, it’s alright\n"),
         "WINDOWS-1252",
         {},
         "windows-1252"},
        {"UTF-16LE mark, then U+0000", QStringView(u"\0a", 2).toString(), "UTF-16LE", "\xFF\xFE",
         "UTF-16LE"},
    };
    // The input bytes are the mark followed by the encoded text; the expected text is the source
    // string itself.
    for (const auto& row : rows)
        QTest::newRow(row.name) << row.mark + iconv_encode(row.text, row.iconv_name) << row.text
                                << QString::fromLatin1(row.encoding);
}

void TestTextDecoding::other_encodings_read_to_the_same_lines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    const DecodedText decoded = decode_lyric_bytes(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.encoding, encoding);
    // No row may lose a byte.
    QCOMPARE(decoded.dropped_bytes, 0);

    const LyricsDocument doc = parse_lrc_bytes(bytes);
    // The document parsed from raw bytes must equal the one parsed from the same text in UTF-8,
    // except for the encoding field.
    LyricsDocument expected = parse_lrc_bytes(text.toUtf8());
    expected.encoding = encoding;
    QCOMPARE(doc, expected);
}

void TestTextDecoding::bytes_that_are_no_encoding_are_dropped_as_before_data() {
    QTest::addColumn<QByteArray>("bytes");
    QByteArray damaged = JAPANESE_VERSES.toUtf8();
    // Two bytes are overwritten and one is inserted, so the UTF-8 is broken in three places.
    damaged[20] = '\xFF';
    damaged[100] = '\x80';
    damaged.insert(200, '\xC3');
    QTest::newRow("UTF-8 damaged in a few places") << damaged;
    QTest::newRow("noise") << noise(3000);
    QTest::newRow("short noise") << noise(12);
    QTest::newRow("control bytes") << QByteArray("[00:01.00]\x01\x02\x03\x85\x04\x05\n");
    QTest::newRow("Shift_JIS cut inside a character")
        << iconv_encode(QStringLiteral(u"ひかり"), "CP932") + "\x82";
}

void TestTextDecoding::bytes_that_are_no_encoding_are_dropped_as_before() {
    QFETCH(QByteArray, bytes);
    qsizetype dropped = 0;
    const QString expected = decode_utf8_dropping_invalid(bytes, &dropped);
    // Guards that the row really holds invalid bytes.
    QVERIFY(dropped > 0);
    const DecodedText decoded = decode_lyric_bytes(bytes);
    // When no encoding fits, the result must match the UTF-8 fallback in text and in the dropped
    // count, with an empty encoding.
    QCOMPARE(decoded.encoding, QString());
    QCOMPARE(decoded.text, expected);
    QCOMPARE(decoded.dropped_bytes, dropped);
}

void TestTextDecoding::faults_inside_utf16_are_dropped_and_counted_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("dropped");
    // Behind the little-endian mark, the unpaired surrogate unit's two bytes are dropped, and "ab"
    // remains.
    QTest::newRow("lone high surrogate") << QByteArray("\xFF\xFE"
                                                       "a\0\x00\xD8"
                                                       "b\0",
                                                       8)
                                         << "ab"
                                         << "UTF-16LE" << 2;
    QTest::newRow("lone low surrogate, big-endian")
        << QByteArray("\xFE\xFF\0a\xDC\x00\0b", 8) << "ab"
        << "UTF-16BE" << 2;
    // One byte cannot form a UTF-16 unit, so it is dropped and counted as 1.
    QTest::newRow("odd byte at the end") << QByteArray("\xFF\xFE"
                                                       "a\0b",
                                                       5)
                                         << "a"
                                         << "UTF-16LE" << 1;
    // The out-of-range UTF-32 unit is dropped whole, which counts four bytes.
    QTest::newRow("UTF-32 code point above U+10FFFF")
        << QByteArray("\0\0\xFE\xFF\0\0\0a\0\x11\0\0\0\0\0b", 16) << "ab"
        << "UTF-32BE" << 4;
}

void TestTextDecoding::faults_inside_utf16_are_dropped_and_counted() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    QFETCH(int, dropped);
    const DecodedText decoded = decode_lyric_bytes(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.encoding, encoding);
    QCOMPARE(decoded.dropped_bytes, dropped);
}

// The whole way a user takes: a file from a Japanese Windows program opens
// with its words, and what is written back is the same lyrics in UTF-8.
void TestTextDecoding::a_shift_jis_file_opens_and_saves_as_utf8() {
    // The directory and the file in it are removed when `dir` goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A non-ASCII file name, to cover that path too.
    const QString path = dir.filePath("歌.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(iconv_encode(JAPANESE_VERSES, "CP932"));
    file.close();

    // The encoding and drop count read from the file travel on the document.
    const auto doc = parse_lrc_or_txt(path);
    QVERIFY(doc.has_value());
    QCOMPARE(doc->encoding, QStringLiteral("Shift_JIS"));
    QCOMPARE(doc->dropped_bytes, 0);
    // The written bytes must equal the source verses in UTF-8, so header and lines survive
    // unchanged.
    QCOMPARE(lrc_bytes(doc->header, doc->lines, false), JAPANESE_VERSES.toUtf8());
}

QTEST_APPLESS_MAIN(TestTextDecoding)
#include "test_text_decoding.moc"
