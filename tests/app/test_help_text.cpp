// --help laid out for a terminal, where a Japanese character takes two columns.

#include "app/help_text.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTest>

// Checks the column counting the help layout depends on, and then the laid-out help itself. Each
// `_data` function feeds its rows to the slot of the same name without the suffix.
class TestHelpText : public QObject {
    Q_OBJECT

  private slots:
    // Kana and kanji count two columns each, so the six characters of "ファイル歌詞" give 12. Halfwidth
    // katakana count one each. A combining acute after "e" adds nothing, giving 1. U+20B9F is two
    // UTF-16 units but one character, so it counts 2, not 4.
    void terminal_columns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::newRow("ASCII") << "--help" << 6;
        QTest::newRow("kana and kanji") << "ファイル歌詞" << 12;
        QTest::newRow("fullwidth punctuation") << "。（）" << 6;
        QTest::newRow("halfwidth katakana") << "ｶﾅ" << 2;
        QTest::newRow("combining mark") << "e\u0301" << 1;
        QTest::newRow("outside the BMP") << "\U00020B9F" << 2;
    }
    void terminal_columns() {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QCOMPARE(::terminal_columns(text), columns);
    }

    // Every description starts in one column whatever the script of the
    // names, no line is wider than asked, and 、 or 。 never starts a line.
    void columns_line_up_and_lines_fit() {
        // A width of 50 forces the long Japanese description and the file list to wrap. The option
        // name "ファイル" is 8 columns against 10 for "-h, --help", so equal description columns need
        // different padding for the two names.
        const QString help = command_line_help(
            "kantrel [オプション] [ファイル...]",
            "時刻同期歌詞 (LRC) のエディター。渡されたファイルのうち、音声ファイルを曲として、"
            "歌詞ファイルを歌詞として開きます。",
            {{"-h, --help", "このヘルプを表示します。"}},
            {{"ファイル", "音声ファイル (mp3, wav, ogg, flac, m4a) と歌詞ファイル (.lrc, "
                          ".txt)。順序は問いません。"}},
            50);
        const QStringList lines = help.split(u'\n');
        // Finds the first line that starts with `starts`, skips to the two-space gap after the
        // name, then to the first non-space character. It returns the terminal width of everything
        // before that character, or -1 when no line matches.
        const auto column_of = [&](const QString& starts) {
            for (const QString& line : lines)
                if (line.startsWith(starts)) {
                    const qsizetype at = line.indexOf(QStringLiteral("  "), starts.size());
                    const qsizetype text = line.indexOf(QRegularExpression("\\S"), at);
                    return ::terminal_columns(QStringView(line).left(text));
                }
            return -1;
        };
        QCOMPARE(column_of("  ファイル"), column_of("  -h, --help"));
        for (const QString& line : lines) {
            QVERIFY2(::terminal_columns(line) <= 50, qPrintable(line));
            QVERIFY2(!line.trimmed().startsWith(u'、') && !line.trimmed().startsWith(u'。'),
                     qPrintable(line));
        }
        // Nothing lost in the wrapping.
        QVERIFY(QString(help)
                    .remove(QRegularExpression("\\s"))
                    .contains("(.lrc,.txt)。順序は問いません。"));
    }
};

QTEST_APPLESS_MAIN(TestHelpText)
#include "test_help_text.moc"
