// Word mode through the window: the keys a user presses and what the lane
// and the list show.

#include "app/settings_keys.h"
#include "app/word_lane.h"
#include "tests/support/window_harness.h"

#include <QTest>

class TestWordMode : public QObject {
    Q_OBJECT

    IsolatedSettings isolated;

  private slots:
    void cleanup() { IsolatedSettings::store().clear(); }

    // Ctrl+K shows the lane with the selected line's units; Enter stamps
    // them in turn and Shift+Enter ends the one being sung; Backspace takes
    // the last stamp back instead of deleting the line.
    void keys_stamp_units_in_word_mode() {
        WindowUnderTest t;
        QVERIFY(show_and_activate(*t.window));
        t.open_track();
        t.engine->length = 60000;
        t.put_lines({"夜明け", "次"});
        set_current_row(*t.list(), 0);
        auto* lane = t.find<WordLane>("word_lane");
        QVERIFY(!lane->isVisible());
        QTest::keyClick(t.window.get(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(lane->isVisible());
        QVERIFY(t.action("word_mode")->isChecked());
        QCOMPARE(lane->line().units.size(), 3);
        for (const qint64 ms : {1000, 1400, 1800}) {
            t.engine->time = ms;
            QTest::keyClick(t.window.get(), Qt::Key_Return);
        }
        t.engine->time = 2300;
        QTest::keyClick(t.window.get(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(t.shown_lines().at(0), "[00:01.00]<00:01.00>夜<00:01.40>明<00:01.80>け<00:02.30>");
        QCOMPARE(lane->next_unit(), 3);
        QTest::keyClick(t.window.get(), Qt::Key_Backspace);
        QCOMPARE(t.shown_lines().size(), 2);
        QCOMPARE(t.shown_lines().at(0), "[00:01.00]<00:01.00>夜<00:01.40>明<00:01.80>け");
        QTest::keyClick(t.window.get(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!lane->isVisible());
        // Out of word mode Backspace deletes the line, as it always did.
        QTest::keyClick(t.window.get(), Qt::Key_Backspace);
        QCOMPARE(t.shown_lines(), QStringList{"次"});
    }

    // Ctrl+J joins the framed unit with the next and Ctrl+D cuts it after
    // its first character; "|" typed in the edit field cuts the line there.
    // Each is one undo step, Enter stamps the units as cut, and a line of
    // the same text is cut the same way.
    void units_are_cut_by_keys_and_bars() {
        // By character: the cuts are the same whether a dictionary is installed.
        IsolatedSettings::store().setValue(settings_keys::UNIT_SPLIT.name, "character");
        WindowUnderTest t;
        QVERIFY(show_and_activate(*t.window));
        t.open_track();
        t.engine->length = 60000;
        t.put_lines({"夜明けの街", "夜明けの街"});
        set_current_row(*t.list(), 0);
        t.trigger("word_mode");
        auto* lane = t.find<WordLane>("word_lane");
        const auto units = [lane] {
            QStringList texts;
            for (const WordUnit& unit : lane->line().units)
                texts << unit.text;
            return texts.join(u'/');
        };
        QCOMPARE(units(), "夜/明/け/の/街");
        QTest::keyClick(t.window.get(), Qt::Key_J, Qt::ControlModifier);
        QTest::keyClick(t.window.get(), Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(units(), "夜明け/の/街");
        QTest::keyClick(t.window.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(units(), "夜/明け/の/街");
        t.trigger("undo");
        QCOMPARE(units(), "夜明け/の/街");
        QCOMPARE(t.shown_lines().at(0), "夜明けの街");
        for (const qint64 ms : {1000, 1400, 1800}) {
            t.engine->time = ms;
            QTest::keyClick(t.window.get(), Qt::Key_Return);
        }
        QCOMPARE(t.shown_lines().at(0), "[00:01.00]<00:01.00>夜明け<00:01.40>の<00:01.80>街");

        set_current_row(*t.list(), 1);
        QCOMPARE(units(), "夜明け/の/街");
        t.edit_field()->setText("夜|明けの||街");
        t.trigger("apply_edit");
        QCOMPARE(t.shown_lines().at(1), "夜明けの|街");
        QCOMPARE(units(), "夜/明けの|街");
        t.trigger("undo");
        QCOMPARE(t.shown_lines().at(1), "夜明けの街");
        QCOMPARE(units(), "夜明け/の/街");

        // Out of word mode a bar is text like any other.
        t.trigger("word_mode");
        t.edit_field()->setText("夜|明け");
        t.trigger("apply_edit");
        QCOMPARE(t.shown_lines().at(1), "夜|明け");
    }

    // With "押している間が発音", Enter pressed starts the unit and released
    // ends it; its auto-repeats stamp nothing.
    void held_enter_is_the_unit_sung() {
        IsolatedSettings::store().setValue(settings_keys::HOLD_TO_SING.name, 1);
        WindowUnderTest t;
        QVERIFY(show_and_activate(*t.window));
        t.open_track();
        t.engine->length = 60000;
        t.put_lines({"夜明け"});
        set_current_row(*t.list(), 0);
        t.trigger("word_mode");
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        t.engine->time = 1000;
        QTest::keyPress(focused, Qt::Key_Return);
        t.engine->time = 1200;
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(focused, &repeat);
        t.engine->time = 1300;
        QTest::keyRelease(focused, Qt::Key_Return);
        t.engine->time = 1600;
        QTest::keyPress(focused, Qt::Key_Return);
        t.engine->time = 1900;
        QTest::keyRelease(focused, Qt::Key_Return);
        // The gap between the two is written once the second has begun.
        const WordLine line = t.find<WordLane>("word_lane")->line();
        QCOMPARE(line.units.size(), 3);
        QCOMPARE(line.units[0].start_ms, 1000);
        QCOMPARE(line.units[0].end_ms, 1300);
        QCOMPARE(line.units[1].start_ms, 1600);
        QCOMPARE(line.units[1].end_ms, 1900);
        QCOMPARE(line.units[2].start_ms, std::nullopt);
    }
};

QTEST_MAIN(TestWordMode)
#include "test_word_mode.moc"
