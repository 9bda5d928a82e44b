/*
 * Drives the window's transport controls against a FakeEngine that records each call as a
 * "name:value" string, and checks seeking, the rate buttons, the typed rate field and the volume.
 * The helpers filter those recorded calls by prefix, answer warning boxes with OK, and push text
 * through the rate field as if the user had left it. Each case builds its own WindowUnderTest. The
 * member IsolatedSettings keeps the settings store apart, so the volume case can read back what
 * its first window saved.
 */
#include "playback/audio_player.h"
#include "tests/support/window_harness.h"

#include <QLineEdit>
#include <QPushButton>
#include <QListView>
#include <QLocale>
#include <QScopeGuard>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

namespace {

// INVALID_MESSAGE is the status text expected for input that is not a number. RANGE_TEXT is the
// text of the out-of-range box, expected right after its title.
const QString INVALID_MESSAGE = u"無効な値です。0.5\u301c5.0の範囲の数値で指定してください。"_qs;
const QString RANGE_TEXT = u"再生速度は 0.5x \uff5e 5.0x の範囲で指定してください。"_qs;

// Callers pass the two-decimal form the field shows, such as "1.25", so this also checks the
// formatting of the status line.
QString rate_message(const QString& rate) {
    return "再生速度を " + rate + "x に変更しました";
}

// Keeps the recorded calls that contain the prefix, for example "set_time:2500".
QStringList seeks(const FakeEngine& engine) {
    return engine.calls.filter("set_time:");
}
QStringList rate_calls(const FakeEngine& engine) {
    return engine.calls.filter("set_rate:");
}

// Answers every message box that opens while it lives with OK, noting each
// box's title and text. Unlike a one-shot poll it stops when the case ends, so
// it cannot answer a box of the next case.
class BoxAnswerer {
  public:
    // Polling every 10 ms, instead of waiting on the call that opens a box, lets it answer a box
    // that blocks that call until it is closed.
    BoxAnswerer() {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen << box->windowTitle() << box->text();
                // Each answered box adds two entries, title then text, which is why the cases
                // compare against two-item lists.
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(10);
    }
    QStringList seen;

  private:
    // As a member, the timer is destroyed with the answerer at the end of its scope, and that
    // stops the polling.
    QTimer poll;
};

// Types into the rate field and leaves it the way editingFinished would.
// Returns the title and text of each warning box that opened.
QStringList apply_typed_rate(const WindowUnderTest& t, const QString& text) {
    // Built before the signal is emitted, so a box opened during the emit is already being
    // watched.
    BoxAnswerer answerer;
    auto* field = t.find<QLineEdit>("rate_field");
    field->setText(text);
    // Emitting the signal directly skips any focus handling, so the window never needs to be
    // shown.
    emit field->editingFinished();
    return answerer.seen;
}

QString rate_field(const WindowUnderTest& t) {
    return t.find<QLineEdit>("rate_field")->text();
}

} // namespace

class TestTransport : public QObject {
    Q_OBJECT

    IsolatedSettings isolated;

  private slots:
    void user_moving_the_slider_seeks() {
        WindowUnderTest w;
        w.open_track();
        w.engine->length = 10000;
        // 250 becomes set_time:2500 on a 10000 ms track, so each slider step is a thousandth of
        // the length, taken from the length at the time the slider moves.
        w.find<QSlider>("position_slider")->setValue(250);
        QCOMPARE(seeks(*w.engine), QStringList{"set_time:2500"});
    }

    void rate_steps_are_limited_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<double>("delta");
        QTest::addColumn<float>("engine_rate");
        QTest::addColumn<QString>("shown");
        // 4.9 + 0.25 = 5.15 is held at 5.0, and 0.6 − 0.25 = 0.35 is held at 0.5. Even a press at
        // a limit sends exactly one set_rate call.
        QTest::newRow("up to the top") << "4.9" << 0.25 << 5.0f << "5.00";
        QTest::newRow("up at the top") << "5.0" << 0.25 << 5.0f << "5.00";
        QTest::newRow("down to the bottom") << "0.6" << -0.25 << 0.5f << "0.50";
        QTest::newRow("down at the bottom") << "0.5" << -0.25 << 0.5f << "0.50";
        QTest::newRow("inside the range") << "1.0" << 0.25 << 1.25f << "1.25";
    }
    void rate_steps_are_limited() {
        QFETCH(QString, start);
        QFETCH(double, delta);
        QFETCH(float, engine_rate);
        QFETCH(QString, shown);
        WindowUnderTest w;
        apply_typed_rate(w, start);
        // Clears the set_rate call made by the typed start value, so only the button's own call is
        // counted.
        w.engine->calls.clear();
        w.find<QPushButton>(delta < 0 ? "rate_down_button" : "rate_up_button")->click();
        QCOMPARE(rate_calls(*w.engine).size(), 1);
        QCOMPARE(w.engine->rate, engine_rate);
        QCOMPARE(rate_field(w), shown);
        QCOMPARE(w.status(), rate_message(shown));
    }

    void reset_button_rate_shows_two_decimals() {
        WindowUnderTest w;
        // Starting from 2 makes the reset to 1.00 a visible change.
        apply_typed_rate(w, "2");
        w.find<QPushButton>("rate_reset_button")->click();
        QCOMPARE(w.engine->rate, 1.0f);
        QCOMPARE(rate_field(w), "1.00");
        QCOMPARE(w.status(), rate_message("1.00"));
    }

    void typed_rate_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field_after");
        QTest::addColumn<QStringList>("engine_calls");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warned");
        // Accepted values are shown with two decimals, while the engine gets the short form, such
        // as set_rate:5. Out-of-range values send no call, bring the field back to 1.00 and open
        // one box. Text that is not a number stays in the field and gets only the status message.
        // A comma decimal mark is accepted even under the default locale.
        QTest::newRow("lowest") << "0.5"
                                << "0.50" << QStringList{"set_rate:0.5"} << rate_message("0.50")
                                << false;
        QTest::newRow("highest") << "5.0"
                                 << "5.00" << QStringList{"set_rate:5"} << rate_message("5.00")
                                 << false;
        QTest::newRow("exponent form")
            << "15e-1"
            << "1.50" << QStringList{"set_rate:1.5"} << rate_message("1.50") << false;
        QTest::newRow("just below") << "0.49"
                                    << "1.00" << QStringList() << "" << true;
        QTest::newRow("just above") << "5.01"
                                    << "1.00" << QStringList() << "" << true;
        QTest::newRow("zero") << "0"
                              << "1.00" << QStringList() << "" << true;
        QTest::newRow("negative") << "-2"
                                  << "1.00" << QStringList() << "" << true;
        QTest::newRow("comma decimal mark")
            << "1,5"
            << "1.50" << QStringList{"set_rate:1.5"} << rate_message("1.50") << false;
        QTest::newRow("letters keep the text")
            << "abc"
            << "abc" << QStringList() << INVALID_MESSAGE << false;
        QTest::newRow("empty") << ""
                               << "" << QStringList() << INVALID_MESSAGE << false;
    }
    void typed_rate() {
        QFETCH(QString, typed);
        QFETCH(QString, field_after);
        QFETCH(QStringList, engine_calls);
        QFETCH(QString, message);
        QFETCH(bool, warned);
        WindowUnderTest w;
        // Drops the calls the window made while starting, so only the typed value's calls remain.
        w.engine->calls.clear();
        const QStringList box = apply_typed_rate(w, typed);
        QCOMPARE(rate_field(w), field_after);
        QCOMPARE(rate_calls(*w.engine), engine_calls);
        QCOMPARE(w.status(), message);
        const QStringList expected_box =
            warned ? QStringList{u"範囲外"_qs, RANGE_TEXT} : QStringList();
        QCOMPARE(box, expected_box);
    }

    // Typed key by key into the field and confirmed by leaving it, as a user
    // does (Return stamps, even from the field), under a locale whose decimal
    // mark is the comma.
    void typed_rate_in_a_comma_locale_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("engine_rate");
        QTest::addColumn<QString>("shown");
        QTest::newRow("point") << "2.5" << 2.5f << "2.50";
        QTest::newRow("comma") << "2,5" << 2.5f << "2.50";
        QTest::newRow("two decimals with a comma") << "1,75" << 1.75f << "1.75";
        QTest::newRow("whole number") << "3" << 3.0f << "3.00";
    }
    void typed_rate_in_a_comma_locale() {
        QFETCH(QString, typed);
        QFETCH(float, engine_rate);
        QFETCH(QString, shown);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The guard puts the old default locale back even when a failed check leaves the case
        // early, so later cases do not run under German.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        WindowUnderTest w;
        // Keystrokes and focus changes only reach a widget that is shown and active.
        w.window->show();
        QApplication::setActiveWindow(w.window.get());
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        auto* field = w.find<QLineEdit>("rate_field");
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed); // nothing the user typed was refused
        // Moving the focus away is what makes the field send editingFinished.
        w.list()->setFocus();
        QTRY_COMPARE(w.engine->rate, engine_rate);
        QCOMPARE(rate_field(w), shown);
        QCOMPARE(w.status(), rate_message(shown));
    }

    void out_of_range_restores_the_last_accepted_rate() {
        WindowUnderTest w;
        apply_typed_rate(w, "2.0");
        // From here on the engine refuses. The field still shows 3.00, but the 9 that follows
        // falls back to 2.00, the last rate the engine accepted, not the refused one on display.
        w.engine->rate_answer = -1; // the engine now refuses
        apply_typed_rate(w, "3");
        QCOMPARE(rate_field(w), "3.00");
        const QStringList box = apply_typed_rate(w, "9");
        QCOMPARE(box.size(), 2);
        QCOMPARE(rate_field(w), "2.00");
    }

    void refused_rate_is_shown_but_steps_start_from_the_accepted_one() {
        WindowUnderTest w;
        w.engine->rate_answer = -1;
        apply_typed_rate(w, "2.0");
        QCOMPARE(rate_field(w), "2.00");
        QCOMPARE(w.status(), rate_message("2.00"));
        w.engine->rate_answer = 0;
        // Because 2.0 was refused, the step starts from the accepted 1.0: 1.0 + 0.25 = 1.25.
        w.trigger("rate_up");
        QCOMPARE(w.engine->rate, 1.25f);
        QCOMPARE(rate_field(w), "1.25");
    }

    // The field reaches apply_rate_input through editingFinished when it
    // loses the focus (Return is taken by the stamp shortcut). The box takes
    // the focus in its turn; that must not open a second box.
    void leaving_the_field_warns_once() {
        WindowUnderTest w;
        w.window->show();
        QApplication::setActiveWindow(w.window.get());
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        auto* field = w.find<QLineEdit>("rate_field");
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, "9");
        {
            BoxAnswerer answerer;
            w.list()->setFocus();
            // The wait leaves room for the box's own focus change to run. Exactly two entries in
            // seen prove that only one box opened.
            QTest::qWait(300);
            QCOMPARE(answerer.seen, (QStringList{u"範囲外"_qs, RANGE_TEXT}));
        }
        QCOMPARE(field->text(), "1.00");
        QCOMPARE(rate_calls(*w.engine), QStringList());
        w.window->hide();
    }

    void volume_goes_to_the_engine_and_the_store() {
        {
            WindowUnderTest w;
            auto* volume = w.find<QSlider>("volume_slider");
            volume->setValue(40);
            volume->setValue(0);
            // mid(1) skips the first set_volume the engine recorded, which the window sent before
            // the slider was moved.
            QCOMPARE(w.engine->calls.filter("set_volume:").mid(1),
                     (QStringList{"set_volume:40", "set_volume:0"}));
            QCOMPARE(IsolatedSettings::store().value("volume").toInt(), 0);
            // A missing key would also read as 0, so this checks that the 0 was actually stored.
            QVERIFY(IsolatedSettings::store().contains("volume"));
        }
        // A second window on the same isolated store must load the saved 0 into both the slider
        // and the engine.
        WindowUnderTest next_start;
        QCOMPARE(next_start.find<QSlider>("volume_slider")->value(), 0);
        QCOMPARE(next_start.engine->volume, 0);
    }
};

// The class is declared in this .cpp and uses Q_OBJECT, so the generated moc file has to be
// included here.
QTEST_MAIN(TestTransport)
#include "test_transport.moc"
