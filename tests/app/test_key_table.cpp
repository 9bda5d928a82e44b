// The keys as the README lists them and as buttons name them.

#include "app/commands.h"
#include "app/japanese_ui.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

class TestKeyTable : public QObject {
    Q_OBJECT

  private slots:
    // The README carries the table `kantrel --print-keys` prints, between
    // its two markers; after a change of keys it is pasted in again.
    void readme_lists_the_program_keys() {
        QFile readme(QStringLiteral(KANTREL_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        const QString begin = QStringLiteral("<!-- keys: kantrel --print-keys -->\n");
        const QString end = QStringLiteral("<!-- /keys -->");
        const qsizetype from = text.indexOf(begin);
        const qsizetype to = text.indexOf(end);
        QVERIFY2(from >= 0 && to > from, "README.md lacks the key table markers");
        QCOMPARE(text.mid(from + begin.size(), to - from - begin.size()), key_table_markdown());
    }

    // Every key a command has is in the help; none is named twice.
    void help_names_every_key_once() {
        QStringList named;
        for (const HelpRow& row : key_help_rows())
            named << row.keys.split(u'/');
        for (const CommandEntry& entry : command_table()) {
            if (entry.keys.isEmpty())
                continue;
            QCOMPARE(named.count(key_name(entry.keys)), 1);
        }
    }

    void key_names_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("name");
        QTest::newRow("Return is called Enter") << QKeySequence(Qt::Key_Return) << "Enter";
        QTest::newRow("with a modifier")
            << QKeySequence(Qt::SHIFT | Qt::Key_Return) << "Shift+Enter";
        QTest::newRow("arrows are drawn") << QKeySequence(Qt::Key_Left) << "\u2190";
        QTest::newRow("other keys as the platform names them")
            << QKeySequence(Qt::Key_Backspace) << "Backspace";
#ifndef Q_OS_MACOS
        QTest::newRow("control chord") << QKeySequence(Qt::CTRL | Qt::Key_I) << "Ctrl+I";
#endif
    }
    void key_names() {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, name);
        QCOMPARE(key_name(keys), name);
    }

    // With Qt's Japanese translation in place, as the program runs: every
    // name the help box, the buttons and the key table show is spelt right.
    void key_names_under_the_japanese_translation() {
        const std::unique_ptr<QTranslator> japanese = install_qt_japanese();
        QVERIFY2(japanese, "Qt's Japanese translation is not installed");
        QStringList shown;
        for (const HelpRow& row : key_help_rows())
            shown << row.keys;
        const QStringList expected{
            "Enter",
            "Shift+Enter",
            "\u2191/\u2193",
            "\u2190/\u2192",
            "Space",
            "Ctrl+I",
            "Backspace",
            "Ctrl+Z",
            "Ctrl+Shift+Z/Ctrl+Y",
            "Alt+\u2190/Alt+\u2192",
            "Alt+Shift+\u2190/Alt+,/Alt+Shift+\u2192/Alt+.",
            "P",
            "Ctrl+K",
            "Ctrl+D/Ctrl+J",
        };
        QCOMPARE(shown, expected);
        QCOMPARE(command_text(command_entry(u"play_pause")), QString("再生/一時停止(Space)"));
    }

    // A button that names its key names the one its action is bound to.
    void button_texts_name_their_keys() {
        QCOMPARE(command_text(command_entry(u"stamp_time")), QString("タイムスタンプ (Enter)"));
        QCOMPARE(command_text(command_entry(u"stamp_blank")),
                 QString("間奏タイムスタンプ (Shift+Enter)"));
        QCOMPARE(command_text(command_entry(u"play_pause")), QString("再生/一時停止(Space)"));
        QCOMPARE(command_text(command_entry(u"open_audio")), QString("音楽ファイルを開く"));
    }
};

QTEST_MAIN(TestKeyTable)
#include "test_key_table.moc"
