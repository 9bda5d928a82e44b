// Every export read back by a program that is not ours: FFmpeg for the
// subtitle formats, xmllint for TTML, PyYAML for the Lyricsfile.

#include "lyrics/export_formats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// A timed word as a reader reports it back, in milliseconds; the defaulted equality lets QCOMPARE
// compare whole lists of lines, units included.
struct Unit {
    QString text;
    qint64 start_ms;
    qint64 end_ms;
    bool operator==(const Unit&) const = default;
};

// The units default to empty so that a line without word timing is written with three values, as
// most test rows do.
struct Line {
    qint64 start_ms;
    qint64 end_ms;
    QString text;
    QList<Unit> units = {};
    bool operator==(const Line&) const = default;
};

using Lines = QList<Line>;

// Found by QCOMPARE through the argument's namespace, for each element.
char* toString(const Line& line) {
    // Gives one string such as 1000-2200 "Hello world" [1000-1500 "Hello ", 1500-2200 "world"],
    // which QCOMPARE prints for a line that differs.
    QStringList parts;
    {
        QStringList units;
        for (const Unit& unit : line.units)
            units << QStringLiteral("%1-%2 \"%3\"")
                         .arg(unit.start_ms)
                         .arg(unit.end_ms)
                         .arg(unit.text);
        parts << QStringLiteral("%1-%2 \"%3\" [%4]")
                     .arg(line.start_ms)
                     .arg(line.end_ms)
                     .arg(line.text, units.join(u", "));
    }
    // QTest deletes the returned buffer with delete[], so it must come from qstrdup rather than
    // point into the temporary QByteArray.
    return qstrdup(parts.join(QStringLiteral("; ")).toUtf8().constData());
}

} // namespace

// These sit at global scope because the macro specialises a Qt template; they let QTest::addColumn
// and QFETCH carry these types in data rows.
Q_DECLARE_METATYPE(Line)
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(ExportFormat)

namespace {

// findExecutable searches PATH; an empty result becomes nullopt so a test can skip when the tool
// is absent.
std::optional<QString> tool(const QString& name) {
    const QString path = QStandardPaths::findExecutable(name);
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

// A process that does not finish in time comes back as this default: exit code -1 and no output.
struct Run {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Closing stdin means a tool that reads it sees end of input at once instead of waiting.
    process.closeWriteChannel();
    // The limit is 30 seconds; past it the empty Run above is returned.
    if (!process.waitForFinished(30'000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The path is given only when the file opened and every byte was written; otherwise it is empty,
// which callers QVERIFY against.
QString write_temp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Fixed positions: hours at 0, minutes at 3, seconds at 6, milliseconds at 9, so 00:01:02,345
// gives 60000 + 2000 + 345 = 62345.
qint64 srt_ms(const QString& clock) {
    // 00:01:02,345
    return clock.mid(0, 2).toLongLong() * 3'600'000 + clock.mid(3, 2).toLongLong() * 60'000 +
           clock.mid(6, 2).toLongLong() * 1000 + clock.mid(9, 3).toLongLong();
}

// FFmpeg writes what it read as SRT, with the style of an ASS file as <font>
// and braces escaped its own way; both undone here, so that the text is what
// a viewer sees. Its SRT reader passes entities through as written, where a
// player shows the character: those are read here too.
QString seen_text(QString text, bool entities) {
    // Static, so the pattern is compiled once; it drops opening and closing font tags with any
    // attributes and keeps the text between them.
    static const QRegularExpression font(QStringLiteral("</?font[^>]*>"));
    text.remove(font);
    // Entities are undone only for SRT input, where FFmpeg passed them through untouched.
    if (entities)
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // The braces are restored after the entities so that a literal "&lt;" written by a line's text
    // is not mistaken for one.
    text.replace(QStringLiteral("\\{"), QStringLiteral("{"))
        .replace(QStringLiteral("\\}"), QStringLiteral("}"));
    // The word joiner that keeps a backslash from escaping what follows.
    text.remove(QChar(0x2060));
    return text;
}

// The cues FFmpeg reads from the file, through its own demuxer and decoder.
std::optional<Lines> ffmpeg_cues(const QString& ffmpeg, const QString& path) {
    // The choice rests only on the file's extension, so the temporary files must keep theirs.
    const bool entities = path.endsWith(QStringLiteral(".srt"));
    // The input is converted to SRT on stdout; "-v error" leaves only real errors in stderr, and
    // -nostdin stops FFmpeg reading keys from the terminal.
    const Run done = run(ffmpeg, {"-nostdin", "-v", "error", "-i", path, "-f", "srt", "-"});
    // A failed or timed-out run, whose exit code is -1, logs what FFmpeg said and yields nullopt,
    // which the caller's QVERIFY2 reports by file name.
    if (done.exit_code != 0) {
        qWarning("ffmpeg: %s", done.err.constData());
        return std::nullopt;
    }
    Lines cues;
    // CRLF is made LF before splitting at blank lines, so both line endings split into the same
    // blocks.
    const QStringList blocks = QString::fromUtf8(done.out)
                                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                   .split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    for (const QString& block : blocks) {
        const QStringList rows = block.split(u'\n');
        // A block needs an index row, a timing row and at least one text row; anything shorter
        // fails the whole read rather than being skipped.
        if (rows.size() < 3)
            return std::nullopt;
        // In "00:00:01,000 --> 00:00:03,500" the start is the first 12 characters and the end
        // begins after 12 + 5 = 17; text rows after that are joined back with newlines, and no
        // units are filled in.
        cues.append({srt_ms(rows[1].left(12)), srt_ms(rows[1].mid(17, 12)),
                     seen_text(rows.mid(2).join(u'\n'), entities)});
    }
    return cues;
}

// This rounds half up to the nearest 10 ms, as ASS keeps centiseconds: 1234 gives 1230 and 1005
// gives 1010.
qint64 centisecond_rounded(qint64 ms) {
    return (ms + 5) / 10 * 10;
}

// The header holds markup characters, "yes" and "- 1:30" so that each format must escape or quote
// them; a negative track_ms stands for an unknown length.
QByteArray exported(ExportFormat format, const QStringList& lines, qint64 track_ms,
                    bool crlf = false) {
    LrcHeader header;
    header.ti = QStringLiteral("題名 <&> \"x\"");
    header.ar = QStringLiteral("yes");
    header.al = QStringLiteral("- 1:30");
    const ExportInput input{header, lines, track_ms >= 0 ? std::optional(track_ms) : std::nullopt};
    return export_document(format, input, {crlf, KaraokeTag::kf}).bytes;
}

qint64 clock_ms(const QString& clock) {
    // 00:01:02.345
    return clock.mid(0, 2).toLongLong() * 3'600'000 + clock.mid(3, 2).toLongLong() * 60'000 +
           clock.mid(6, 2).toLongLong() * 1000 + clock.mid(9, 3).toLongLong();
}

// The lines and spans of a TTML file as an XML reader sees them.
std::optional<Lines> ttml_lines(const QByteArray& bytes, QString* timing) {
    QXmlStreamReader xml(bytes);
    Lines lines;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The timing attribute is taken from the tt element in that namespace; if it is missing
        // the caller's string is set empty.
        if (xml.name() == u"tt")
            *timing = xml.attributes()
                          .value(QStringLiteral("http://music.apple.com/lyric-ttml-internal"),
                                 QStringLiteral("timing"))
                          .toString();
        // Each p becomes a line from its begin and end; its text is gathered below.
        if (xml.name() == u"p") {
            Line line{clock_ms(xml.attributes().value(QLatin1StringView("begin")).toString()),
                      clock_ms(xml.attributes().value(QLatin1StringView("end")).toString()),
                      {}};
            // The loop runs to this p's end tag; text directly inside p goes only into the line's
            // text, while a span's text goes into both the text and a unit.
            while (!(xml.isEndElement() && xml.name() == u"p") && !xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters())
                    line.text += xml.text();
                if (xml.isStartElement() && xml.name() == u"span") {
                    const auto attributes = xml.attributes();
                    // readElementText consumes through the span's end tag, so its characters are
                    // not seen again by the isCharacters branch.
                    const QString text = xml.readElementText();
                    line.text += text;
                    line.units.append(
                        {text, clock_ms(attributes.value(QLatin1StringView("begin")).toString()),
                         clock_ms(attributes.value(QLatin1StringView("end")).toString())});
                }
            }
            lines.append(line);
        }
    }
    // Any XML error gives nullopt, and the caller's QVERIFY fails on it.
    if (xml.hasError())
        return std::nullopt;
    return lines;
}

// Spaces are no part of a word in the formats that time words.
Lines trimmed_units(Lines lines) {
    // Each unit is trimmed and a unit that was only spaces is dropped, so " い" becomes "い" and a
    // lone " " unit vanishes.
    for (Line& line : lines) {
        QList<Unit> units;
        for (Unit unit : line.units) {
            unit.text = unit.text.trimmed();
            if (!unit.text.isEmpty())
                units.append(unit);
        }
        line.units = units;
    }
    return lines;
}

} // namespace

// The data-driven tests share the rows of cases(); each writes its export into one temporary
// directory and reads it back, skipping when FFmpeg, python3 or PyYAML is absent, though TTML is
// still parsed here without xmllint.
class TestExportReaders : public QObject {
    Q_OBJECT

  private:
    // File names are fixed, so each data row overwrites the previous row's files in this
    // directory.
    QTemporaryDir dir;

    // In these rows a last line with no track length ends 5000 ms after it starts, e.g. 62345 to
    // 67345, and the next tagged line otherwise ends the one before.
    void cases() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qint64>("track_ms"); // -1 for unknown
        QTest::addColumn<Lines>("expected");

        QTest::newRow("untagged line skipped, a gap ends the line before it")
            << QStringList{"歌詞のない行", "[00:01.00]最初の行", "[00:03.50]", "[00:05.00]次の行"}
            << qint64(-1) << Lines{{1000, 3500, "最初の行"}, {5000, 10000, "次の行"}};
        QTest::newRow("three-digit fractions")
            << QStringList{"[00:01.234]ミリ秒", "[01:02.345]二行目"} << qint64(-1)
            << Lines{{1234, 62345, "ミリ秒"}, {62345, 67345, "二行目"}};
        // One text with two tags becomes two cues, sorted with the other lines: 1000-2000,
        // 2000-4000 and 4000-9000.
        QTest::newRow("repeated line tags are a cue each")
            << QStringList{"[00:01.00][00:04.00]サビ", "[00:02.00]間"} << qint64(-1)
            << Lines{{1000, 2000, "サビ"}, {2000, 4000, "間"}, {4000, 9000, "サビ"}};
        QTest::newRow("word timed, spaces between words")
            << QStringList{"[00:01.00]<00:01.00>Hello <00:01.50>world<00:02.20>", "[00:03.00]next"}
            << qint64(-1)
            << Lines{{1000, 2200, "Hello world", {{"Hello ", 1000, 1500}, {"world", 1500, 2200}}},
                     {3000, 8000, "next"}};
        // With a 6000 ms track the line and its last unit end at 6000, and the line at 7000 falls
        // past the end and is left out.
        QTest::newRow("line longer than the track is cut, a line after it dropped")
            << QStringList{"[00:01.00]<00:01.00>長い<00:04.00>行<00:09.00>", "[00:07.00]後"}
            << qint64(6000)
            << Lines{{1000, 6000, "長い行", {{"長い", 1000, 4000}, {"行", 4000, 6000}}}};
        // The unit あ is tagged to end at 2000 but the next starts at 1500, so its end is brought
        // back to 1500.
        QTest::newRow("overlapping units are clamped")
            << QStringList{"[00:01.00]<00:01.00>あ<00:02.00> <00:01.50>い<00:03.00>"} << qint64(-1)
            << Lines{{1000, 3000, "あ い", {{"あ", 1000, 1500}, {" い", 1500, 3000}}}};
        // Both the 1400 end and the 1600 start survive, leaving a 200 ms gap between the units.
        QTest::newRow("a gap between units")
            << QStringList{"[00:01.00]<00:01.00>か<00:01.40><00:01.60>ら<00:02.00>"} << qint64(-1)
            << Lines{{1000, 2000, "から", {{"か", 1000, 1400}, {"ら", 1600, 2000}}}};
        // The empty line at 2000 ends the one before and adds no cue of its own.
        QTest::newRow("markup characters in the text")
            << QStringList{"[00:01.00]{a} \\n <b> & c --> d \\", "[00:02.00]"} << qint64(-1)
            << Lines{{1000, 2000, "{a} \\n <b> & c --> d \\"}};
        QTest::newRow("markup characters in word-timed text")
            << QStringList{"[00:01.00]<00:01.00>{\\k5}<00:01.50><i> &amp;<00:02.00>"} << qint64(-1)
            << Lines{{1000,
                      2000,
                      "{\\k5}<i> &amp;",
                      {{"{\\k5}", 1000, 1500}, {"<i> &amp;", 1500, 2000}}}};
    }

  private slots:
    // Every test writes into this directory, so it must exist before any runs.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void subtitles_read_by_ffmpeg_data() { cases(); }
    void subtitles_read_by_ffmpeg() {
        const auto ffmpeg = tool(QStringLiteral("ffmpeg"));
        if (!ffmpeg)
            QSKIP("ffmpeg is not installed");
        QFETCH(QStringList, lines);
        QFETCH(qint64, track_ms);
        QFETCH(Lines, expected);
        // Subtitle readers report no word timing, so the units are dropped; ASS keeps
        // centiseconds, so its expected times are rounded.
        Lines plain;
        Lines in_centiseconds;
        for (const Line& line : expected) {
            plain.append({line.start_ms, line.end_ms, line.text});
            in_centiseconds.append(
                {centisecond_rounded(line.start_ms), centisecond_rounded(line.end_ms), line.text});
        }
        for (const auto& [format, name, want] :
             {std::tuple{ExportFormat::srt, "cues.srt", plain},
              std::tuple{ExportFormat::vtt, "cues.vtt", plain},
              std::tuple{ExportFormat::ass, "cues.ass", in_centiseconds}}) {
            const QString path = write_temp(dir, name, exported(format, lines, track_ms));
            QVERIFY(!path.isEmpty());
            const std::optional<Lines> read = ffmpeg_cues(*ffmpeg, path);
            QVERIFY2(read, name);
            // Each format is compared in turn, and QVERIFY2 names the file whose cues FFmpeg could
            // not read.
            QCOMPARE(*read, want);
        }
    }

    void ttml_valid_and_times_read_back_data() { cases(); }
    void ttml_valid_and_times_read_back() {
        QFETCH(QStringList, lines);
        QFETCH(qint64, track_ms);
        QFETCH(Lines, expected);
        const QByteArray bytes = exported(ExportFormat::ttml, lines, track_ms);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // xmllint is optional; when present the file must parse with nothing on stderr, and
        // --nonet stops it fetching anything over the network.
        if (const auto xmllint = tool(QStringLiteral("xmllint"))) {
            const QString path = write_temp(dir, QStringLiteral("lyrics.ttml"), bytes);
            const Run checked = run(*xmllint, {"--noout", "--nonet", path});
            QVERIFY2(checked.exit_code == 0 && checked.err.isEmpty(), checked.err.constData());
        }
        QString timing;
        const std::optional<Lines> read = ttml_lines(bytes, &timing);
        QVERIFY(read);
        // The file must say Word when any line has timed units, and Line otherwise.
        const bool word_timed =
            std::ranges::any_of(expected, [](const Line& l) { return !l.units.isEmpty(); });
        QCOMPARE(timing, word_timed ? QStringLiteral("Word") : QStringLiteral("Line"));
        Lines want = trimmed_units(expected);
        for (Line& line : want) {
            // The text a TTML reader shows is the words with the spaces
            // between them, none around the line.
            line.text = line.text.trimmed();
        }
        QCOMPARE(trimmed_units(*read), want);
        // The duration is written in whole seconds with two digits, so 6000 ms must appear as
        // dur="00:00:06.000".
        if (track_ms >= 0)
            QVERIFY(bytes.contains(QStringLiteral("<body dur=\"00:00:%1.000\"")
                                       .arg(track_ms / 1000, 2, 10, QChar(u'0'))
                                       .toUtf8()));
    }

    // Readings go out as TTML ruby on the base they belong to, without the
    // mora times inside them, each within its time range; the file stays
    // valid XML and every other word a plain span.
    void ttml_carries_ruby() {
        // Two readings are given for 時 with separate time ranges; the asserts below expect とき on
        // the first 時 and じ on the one in the second line.
        const QStringList lines{
            "[00:01.00]<00:01.00>東<00:01.50>京<00:02.00>の<00:02.25>時<00:02.75>",
            "[00:05.00]<00:05.00>時<00:05.50>",
            "",
            "@Ruby1=東,と[00:00:25]う",
            "@Ruby2=時,とき,[00:00:00],[00:04:00]",
            "@Ruby3=時,じ,[00:04:00],[00:09:00]",
        };
        const QByteArray bytes = exported(ExportFormat::ttml, lines, 9000);
        if (const auto xmllint = tool(QStringLiteral("xmllint"))) {
            const QString path = write_temp(dir, QStringLiteral("ruby.ttml"), bytes);
            const Run checked = run(*xmllint, {"--noout", "--nonet", path});
            QVERIFY2(checked.exit_code == 0 && checked.err.isEmpty(), checked.err.constData());
        }
        // The ruby role is the tts:ruby attribute in TTML's styling namespace; bases and readings
        // are collected in document order.
        const QString styling = QStringLiteral("http://www.w3.org/ns/ttml#styling");
        QXmlStreamReader xml(bytes);
        QStringList bases;
        QStringList readings;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QStringView role = xml.attributes().value(styling, QStringLiteral("ruby"));
            if (role == u"base")
                bases << xml.readElementText();
            else if (role == u"text")
                readings << xml.readElementText();
        }
        QVERIFY(!xml.hasError());
        // 東 carries とう with the time inside its reading dropped.
        QCOMPARE(bases, (QStringList{"東", "時", "時"}));
        QCOMPARE(readings, (QStringList{"とう", "とき", "じ"}));
    }

    void lyricsfile_read_by_yaml_data() { cases(); }
    void lyricsfile_read_by_yaml() {
        // "import yaml" exits non-zero when PyYAML is missing, so the test skips instead of
        // failing.
        const auto python = tool(QStringLiteral("python3"));
        if (!python || run(*python, {"-c", "import yaml"}).exit_code != 0)
            QSKIP("python3 with PyYAML is not installed");
        QFETCH(QStringList, lines);
        QFETCH(qint64, track_ms);
        QFETCH(Lines, expected);
        const QString path = write_temp(dir, QStringLiteral("lyrics.yaml"),
                                        exported(ExportFormat::lyricsfile, lines, track_ms));
        // The YAML goes through safe_load and out as JSON, so the test reads it with
        // QJsonDocument; the path is passed as sys.argv[1].
        const Run read = run(*python, {"-c",
                                       "import json, sys, yaml\n"
                                       "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                       "    print(json.dumps(yaml.safe_load(f)))\n",
                                       path});
        QVERIFY2(read.exit_code == 0, read.err.constData());
        const QJsonObject root = QJsonDocument::fromJson(read.out).object();
        const QJsonObject metadata = root.value(u"metadata").toObject();
        // Strings a plain scalar would read as a boolean or a number.
        QCOMPARE(metadata.value(u"title").toString(), QStringLiteral("題名 <&> \"x\""));
        QCOMPARE(metadata.value(u"artist").toString(), QStringLiteral("yes"));
        QCOMPARE(metadata.value(u"album").toString(), QStringLiteral("- 1:30"));
        // The duration is checked only when the row gives a track length.
        if (track_ms >= 0)
            QCOMPARE(metadata.value(u"duration_ms").toInteger(), track_ms);
        Lines got;
        for (const QJsonValue& value : root.value(u"lines").toArray()) {
            const QJsonObject line = value.toObject();
            Line out{line.value(u"start_ms").toInteger(), line.value(u"end_ms").toInteger(),
                     line.value(u"text").toString()};
            for (const QJsonValue& word : line.value(u"words").toArray())
                out.units.append({word.toObject().value(u"text").toString(),
                                  word.toObject().value(u"start_ms").toInteger(),
                                  word.toObject().value(u"end_ms").toInteger()});
            got.append(out);
        }
        // The line text is compared as written, spaces included; only the units are trimmed.
        QCOMPARE(got, trimmed_units(expected));
    }

    // Karaoke durations in hundredths, rounded one by one, would drift from
    // the line's end; rounded at the boundaries they add up to it exactly.
    void ass_syllables_add_up_to_the_line() {
        // Units 10 ms apart from 1005, then one to 2995: rounded at the boundaries the line runs
        // from 101 to 300 centiseconds, so the \k values must add up to 199.
        const QByteArray bytes = exported(
            ExportFormat::ass,
            {"[00:01.005]<00:01.005>a<00:01.015>b<00:01.025>c<00:01.035>d<00:01.045>e<00:02.995>"},
            -1);
        // Minutes are matched as 00, so start and end are seconds times 100 plus hundredths.
        static const QRegularExpression dialogue(QStringLiteral(
            "Dialogue: 0,0:00:(\\d\\d)\\.(\\d\\d),0:00:(\\d\\d)\\.(\\d\\d),[^\\n]*"));
        const auto found = dialogue.match(QString::fromUtf8(bytes));
        QVERIFY(found.hasMatch());
        const int start = found.captured(1).toInt() * 100 + found.captured(2).toInt();
        const int end = found.captured(3).toInt() * 100 + found.captured(4).toInt();
        // This matches \k, \kf and \ko with their duration, so every syllable counts whichever tag
        // is used.
        static const QRegularExpression k(QStringLiteral("\\{\\\\k[fo]?(\\d+)\\}"));
        int sum = 0;
        for (const auto& syllable : k.globalMatch(found.captured(0)))
            sum += syllable.captured(1).toInt();
        QCOMPARE(sum, end - start);
        // kf is expected because exported() always asks for KaraokeTag::kf.
        QVERIFY(found.captured(0).contains(QStringLiteral("{\\kf")));
    }

    void crlf_files_read_the_same_data() {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("srt") << ExportFormat::srt << QStringLiteral("crlf.srt");
        QTest::newRow("vtt") << ExportFormat::vtt << QStringLiteral("crlf.vtt");
        QTest::newRow("ass") << ExportFormat::ass << QStringLiteral("crlf.ass");
    }
    void crlf_files_read_the_same() {
        const auto ffmpeg = tool(QStringLiteral("ffmpeg"));
        if (!ffmpeg)
            QSKIP("ffmpeg is not installed");
        QFETCH(ExportFormat, format);
        QFETCH(QString, name);
        const QStringList lines{"[00:01.00]<00:01.00>一<00:01.50>二<00:02.00>", "[00:03.00]三"};
        const QByteArray crlf = exported(format, lines, -1, true);
        // Once every CRLF pair is removed no newline may remain, so every line ending is CRLF and
        // none is a bare LF.
        QVERIFY(!QByteArray(crlf).replace("\r\n", "").contains('\n'));
        const QString lf_path =
            write_temp(dir, QStringLiteral("lf_") + name, exported(format, lines, -1, false));
        const QString crlf_path = write_temp(dir, name, exported(format, lines, -1, true));
        const auto lf_read = ffmpeg_cues(*ffmpeg, lf_path);
        const auto crlf_read = ffmpeg_cues(*ffmpeg, crlf_path);
        QVERIFY(lf_read && crlf_read);
        QCOMPARE(lf_read->size(), 2);
        // Two cues are read from each, and the CRLF file must give exactly the cues of the LF one.
        QCOMPARE(*crlf_read, *lf_read);
    }
};

// GUILESS, because nothing here draws; only files, processes and parsers are used.
QTEST_GUILESS_MAIN(TestExportReaders)
#include "test_export_readers.moc"
