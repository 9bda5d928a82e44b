/*
 * Checks the Japanese messages error_text builds from file errors. System errno values go through
 * file_error_from_errno and must contain a given phrase, while the system's own wording may appear
 * only in the rows that expect it. Every FileError code, from NotFound through Other, must read
 * differently from all the others, and only Other may show the English detail it was given. The
 * size limit must be named in its message.
 */
#include "app/error_text.h"

#include "lyrics/file_error.h"

#include <QTest>

#include <cerrno>

class TestErrorText : public QObject {
    Q_OBJECT

  private slots:
    // The causes a user meets are told in Japanese; the system's English is
    // kept only for the rare ones, which would otherwise say nothing.
    void file_errors_from_the_system_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("fragment");
        // True only where the message should also carry qt_error_string's text for that errno.
        QTest::addColumn<bool>("shows_system_text");
        QTest::newRow("disk full") << ENOSPC << "空き容量" << false;
        QTest::newRow("quota exceeded") << EDQUOT << "空き容量" << false;
        QTest::newRow("no permission") << EACCES << "権限" << false;
        QTest::newRow("operation not permitted") << EPERM << "権限" << false;
        QTest::newRow("read-only file system") << EROFS << "読み取り専用" << false;
        QTest::newRow("busy") << EBUSY << "使用中" << false;
        QTest::newRow("text file busy") << ETXTBSY << "使用中" << false;
        QTest::newRow("folder") << EISDIR << "フォルダー" << false;
        QTest::newRow("missing") << ENOENT << "見つかりません" << false;
        QTest::newRow("path through a file") << ENOTDIR << "フォルダー" << false;
        // EIO and EFBIG have no phrase of their own, so their messages use a generic phrase plus
        // the system text.
        QTest::newRow("input/output error") << EIO << "エラー" << true;
        QTest::newRow("file too large for the system") << EFBIG << "エラー" << true;
    }
    void file_errors_from_the_system() {
        QFETCH(int, error);
        QFETCH(QString, fragment);
        QFETCH(bool, shows_system_text);
        const QString text = error_text(file_error_from_errno(error));
        QVERIFY2(text.contains(fragment), qPrintable(text));
        // Comparing the boolean checks both ways: the system text is present where the row expects
        // it and absent everywhere else.
        QCOMPARE(text.contains(qt_error_string(error)), shows_system_text);
    }

    // Every cause has a sentence of its own, so two different causes never
    // read alike.
    void every_cause_reads_differently() {
        using Code = FileError::Code;
        QStringList seen;
        // The loop walks the integer values from NotFound up to Other and casts each back to a
        // Code.
        for (int c = static_cast<int>(Code::NotFound); c <= static_cast<int>(Code::Other); ++c) {
            const QString text = error_text({static_cast<Code>(c), "Some English"});
            QVERIFY2(!seen.contains(text), qPrintable(text));
            // The same English detail goes into every code, but only Other's message may include
            // it.
            QCOMPARE(text.contains("Some English"), static_cast<Code>(c) == Code::Other);
            seen.append(text);
        }
    }

    void limit_is_named() {
        QVERIFY(error_text({FileError::Code::TooLarge, {}}).contains("64 MiB"));
    }
};

// No QApplication is created, so error_text is exercised without one.
QTEST_APPLESS_MAIN(TestErrorText)
#include "test_error_text.moc"
