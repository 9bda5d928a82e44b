// Correcting timings in the window: undo and redo of every edit from the
// keys, nudging a tag with the Alt+arrow keys and hearing it, replaying one
// line, and shifting the rest of the lines from the list's menu.

#include "tests/support/window_harness.h"

#include <QInputDialog>
#include <QMenu>
#include <QTest>

namespace {

// Keeps only the engine's recorded seeks, entries of the form "set_time:<ms>", so a test can
// compare the seeks made and ignore every other engine call.
QStringList set_time_calls(const FakeEngine& engine) {
    return engine.calls.filter(QRegularExpression("^set_time:"));
}

// A shown, active window with a track open (or not) and these lines, the
// given row current. One at a time: the keys belong to the whole program, and
// two windows would make every key ambiguous.
struct Editing : WindowUnderTest {
    // Activation is awaited first because the program's shortcuts reach only the active window,
    // and qFatal ends the run rather than let every key test fail in an unclear way. The 300000 ms
    // length leaves a replay room to play on. The calls are cleared last so that the calls made
    // while opening the track and choosing the row do not show up in what the tests compare.
    Editing(const QStringList& lines, int row, bool track = true) {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the window did not become active");
        if (track)
            open_track();
        engine->length = 300000;
        engine->time = 0;
        put_lines(lines);
        set_current_row(*list(), row);
        engine->calls.clear();
    }
    // Sends the keys to the window itself, so they go to whichever shortcut or focused child the
    // window routes them to.
    void press(const QKeySequence& keys) { QTest::keySequence(window.get(), keys); }
    // Makes the engine report playback at ms, setting both the playing flag and the scripted
    // state, then ticks so the window reads the new time the way it does during real playback.
    void play_at(qint64 ms) {
        engine->playing = true;
        engine->scripted_state = EngineState::Playing;
        engine->time = ms;
        tick();
    }
};

// Brings up the list's menu on a row as a right click does (row -1: with
// the Menu key, on the current row), and picks the entry named `pick`
// (nothing: closes it). Returns the entries' names.
QStringList use_line_menu(Editing& e, int row, const QString& pick) {
    // The lambda and this function share the names list through a shared_ptr. The list is read
    // after sendEvent returns, so the entries are filled only if the menu blocks inside sendEvent
    // while the timer runs.
    auto names = std::make_shared<QStringList>();
    // The timer has no parent and deletes itself with deleteLater once it finds the menu. It polls
    // every 10 ms because the popup exists only after the context-menu event has been delivered.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, names, pick] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->deleteLater();
        poll->stop();
        // Separators have no object name, so they are recorded as "-" to keep the order of the
        // entries checkable.
        for (QAction* action : menu->actions())
            *names << (action->isSeparator() ? QString("-") : action->objectName());
        for (QAction* action : menu->actions()) {
            if (action->objectName() == pick)
                menu->setActiveAction(action);
        }
        // Return triggers the entry made active above. An empty pick sends Escape instead, which
        // closes the menu with nothing chosen.
        QTest::keyClick(menu, pick.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
    poll->start(10);
    // Row -1 imitates the keyboard Menu key. The event goes to the list itself at its centre, so
    // the window has to act on the current row and not on the row under that point.
    if (row < 0) {
        // Where the keyboard asks for it: the middle of the list, whatever
        // row stands there.
        const QPoint at = e.list()->rect().center();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, at, e.list()->mapToGlobal(at));
        QApplication::sendEvent(e.list(), &key);
        return *names;
    }
    // A mouse context menu goes to the viewport, with the position at the centre of the row's
    // rectangle in viewport coordinates.
    QWidget* viewport = e.list()->viewport();
    const QPoint at = row_rect(*e.list(), row).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &click);
    return *names;
}

} // namespace

class TestCorrections : public QObject {
    Q_OBJECT

  private slots:
    // Created once for the whole class and held until the object is destroyed, so every test
    // function runs under the same IsolatedSettings.
    void initTestCase() { isolated = std::make_unique<IsolatedSettings>(); }

    void undo_and_redo_every_edit();
    void undo_keys_in_the_edit_field_stay_there();
    void nudge_data();
    void nudge();
    void replay_stops_at_the_next_line();
    void replay_of_the_last_line_plays_on();
    void replay_needs_a_tag_and_a_track();
    void line_menu_shifts_the_rest_in_one_step();
    void menu_key_acts_on_the_current_row();
    void undo_of_an_opened_file_brings_the_header_back();
    void long_line_survives_the_edit_field();

  private:
    std::unique_ptr<IsolatedSettings> isolated;
};

void TestCorrections::undo_and_redo_every_edit() {
    Editing e({"[00:01.00]one", "two", "three"}, 1);
    e.engine->time = 2500;
    // Return stamps the current row with the engine's time: 2500 ms is written as "[00:02.50]",
    // and the current row moves on to the next line.
    e.press(QKeySequence(Qt::Key_Return));
    QCOMPARE(e.shown_lines(), (QStringList{"[00:01.00]one", "[00:02.50]two", "three"}));
    QCOMPARE(current_row(*e.list()), 2);

    // Undone: the line as it was, selected again to be stamped at once, and
    // playback left where it is.
    e.press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(e.shown_lines(), (QStringList{"[00:01.00]one", "two", "three"}));
    QCOMPARE(current_row(*e.list()), 1);
    QCOMPARE(e.edit_field()->text(), "two");
    QCOMPARE(e.status(), "タイムスタンプを元に戻しました");
    // The list is empty because undoing a stamp makes no seek.
    QCOMPARE(set_time_calls(*e.engine), QStringList());

    e.press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(e.shown_lines()[1], "[00:02.50]two");
    QCOMPARE(e.status(), "タイムスタンプをやり直しました");
    e.press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Ctrl+Y is a second redo key: after the undo it applies the same stamp again.
    e.press(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(e.shown_lines()[1], "[00:02.50]two");
    // The redo stack is empty now, so this press only reports that there is nothing to redo.
    e.press(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(e.status(), "やり直す操作はありません");

    // Undo walks back through the import that brought the lines in.
    e.press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The first undo takes the stamp back once more, and this second one undoes the put_lines
    // import, which empties the list. The third undo finds nothing left.
    e.press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(e.shown_lines(), QStringList());
    QCOMPARE(e.status(), "クリップボード取込を元に戻しました");
    e.press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(e.status(), "元に戻す操作はありません");
}

// With focus in the edit field, Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y work on the field's own text and
// not on the window's undo stack: the list keeps its lines and no seek is made.
void TestCorrections::undo_keys_in_the_edit_field_stay_there() {
    Editing e({"one", "two"}, 0);
    QLineEdit* field = e.edit_field();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, "p");
    QCOMPARE(field->text(), "onep");
    QTest::keySequence(field, QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(field->text(), "one");
    QTest::keySequence(field, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(field->text(), "onep");
    QTest::keySequence(field, QKeySequence(Qt::CTRL | Qt::Key_Z));
    QTest::keySequence(field, QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(field->text(), "onep");
    QCOMPARE(e.shown_lines(), (QStringList{"one", "two"}));
    QCOMPARE(set_time_calls(*e.engine), QStringList());
}

// Each row gives the keys, the line before and after, the seeks expected and the status. Alt+arrow
// moves a tag 10 ms and Alt+Shift+arrow moves it 100 ms.
void TestCorrections::nudge_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("nudged");
    QTest::addColumn<QStringList>("seeks");
    QTest::addColumn<QString>("status");
    const QKeySequence earlier(Qt::ALT | Qt::Key_Left);
    const QKeySequence later(Qt::ALT | Qt::Key_Right);
    const QKeySequence much_earlier(Qt::ALT | Qt::SHIFT | Qt::Key_Left);
    const QKeySequence much_later(Qt::ALT | Qt::SHIFT | Qt::Key_Right);

    // The seek is one second before the new time: 01:23.46 is 83460 ms, so playback is heard from
    // 82460.
    QTest::newRow("10 ms later, heard from a second before")
        << later << "[01:23.45]歌詞"
        << "[01:23.46]歌詞" << QStringList{"set_time:82460"}
        << "タイムを 01:23.46 にしました (+10 ms)";
    QTest::newRow("10 ms earlier") << earlier << "[01:23.45]歌詞"
                                   << "[01:23.44]歌詞" << QStringList{"set_time:82440"}
                                   << "タイムを 01:23.44 にしました (-10 ms)";
    // A tag written in tenths keeps that form: 5.5 s plus 100 ms is written "05.6" and heard from
    // 5600 - 1000 = 4600.
    QTest::newRow("100 ms later keeps tenths")
        << much_later << "[00:05.5]x"
        << "[00:05.6]x" << QStringList{"set_time:4600"} << "タイムを 00:05.60 にしました (+100 ms)";
    // 50 ms minus 100 ms is clamped to 0, and the seek one second before 0 is clamped to 0 as
    // well.
    QTest::newRow("100 ms earlier stops at 0, heard from 0")
        << much_earlier << "[00:00.05]x"
        << "[00:00.00]x" << QStringList{"set_time:0"}
        << "タイムを 00:00.00 にしました (-100 ms) (これ以上は動かせません)";
    QTest::newRow("no tag: left alone")
        << later << "歌詞だけ"
        << "歌詞だけ" << QStringList{} << "タイムタグのない行は調整できません";
}

void TestCorrections::nudge() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, line);
    QFETCH(QString, nudged);
    QFETCH(QStringList, seeks);
    QFETCH(QString, status);
    {
        // This window lives in its own scope so that it is destroyed before the second one is
        // made, because only one Editing may exist at a time.
        Editing e({"first", line}, 1);
        e.press(keys);
        QCOMPARE(e.shown_lines(), (QStringList{"first", nudged}));
        QCOMPARE(e.status(), status);
        QCOMPARE(set_time_calls(*e.engine), seeks);
        // Playback starts only when a seek is expected, that is, when a tag moved with a track
        // open.
        QCOMPARE(e.engine->playing, !seeks.isEmpty());
        QCOMPARE(current_row(*e.list()), 1);
        QCOMPARE(e.edit_field()->text(), nudged);
        // An untagged line makes no edit, so there is nothing to undo.
        if (line != nudged) {
            e.press(QKeySequence(Qt::CTRL | Qt::Key_Z));
            QCOMPARE(e.shown_lines(), (QStringList{"first", line}));
            QCOMPARE(e.status(), "時間の微調整を元に戻しました");
        }
    }

    // Without a track the tag moves all the same, and nothing plays.
    Editing silent({"first", line}, 1, false);
    silent.press(keys);
    QCOMPARE(silent.shown_lines(), (QStringList{"first", nudged}));
    QCOMPARE(set_time_calls(*silent.engine), QStringList());
}

void TestCorrections::replay_stops_at_the_next_line() {
    // The tag is at 10.00 s. The untagged line in between is passed over, so the replay ends at
    // the next tag, 14.50.
    Editing e({"[00:10.00]a", "untagged", "[00:14.50]b", "[00:20.00]c"}, 0);
    e.press(QKeySequence(Qt::Key_P));
    // The replay starts 500 ms before the tag: 10000 - 500 = 9500.
    QCOMPARE(set_time_calls(*e.engine), QStringList{"set_time:9500"});
    QVERIFY(e.engine->playing);
    QCOMPARE(e.status(), "1 行目を再生します");
    // 14490 is still before the stop point. At 14500 playback is paused.
    e.play_at(14490);
    QVERIFY(e.engine->playing);
    e.play_at(14500);
    QVERIFY(!e.engine->playing);

    // Playing on by hand is not cut short at the same place again.
    e.trigger("play_pause");
    e.play_at(14600);
    QVERIFY(e.engine->playing);

    // Nor is a replay the user skipped away from.
    e.trigger("replay_line");
    e.trigger("skip_forward");
    e.play_at(16000);
    QVERIFY(e.engine->playing);
}

void TestCorrections::replay_of_the_last_line_plays_on() {
    // The last line has no next tag, so its replay never stops, even at 299000 just before the
    // track's 300000 ms end.
    Editing e({"[00:00.20]a", "[00:04.00]b"}, 1);
    e.trigger("replay_line");
    QCOMPARE(set_time_calls(*e.engine), QStringList{"set_time:3500"});
    for (qint64 ms : {5000, 60000, 299000})
        e.play_at(ms);
    QVERIFY(e.engine->playing);

    // The lead-in never starts before the track.
    e.engine->calls.clear();
    set_current_row(*e.list(), 0);
    e.trigger("replay_line");
    // Row 0's tag is 200 ms, so 200 - 500 = -300, which is clamped to 0.
    QCOMPARE(set_time_calls(*e.engine), QStringList{"set_time:0"});
}

// Neither an untagged line nor a missing track leads to any engine call: the calls list stays
// empty in both cases.
void TestCorrections::replay_needs_a_tag_and_a_track() {
    {
        Editing e({"no tag here", "[00:01.00]x"}, 0);
        e.press(QKeySequence(Qt::Key_P));
        QCOMPARE(e.status(), "タイムタグのない行は再生できません");
        QVERIFY(e.engine->calls.isEmpty());
    }

    Editing silent({"[00:01.00]x"}, 0, false);
    silent.press(QKeySequence(Qt::Key_P));
    QCOMPARE(silent.status(), "先に音声ファイルを開いてください");
    QVERIFY(silent.engine->calls.isEmpty());
}

void TestCorrections::line_menu_shifts_the_rest_in_one_step() {
    const QStringList song{"[00:01.00]a", "[00:02.00]b", "c", "[00:03.5]d"};
    Editing e(song, 0);
    // This first menu is only opened and closed, to read its entries and to check that the
    // right-clicked row becomes the current one.
    const QStringList entries = use_line_menu(e, 2, QString());
    QCOMPARE(entries,
             (QStringList{"replay_line", "nudge_earlier", "nudge_later", "nudge_earlier_more",
                          "nudge_later_more", "-", "shift_from_here", "-", "export_as"}));
    QCOMPARE(current_row(*e.list()), 2); // the row clicked is the one acted on

    // Answers the shift dialog with -2500. Any other modal that appears is closed instead.
    answer_next_modal([](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->setIntValue(-2500);
        dialog->accept();
    });
    use_line_menu(e, 1, "shift_from_here");
    // The shift runs from row 1 onwards. b goes from 2.00 to -0.5 and is clamped to 0.00. The
    // untagged c is left alone. d goes from 3.5 to 1.0 and keeps its tenths. Row 0 is untouched.
    QCOMPARE(e.shown_lines(), (QStringList{"[00:01.00]a", "[00:00.00]b", "c", "[00:01.0]d"}));
    QCOMPARE(e.status(), "2 行目から後ろのタイムを -2500 ms ずらしました");
    // A single undo restores every row, so the whole shift is one step.
    e.trigger("undo");
    QCOMPARE(e.shown_lines(), song);
    QCOMPARE(e.status(), "以降の時間シフトを元に戻しました");
}

void TestCorrections::menu_key_acts_on_the_current_row() {
    QStringList many;
    // With 100 lines, the centre of the list stands on a row past row 3. The keyboard menu still
    // has to act on row 3 and show the same 9 entries as the right-click menu.
    for (int i = 0; i < 100; ++i)
        many << QString("line %1").arg(i);
    Editing e(many, 3);
    const QPoint middle = e.list()->viewport()->rect().center();
    QVERIFY(e.list()->indexAt(middle).row() > 3); // a row other than the current one
    QCOMPARE(use_line_menu(e, -1, QString()).size(), 9);
    QCOMPARE(current_row(*e.list()), 3);
}

void TestCorrections::undo_of_an_opened_file_brings_the_header_back() {
    QTemporaryDir dir;
    const QString path = dir.filePath("song.lrc");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[ti:曲名]\n[ar:歌手]\n[00:01.00]from the file\n");
    file.close();

    // The file's ti and ar headers and its line replace the typed ones. choose_next gets the path
    // before open_lyrics is triggered.
    Editing e({"typed line"}, 0);
    auto* title = e.find<QLineEdit>("header_ti");
    title->setText("typed title");
    e.choose_next(path);
    e.trigger("open_lyrics");
    QCOMPARE(e.shown_lines(), QStringList{"[00:01.00]from the file"});
    QCOMPARE(title->text(), "曲名");

    // Undo restores both the lines and the header fields, so ar is empty again. Redo brings back
    // the file's values.
    e.trigger("undo");
    QCOMPARE(e.shown_lines(), QStringList{"typed line"});
    QCOMPARE(title->text(), "typed title");
    QCOMPARE(e.find<QLineEdit>("header_ar")->text(), QString());
    e.trigger("redo");
    QCOMPARE(title->text(), "曲名");
    QCOMPARE(e.find<QLineEdit>("header_ar")->text(), "歌手");
}

void TestCorrections::long_line_survives_the_edit_field() {
    // A 40000-character line has to pass through the edit field unchanged. apply_edit writes it
    // back as it is, and nudge_later changes only the tag, by 10 ms.
    const QString long_line = "[00:01.00]" + QString(40000, u'長');
    Editing e({"a", long_line}, 1);
    QCOMPARE(e.edit_field()->text(), long_line);
    e.trigger("apply_edit");
    QCOMPARE(e.shown_lines(), (QStringList{"a", long_line}));
    e.trigger("nudge_later");
    QCOMPARE(e.shown_lines()[1], "[00:01.01]" + QString(40000, u'長'));
}

QTEST_MAIN(TestCorrections)
#include "test_corrections.moc"
