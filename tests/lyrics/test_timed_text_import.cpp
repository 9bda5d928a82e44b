// Files Kantrel exported open again with the same lines and words: the
// export's own times are the reference, read through the same timing.

#include "lyrics/export_formats.h"
#include "lyrics/lrc_file.h"
#include "lyrics/timed_text_import.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Words as a timed format keeps them: spaces are no part of a word.
TimedLines trimmed(TimedLines timed, bool keep_units) {
    // The copy is changed and returned, so the caller's TimedLines stays as it was. With
    // keep_units false the units are dropped first, leaving only line times and line text to
    // compare.
    for (TimedLine& line : timed.lines) {
        if (!keep_units)
            line.units.clear();
        for (TimedUnit& unit : line.units)
            unit.text = unit.text.trimmed();
        line.text = line.text.trimmed();
    }
    return timed;
}

// Builds one text of every line and its units for the failure message. For example, a line from
// 1000 to 2000 holding one unit "a" from 1000 to 1500 prints as 1000-2000 "a" [1000-1500 "a"].
QString describe(const QList<TimedLine>& lines) {
    QStringList parts;
    for (const TimedLine& line : lines) {
        QStringList units;
        for (const TimedUnit& unit : line.units)
            units << QStringLiteral("%1-%2 \"%3\"")
                         .arg(unit.start_ms)
                         .arg(unit.end_ms)
                         .arg(unit.text);
        parts << QStringLiteral("%1-%2 \"%3\" [%4]")
                     .arg(line.start_ms)
                     .arg(line.end_ms)
                     .arg(line.text, units.join(u", "));
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

// Lets ExportFormat be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(ExportFormat)

class TestTimedTextImport : public QObject {
    Q_OBJECT

  private slots:
    void exports_open_again_data() {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("keeps_words");
        QTest::addColumn<QStringList>("lines");
        // Covers a word-timed line with a trailing space, a kana line with a gap between its units
        // (end 3.40, next start 3.60), braces, an ampersand, angle brackets and a backslash-n, an
        // empty line, and a last line with no word tags.
        const QStringList words{"[00:01.00]<00:01.00>Hello <00:01.50>world<00:02.20>",
                                "[00:03.00]<00:03.00>か<00:03.40><00:03.60>ら<00:04.00>",
                                "[00:05.00]line only {x} & <y> \\n", "[00:07.00]",
                                "[00:08.00]last"};
        // Three-digit fractions such as 1.234 are used only in the ttml and vtt rows.
        const QStringList milliseconds{"[00:01.234]<00:01.234>a<00:01.567>b<00:02.001>",
                                       "[00:03.005]c"};
        // keeps_words is true only for ttml and ass, so only their word times are compared; for
        // srt and vtt, trimmed drops the units.
        QTest::newRow("ttml") << ExportFormat::ttml << "ttml" << true << words;
        QTest::newRow("ttml, milliseconds") << ExportFormat::ttml << "ttml" << true << milliseconds;
        QTest::newRow("ass") << ExportFormat::ass << "ass" << true << words;
        QTest::newRow("srt") << ExportFormat::srt << "srt" << false << words;
        QTest::newRow("vtt") << ExportFormat::vtt << "vtt" << false << words;
        QTest::newRow("vtt, milliseconds") << ExportFormat::vtt << "vtt" << false << milliseconds;
    }
    void exports_open_again() {
        QFETCH(ExportFormat, format);
        QFETCH(QString, extension);
        QFETCH(bool, keeps_words);
        QFETCH(QStringList, lines);
        LrcHeader header;
        header.ti = QStringLiteral("題名");
        // Only the title is set in the header, so that it can be checked after reading back.
        const ExportedFile file = export_document(format, {header, lines, std::nullopt}, {});
        QTemporaryDir dir;
        const QString path = dir.filePath("song." + extension);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        out.close();

        // parse_lrc_or_txt is given only the path, so the file's extension is what selects the
        // reader.
        const auto read = parse_lrc_or_txt(path);
        QVERIFY(read);
        // Both sides go through timed_lines with no offset, so the closed ends and any clamping
        // are the same on each side.
        const TimedLines want = trimmed(timed_lines(lines, {}, std::nullopt), keeps_words);
        const TimedLines got = trimmed(timed_lines(read->lines, {}, std::nullopt), keeps_words);
        QVERIFY2(
            got.lines == want.lines,
            qPrintable(
                QStringLiteral("got %1\nwant %2").arg(describe(got.lines), describe(want.lines))));
        // Only the ttml and ass rows check that the title comes back.
        if (format == ExportFormat::ttml || format == ExportFormat::ass)
            QCOMPARE(read->header.ti, QStringLiteral("題名"));
    }

    // A file that is not what its name says opens as the text it holds.
    void a_broken_file_opens_as_text() {
        QTemporaryDir dir;
        const QString path = dir.filePath("song.ttml");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The TTML fragment is never closed. It is expected to come back as one raw line, with the
        // newline gone.
        out.write("<tt><p begin=\"00:00:01.000\">unclosed\n");
        out.close();
        const auto read = parse_lrc_or_txt(path);
        QVERIFY(read);
        QCOMPARE(read->lines, QStringList{"<tt><p begin=\"00:00:01.000\">unclosed"});
    }
};

QTEST_APPLESS_MAIN(TestTimedTextImport)
#include "test_timed_text_import.moc"
