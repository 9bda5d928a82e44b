// The two lrclib commands through the real window: what the dialogs bring
// back lands in the document as one undo step, and nothing goes out unasked.

#include "app/settings_keys.h"
#include "support/lrclib_stand_in.h"
#include "tests/support/window_harness.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

class TestLrclibCommands : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init before and cleanup after every test function, so each test gets a new
    // IsolatedSettings and drops it before the next test begins.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void search_takes_lines_as_one_undo_step() {
        LrclibStandIn server;
        QVERIFY(server.running());
        IsolatedSettings::store().setValue(settings_keys::LRCLIB_SERVER.name,
                                           server.url().toString());
        WindowUnderTest t;
        QVERIFY(show_and_activate(*t.window));
        // A line already present is what makes taking ask before replacing, and it is what undo
        // should bring back.
        t.put_lines({"old line"});

        bool answered = false;
        // The handler is registered before trigger, so it is ready when the search dialog opens as
        // a modal.
        answer_next_modal([&answered](QWidget* dialog) {
            named<QLineEdit>(*dialog, "lrclib_title")->setText("夜明けの歌");
            named<QLineEdit>(*dialog, "lrclib_artist")->setText("テスト歌手");
            named<QPushButton>(*dialog, "lrclib_find")->click();
            auto* results = named<QTreeWidget>(*dialog, "lrclib_results");
            // On a timeout the handler just returns, answered stays false, and the check after
            // trigger reports the failure.
            if (!QTest::qWaitFor([results] { return results->topLevelItemCount() == 2; }, 10000))
                return;
            // Taking replaces lines that are there: that is asked first.
            press_next_box_button(QMessageBox::Yes);
            named<QPushButton>(*dialog, "lrclib_take")->click();
            answered = true;
        });
        t.trigger("lrclib_search");
        QVERIFY(answered);
        QCOMPARE(t.shown_lines(),
                 (QStringList{"[00:01.00]一行目", "[00:05.00]二行目", "[00:09.00]"}));
        // A single undo restores the old line, which shows the import was one step.
        t.trigger("undo");
        QCOMPARE(t.shown_lines(), QStringList{"old line"});
    }

    void publish_without_a_track_names_what_is_missing() {
        LrclibStandIn server;
        QVERIFY(server.running());
        IsolatedSettings::store().setValue(settings_keys::LRCLIB_SERVER.name,
                                           server.url().toString());
        WindowUnderTest t;
        QVERIFY(show_and_activate(*t.window));
        // These lines already have a timed closing line, so the only problems left come from the
        // missing track facts.
        t.put_lines({"[00:01.00]one", "[00:02.00]"});

        QStringList told;
        bool could_send = true;
        answer_next_modal([&](QWidget* dialog) {
            auto* problems = named<QListWidget>(*dialog, "lrclib_problems");
            for (int i = 0; i < problems->count(); ++i)
                told << problems->item(i)->text();
            could_send = named<QPushButton>(*dialog, "lrclib_send")->isEnabled();
            // Rejecting closes the dialog without sending anything.
            qobject_cast<QDialog*>(dialog)->reject();
        });
        t.trigger("lrclib_publish");
        QVERIFY(!could_send);
        QVERIFY2(told.contains("曲の長さが分かりません (音声ファイルを開いてください)"),
                 qPrintable(told.join(u'|')));
        QVERIFY(told.contains("アーティスト名がありません"));
        QVERIFY(server.requests().isEmpty());
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(TestLrclibCommands)
#include "test_lrclib_commands.moc"
