// Lines longer than a text field holds by default: the edit row must never
// write back a line it has cut.

#include "tests/support/window_harness.h"

#include <QTest>

class TestLongLines : public QObject {
    Q_OBJECT

  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Past 32,767 characters a plain text field cuts its text: applying the
    // edit would then have replaced the line with its start.
    void applying_keeps_a_long_line_whole_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("one past the field's default limit") << 32'768;
        QTest::newRow("many times over it") << 90'000;
    }
    void applying_keeps_a_long_line_whole() {
        QFETCH(int, length);
        WindowUnderTest t;
        const QString line = "[00:01.00]" + QString(length, u'歌');
        t.put_lines({"short", line});
        set_current_row(*t.list(), 1);
        QCOMPARE(t.edit_field()->text().size(), line.size());
        t.trigger("apply_edit");
        QCOMPARE(t.shown_lines().value(1).size(), line.size());

        // Text typed onto the end is kept as well.
        t.edit_field()->end(false);
        QTest::keyClicks(t.edit_field(), "!");
        t.trigger("apply_edit");
        QCOMPARE(t.shown_lines().value(1), line + "!");
    }

    // A line too long to edit in a field is not put there at all, and the
    // edit row says so instead of writing anything back.
    void a_line_too_long_to_edit_is_left_alone() {
        WindowUnderTest t;
        const QString line = QString(2'000'000, u'x');
        t.put_lines({"short", line});
        set_current_row(*t.list(), 1);
        QVERIFY(t.edit_field()->text().isEmpty());
        QVERIFY(!t.edit_field()->isEnabled());
        t.trigger("apply_edit");
        QCOMPARE(t.shown_lines().value(1), line);
        QVERIFY2(t.status().contains("長すぎる"), qPrintable(t.status()));

        set_current_row(*t.list(), 0);
        QVERIFY(t.edit_field()->isEnabled());
        QCOMPARE(t.edit_field()->text(), QString("short"));
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(TestLongLines)
#include "test_long_lines.moc"
