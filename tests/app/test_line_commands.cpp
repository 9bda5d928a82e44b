/*
 * Drives the main window's line commands through WindowUnderTest with a fake engine whose time is
 * 83450 ms, so every stamp reads "[01:23.45]". Each test puts lines in and places the current row
 * and selection. It triggers a command by name, then checks the shown lines, current row,
 * selection, edit field and status message. check_in_step saves song.lrc next to the open track
 * and compares it with the list. Modal questions are answered by handlers registered before the
 * trigger, and undo_depth drains the undo stack to count pending deletions.
 */
#include "tests/support/window_harness.h"

#include "app/main_window.h"
#include "app/settings_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// current < 0: no current row. selected false: the current row is kept but
// its item deselected, as a Ctrl+click leaves it.
void place_cursor(QListView& list, int current, bool selected) {
    // Forwards the (current, selected) pair that the data tables store as two columns.
    set_current_row(list, current, selected);
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    // A missing file reads as empty, which check_in_step then sees as zero saved lines.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList set_time_calls(const FakeEngine& engine) {
    // Keeps only the engine's recorded seeks, e.g. {"set_time:62340"}, so other calls the window
    // makes do not disturb the comparison.
    return engine.calls.filter(QRegularExpression("^set_time:"));
}

// What a question box looked like when it came up, and the answer given.
struct SeenBox {
    // Stays false when no box came up, which lets a test tell "not asked" from "asked and
    // answered".
    bool shown = false;
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    // Stays NoButton when the box has no default button.
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

std::shared_ptr<SeenBox> answer_question(QMessageBox::StandardButton answer) {
    // Shared because the handler runs after this function returns and the test reads the record
    // afterwards; both hold it. Any modal that is not a QMessageBox is closed unrecorded, so
    // `shown` stays false and the test fails instead of hanging.
    auto seen = std::make_shared<SeenBox>();
    answer_next_modal([seen, answer](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        seen->shown = true;
        seen->parent = box->parentWidget();
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->buttons = box->standardButtons();
        if (auto* def = box->defaultButton())
            seen->default_button = box->standardButton(def);
        box->button(answer)->click();
    });
    return seen;
}

// Records and dismisses any modal box that comes up while it lives: a command
// that must not ask would otherwise hang on its question.
class NoQuestion {
  public:
    NoQuestion() {
        // Polls the active modal widget every 10 ms and rejects any QDialog it finds. Using `poll`
        // as the connection's context drops the connection with the timer when the object goes out
        // of scope.
        QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                dialog->reject();
            }
        });
        poll.start(10);
    }
    bool asked = false;

  private:
    QTimer poll;
};

} // namespace

class TestLineCommands : public QObject {
    Q_OBJECT

  private slots:
    // One settings sandbox for the whole class, while the window and the folder are rebuilt for
    // every test.
    void initTestCase() { isolated = std::make_unique<IsolatedSettings>(); }
    void init();
    void cleanup();

    void stamp_time_data();
    void stamp_time();
    void stamp_time_centres_next_line();
    void stamps_take_off_the_reaction_time_data();
    void stamps_take_off_the_reaction_time();
    void rows_hold_japanese_text();
    void keys_from_the_focused_edit_field();

    void inserting_commands_data();
    void inserting_commands();

    void move_line_data();
    void move_line();

    void hold_after_each_command();

    void delete_and_undo_data();
    void delete_and_undo();

    void clear_all_lines();

    void import_clipboard_data();
    void import_clipboard();
    void import_over_existing_lines();

    void apply_edit_data();
    void apply_edit();

    void double_click_seek_data();
    void double_click_seek();

  private:
    // The lines the list shows are the lines a save writes: saves them next
    // to the open track and compares. The status bar keeps its message.
    void check_in_step() const;
    // The row the window holds as current after a move or a stamp, as the
    // tick shows it: played from the start, where no line has begun yet.
    std::optional<int> held_row() const;
    // How many deletions Undo brings back before anything else; undoes them
    // and the first other edit.
    int undo_depth() const;
    // Looked up by object name. Tests check whether it runs, its 2000 ms interval and that it
    // fires once.
    QTimer* hold_timer() const { return win->find<QTimer>("line_hold_timer"); }
    QString status() const { return win->status(); }
    QListView& list() const { return *win->list(); }
    QString edit_text() const { return win->edit_field()->text(); }
    void set_font_size(int size) const;

    std::unique_ptr<IsolatedSettings> isolated;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<WindowUnderTest> win;
};

void TestLineCommands::check_in_step() const {
    // The save posts its own status message, so the command's message is kept here and put back
    // afterwards. Callers can then still compare status() after checking. The old file is removed
    // first so a save that writes nothing cannot pass on stale content.
    const QString message = status();
    const QString target = files->filePath("song.lrc");
    QFile::remove(target);
    win->trigger("save_lrc");
    win->window->statusBar()->showMessage(message);
    // A line may begin with U+FEFF: it is text here, not a byte-order mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QStringList saved = QString(utf8.decode(read_all(target))).split('\n');
    QCOMPARE(saved.takeLast(), QString()); // after the last line's break
    for (const char* field :
         {"header_ti", "header_ar", "header_al", "header_by", "header_offset"}) {
        // Each filled header field is taken to write one line ahead of the lyrics, so one leading
        // line is dropped per non-empty field. Which lines go is not checked.
        if (!win->find<QLineEdit>(field)->text().isEmpty())
            saved.removeFirst();
    }
    QCOMPARE(saved, win->shown_lines());
}

std::optional<int> TestLineCommands::held_row() const {
    // The engine's state is saved, then playback runs from 0 of a 600000 ms track for one tick. At
    // 0 no stamped line has begun, so the highlighted row can only come from a hold. The state is
    // restored and ticked again so the test continues from where it was.
    FakeEngine& engine = *win->engine;
    const bool playing = engine.playing;
    const EngineState state = engine.scripted_state;
    const qint64 time = engine.time;
    const qint64 length = engine.length;
    engine.playing = true;
    engine.scripted_state = EngineState::Playing;
    engine.time = 0;
    engine.length = 600000;
    win->tick();
    const std::optional<int> shown = win->playing_line();
    engine.playing = playing;
    engine.scripted_state = state;
    engine.time = time;
    engine.length = length;
    win->tick();
    return shown;
}

int TestLineCommands::undo_depth() const {
    // Each undo that reports a restored deletion counts. The first other message ends the count,
    // after that edit has also been undone. Example: one deletion and nothing else gives a
    // restoring undo, then "元に戻す操作はありません", so the result is 1. The result is -1 if 10000 undos
    // never leave the deletions.
    for (int depth = 0; depth < 10000; ++depth) {
        win->trigger("undo");
        if (status() != "削除を元に戻しました")
            return depth;
    }
    return -1;
}

void TestLineCommands::set_font_size(int size) const {
    // The handler assumes the next modal is the settings dialog. It sets the size through the spin
    // box and accepts, as a user would.
    answer_next_modal([size](QWidget* modal) {
        auto* dialog = qobject_cast<SettingsDialog*>(modal);
        dialog->font_size_spin->setValue(size);
        dialog->accept();
    });
    win->trigger("open_settings");
}

void TestLineCommands::init() {
    // The track is song.mp3 in a fresh folder, so each save writes song.lrc beside it. The time
    // 83450 ms is why every expected stamp is "[01:23.45]". The clipboard is cleared so one test's
    // text cannot reach another's import.
    files = std::make_unique<QTemporaryDir>();
    win = std::make_unique<WindowUnderTest>();
    win->open_track(files->filePath("song.mp3"));
    win->engine->time = 83450;
    QGuiApplication::clipboard()->clear();
}

void TestLineCommands::cleanup() {
    // The window goes before the folder it saves into.
    win.reset();
    files.reset();
}

// ---------------------------------------------------------------- stamping

void TestLineCommands::stamp_time_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("current_after");
    QTest::addColumn<QString>("edit_after");

    const QString tag = "[01:23.45]";
    // After a stamp the next row becomes current and the field shows its text. On the last row the
    // row stays and the field shows the stamped line. Leading tags and spaces collapse into one
    // new tag. "[00:01.123]" has three fraction digits, is not recognised, and stays behind the
    // new tag.
    QTest::newRow("plain line, selection moves on")
        << QStringList{"a", "b", "c"} << 0 << true << QStringList{tag + "a", "b", "c"} << 1 << "b";
    QTest::newRow("last line stays selected and shows the stamp")
        << QStringList{"a", "b"} << 1 << true << QStringList{"a", tag + "b"} << 1 << tag + "b";
    QTest::newRow("two tags and spaces become one tag")
        << QStringList{"[00:01.00][00:02.00]  words", "x"} << 0 << true
        << QStringList{tag + "words", "x"} << 1 << "x";
    QTest::newRow("leading spaces are dropped")
        << QStringList{"   words", "x"} << 0 << true << QStringList{tag + "words", "x"} << 1 << "x";
    QTest::newRow("unrecognised leading tag stays behind the new one")
        << QStringList{"[00:01.123]words", "x"} << 0 << true
        << QStringList{tag + "[00:01.123]words", "x"} << 1 << "x";
    // Without a selected current row nothing is stamped, and the field stays empty because nothing
    // was loaded into it.
    QTest::newRow("current row without selection changes nothing")
        << QStringList{"a", "b"} << 0 << false << QStringList{"a", "b"} << 0 << "";
    QTest::newRow("no current row changes nothing")
        << QStringList{"a", "b"} << -1 << false << QStringList{"a", "b"} << -1 << "";
    QTest::newRow("empty list") << QStringList{} << -1 << false << QStringList{} << -1 << "";
}

void TestLineCommands::stamp_time() {
    QFETCH(QStringList, before);
    QFETCH(int, current);
    QFETCH(bool, selected);
    QFETCH(QStringList, after);
    QFETCH(int, current_after);
    QFETCH(QString, edit_after);

    win->put_lines(before);
    place_cursor(list(), current, selected);
    win->trigger("stamp_time");

    QCOMPARE(win->shown_lines(), after);
    check_in_step();
    QCOMPARE(current_row(list()), current_after);
    QCOMPARE(edit_text(), edit_after);
    QCOMPARE(status(), QString());
    // A stamp holds the new current row without starting the hold timer. When nothing changed
    // there is no hold at all.
    const bool stamped = before != after;
    QVERIFY(!hold_timer()->isActive());
    QCOMPARE(held_row(), stamped ? std::optional<int>(current_after) : std::nullopt);
}

void TestLineCommands::stamps_take_off_the_reaction_time_data() {
    QTest::addColumn<int>("reaction");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("tag");
    // The tag is the engine time minus the reaction times the rate. 150 ms at rate 1 gives 83300,
    // [01:23.30]. At rate 2 it is 300 ms, 83150. At 0.5 it is 75 ms, 83375, shown as [01:23.38].
    // -50 at rate 1 gives 83500.
    QTest::newRow("none stored") << 0 << "1"
                                 << "[01:23.45]";
    QTest::newRow("at normal speed") << 150 << "1"
                                     << "[01:23.30]";
    QTest::newRow("at double speed twice the track") << 150 << "2"
                                                     << "[01:23.15]";
    QTest::newRow("at half speed") << 150 << "0.5"
                                   << "[01:23.38]";
    QTest::newRow("an early presser") << -50 << "1"
                                      << "[01:23.50]";
}

void TestLineCommands::stamps_take_off_the_reaction_time() {
    QFETCH(int, reaction);
    QFETCH(QString, rate);
    QFETCH(QString, tag);
    // Written before the stamps and removed at the end so later tests stamp without a reaction
    // time.
    QSettings("Velmorin", "Kantrel").setValue("tap_compensation_ms", reaction);
    auto* field = win->find<QLineEdit>("rate_field");
    field->setText(rate);
    // setText does not emit editingFinished, so the signal is sent by hand for the window to take
    // up the new rate.
    emit field->editingFinished();
    win->put_lines({"a", "b"});
    place_cursor(list(), 0, true);
    win->trigger("stamp_time");
    QCOMPARE(win->shown_lines().first(), tag + "a");
    set_current_row(list(), 1);
    // The gap stamp takes off the same reaction time. It goes in front of row 1, so row 1 becomes
    // the bare tag.
    win->trigger("stamp_blank");
    QCOMPARE(win->shown_lines().at(1), tag);
    QSettings("Velmorin", "Kantrel").remove("tap_compensation_ms");
}

void TestLineCommands::stamp_time_centres_next_line() {
    QStringList many;
    // 200 lines are enough to make the list scroll. The window is shown so row geometry is real.
    for (int i = 0; i < 200; ++i)
        many << QString("line %1").arg(i);
    win->put_lines(many);
    win->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(win->window.get()));
    set_current_row(list(), 99);
    // Row 99 is current but the view is at the top, so row 100 starts well out of sight. After the
    // stamp its centre must be within one row height of the viewport's middle.
    list().scrollToTop();

    win->trigger("stamp_time");
    const QRect next = row_rect(list(), 100);
    const int middle = list().viewport()->height() / 2;
    QVERIFY2(qAbs(next.center().y() - middle) <= next.height(),
             qPrintable(QString("row 100 at y %1, middle %2").arg(next.center().y()).arg(middle)));

    // Moving down past the bottom edge scrolls only as far as needed: the new
    // row ends up at the bottom, not in the middle.
    list().scrollToTop();
    const int height = list().viewport()->height();
    // The row under a point 5 px above the bottom edge is the last one visible.
    const int last_seen = list().indexAt(QPoint(5, height - 5)).row();
    QVERIFY(last_seen > 0);
    set_current_row(list(), last_seen);
    win->trigger("move_down");
    const QRect moved = row_rect(list(), last_seen + 1);
    // The moved-to row must be fully inside the view and within two row heights of its bottom.
    // Centring it would fail the second bound.
    QVERIFY2(moved.bottom() <= height && moved.bottom() > height - 2 * moved.height(),
             qPrintable(QString("row at %1..%2, view height %3")
                            .arg(moved.top())
                            .arg(moved.bottom())
                            .arg(height)));
}

// All rows share one height, measured on one row; a Latin or empty line there
// must not make the Japanese rows shorter than their text, at any font size.
void TestLineCommands::rows_hold_japanese_text() {
    // The Japanese line is first, with a Latin and an empty line after it, so any single row used
    // for measuring is covered.
    const QStringList texts{"[00:01.00]歌詞の行です", "abc", ""};
    win->put_lines(texts);
    win->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(win->window.get()));
    // Each size goes through the settings dialog. A plain QListWidget in the same font gives the
    // natural height of the Japanese row. processEvents lets the list lay out again before its
    // rows are measured.
    for (const int size : {12, 9, 28}) {
        set_font_size(size);
        QListWidget natural;
        natural.setFont(list().font());
        natural.addItems(texts);
        const int needed = natural.sizeHintForIndex(natural.model()->index(0, 0)).height();
        QApplication::processEvents();
        for (int row = 0; row < texts.size(); ++row)
            QVERIFY2(row_rect(list(), row).height() >= needed,
                     qPrintable(QString("font %1, row %2: %3 < %4")
                                    .arg(size)
                                    .arg(row)
                                    .arg(row_rect(list(), row).height())
                                    .arg(needed)));
    }
}

void TestLineCommands::keys_from_the_focused_edit_field() {
    win->put_lines({"a", "b", "c"});
    win->window->show();
    win->window->activateWindow();
    // Key clicks reach the field through focus, so the window must be active before the field can
    // hold it.
    QVERIFY(QTest::qWaitForWindowActive(win->window.get()));
    set_current_row(list(), 0);
    win->edit_field()->setFocus();
    QTRY_VERIFY(win->edit_field()->hasFocus());

    // Typed but not applied: Enter stamps the stored text and the field moves
    // on to the next line.
    QTest::keyClicks(win->edit_field(), "typed");
    QTest::keyClick(win->edit_field(), Qt::Key_Return);
    QCOMPARE(win->shown_lines(), (QStringList{"[01:23.45]a", "b", "c"}));
    QCOMPARE(edit_text(), QString("b"));

    // Up and Down typed in the field move the list's current row, not the text cursor.
    QTest::keyClick(win->edit_field(), Qt::Key_Down);
    QCOMPARE(current_row(list()), 2);
    QTest::keyClick(win->edit_field(), Qt::Key_Up);
    QCOMPARE(current_row(list()), 1);

    // Shift+Enter puts a gap in front of row 1, which stays current and now holds "[01:23.45]".
    // The field shows that tag, so one Backspace leaves "[01:23.45".
    QTest::keyClick(win->edit_field(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(win->shown_lines(), (QStringList{"[01:23.45]a", "[01:23.45]", "b", "c"}));
    QCOMPARE(current_row(list()), 1);

    // Backspace belongs to the field: it edits the text, no line is deleted.
    QTest::keyClick(win->edit_field(), Qt::Key_Backspace);
    QCOMPARE(win->shown_lines().size(), 4);
    QCOMPARE(edit_text(), QString("[01:23.45"));
    check_in_step();
    // Backspace in the field deleted no line, so no deletion sits on the undo stack.
    QCOMPARE(undo_depth(), 0);
}

// Commands that put a new line in front of the current row; they differ only
// in what the line holds and what they report.
void TestLineCommands::inserting_commands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("message");

    // Both commands insert in front of the current row, or at the top when there is none. The new
    // row becomes current and selected. stamp_blank posts no message, and insert_line reports the
    // insertion.
    const QString gap = "[01:23.45]";
    const QString inserted = "新規行を挿入しました";
    QTest::newRow("gap before the current line")
        << "stamp_blank" << QStringList{"a", "b", "c"} << 1 << true
        << QStringList{"a", gap, "b", "c"} << QString();
    QTest::newRow("gap before a deselected current line")
        << "stamp_blank" << QStringList{"a", "b"} << 1 << false << QStringList{"a", gap, "b"}
        << QString();
    QTest::newRow("gap on top without a current row")
        << "stamp_blank" << QStringList{"a", "b"} << -1 << false << QStringList{gap, "a", "b"}
        << QString();
    QTest::newRow("gap into an empty list")
        << "stamp_blank" << QStringList{} << -1 << false << QStringList{gap} << QString();
    QTest::newRow("empty line before the last line")
        << "insert_line" << QStringList{"a", "b"} << 1 << true << QStringList{"a", "", "b"}
        << inserted;
    QTest::newRow("empty line before a deselected current line")
        << "insert_line" << QStringList{"a", "b"} << 0 << false << QStringList{"", "a", "b"}
        << inserted;
    QTest::newRow("empty line on top without a current row")
        << "insert_line" << QStringList{"a", "b"} << -1 << false << QStringList{"", "a", "b"}
        << inserted;
    QTest::newRow("empty line into an empty list")
        << "insert_line" << QStringList{} << -1 << false << QStringList{""} << inserted;
}

void TestLineCommands::inserting_commands() {
    QFETCH(QString, command);
    QFETCH(QStringList, before);
    QFETCH(int, current);
    QFETCH(bool, selected);
    QFETCH(QStringList, after);
    QFETCH(QString, message);

    win->put_lines(before);
    place_cursor(list(), current, selected);
    // "stale" proves the field is reloaded from the new current row rather than kept.
    win->edit_field()->setText("stale");
    win->trigger(command);

    QCOMPARE(win->shown_lines(), after);
    check_in_step();
    // With no current row (-1) the new line goes on top, so row 0 is expected.
    const int row = std::max(current, 0);
    QCOMPARE(current_row(list()), row);
    QCOMPARE(selected_rows(list()).size(), 1);
    QCOMPARE(selected_rows(list()).first(), row);
    QCOMPARE(edit_text(), after[row]);
    QCOMPARE(status(), message);
    // An insertion is not a deletion, so the count is 0. The call also undoes the insertion
    // itself.
    QCOMPARE(undo_depth(), 0);
}

void TestLineCommands::move_line_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");

    // Moves clamp at both ends. Without a current row either direction lands on row 0. A
    // deselected current row is selected again in place. An empty list stays at -1.
    QTest::newRow("down from the middle") << 4 << 1 << true << +1 << 2;
    QTest::newRow("up from the middle") << 4 << 2 << true << -1 << 1;
    QTest::newRow("up on the first row stays") << 4 << 0 << true << -1 << 0;
    QTest::newRow("down on the last row stays") << 4 << 3 << true << +1 << 3;
    QTest::newRow("up without a current row") << 4 << -1 << false << -1 << 0;
    QTest::newRow("down without a current row") << 4 << -1 << false << +1 << 0;
    QTest::newRow("deselected row is selected again") << 4 << 3 << false << +1 << 3;
    QTest::newRow("empty list") << 0 << -1 << false << +1 << -1;
}

void TestLineCommands::move_line() {
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, selected);
    QFETCH(int, step);
    QFETCH(int, expected);

    QStringList before;
    for (int i = 0; i < count; ++i)
        before << QString("line %1").arg(i);
    win->put_lines(before);
    place_cursor(list(), current, selected);
    win->trigger(step < 0 ? "move_up" : "move_down");

    // Moving changes only the cursor, never the text.
    QCOMPARE(win->shown_lines(), before);
    check_in_step();
    QCOMPARE(current_row(list()), expected);
    // Nothing to move onto: no hold and no timer.
    if (expected < 0) {
        QVERIFY(!hold_timer()->isActive());
        QCOMPARE(held_row(), std::nullopt);
        return;
    }
    QCOMPARE(selected_rows(list()).size(), 1);
    QCOMPARE(edit_text(), before[expected]);
    QCOMPARE(held_row(), std::optional<int>(expected));
}

void TestLineCommands::hold_after_each_command() {
    win->put_lines({"a", "b", "c"});

    // Stamping holds the next row but leaves the timer alone...
    set_current_row(list(), 0);
    win->trigger("stamp_time");
    QCOMPARE(held_row(), std::optional<int>(1));
    QVERIFY(!hold_timer()->isActive());

    // ...while moving and gap stamping hold for two seconds each.
    win->trigger("move_down");
    QCOMPARE(held_row(), std::optional<int>(2));
    QVERIFY(hold_timer()->isActive());
    QCOMPARE(hold_timer()->interval(), 2000);
    QVERIFY(hold_timer()->isSingleShot());

    win->trigger("stamp_blank");
    QCOMPARE(held_row(), std::optional<int>(2));
    QVERIFY(hold_timer()->isActive());

    // A stamp while that timer runs moves the held row; the timer's expiry
    // then ends the hold.
    win->trigger("stamp_time");
    QCOMPARE(held_row(), std::optional<int>(3));
    QVERIFY(hold_timer()->isActive());
    // A 1 ms restart brings the expiry without waiting the two seconds. QTRY_VERIFY spins the
    // event loop until it has fired.
    hold_timer()->start(1);
    QTRY_VERIFY(!hold_timer()->isActive());
    QCOMPARE(held_row(), std::nullopt);
}

// ------------------------------------------------------- deleting, undoing

// Each step: "row N" makes row N current, "deselect" keeps the current row
// but unselects it, "none" leaves no current row, "delete", "undo",
// "clear" (answered Yes), "replace x y" puts other lines in as opening a file
// does.
void TestLineCommands::delete_and_undo_data() {
    // stack_after is the number of deletions undo_depth finds. message is the status after the
    // last step.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("current_after");
    QTest::addColumn<int>("stack_after");
    QTest::addColumn<QString>("message");

    // The platform's name for the Undo keys: Ctrl+Z here.
    const QString deleted = "行を削除しました (" +
                            QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText) +
                            "で戻せます)";
    const QString restored = "削除を元に戻しました";
    const QStringList abcd{"a", "b", "c", "d"};

    // Deleting row 1 of four makes the next line, "c", current at row 1. Deleting the last row
    // makes the new last one current.
    QTest::newRow("middle line: the next one becomes current")
        << abcd << QStringList{"row 1", "delete"} << QStringList{"a", "c", "d"} << 1 << 1
        << deleted;
    QTest::newRow("last line: the new last one becomes current")
        << abcd << QStringList{"row 3", "delete"} << QStringList{"a", "b", "c"} << 2 << 1
        << deleted;
    QTest::newRow("deselected current line is deleted")
        << abcd << QStringList{"row 2", "deselect", "delete"} << QStringList{"a", "b", "d"} << 2
        << 1 << deleted;
    QTest::newRow("no current row deletes nothing")
        << abcd << QStringList{"none", "delete"} << abcd << -1 << 0 << QString();
    QTest::newRow("only line, then undo")
        << QStringList{"a"} << QStringList{"row 0", "delete", "undo"} << QStringList{"a"} << 0 << 0
        << restored;
    QTest::newRow("only line leaves no current row")
        << QStringList{"a"} << QStringList{"row 0", "delete"} << QStringList{} << -1 << 1
        << deleted;
    QTest::newRow("two deletions, two undos")
        << abcd << QStringList{"row 1", "delete", "row 2", "delete", "undo", "undo"} << abcd << 1
        << 0 << restored;
    // Deleting "a", then "d" (row 2 of "b", "c", "d"). One undo brings back "d" at row 2, and the
    // first deletion stays on the stack.
    QTest::newRow("two deletions, one undo restores the later one")
        << abcd << QStringList{"row 0", "delete", "row 2", "delete", "undo"}
        << QStringList{"b", "c", "d"} << 2 << 1 << restored;
    // Undo takes back the latest edit of any kind, the deletion beneath it
    // only after that.
    QTest::newRow("undo after a clear takes back the clear")
        << QStringList{"a", "b", "c", "d", "e", "f"}
        << QStringList{"row 4", "delete", "clear", "undo"} << QStringList{"a", "b", "c", "d", "f"}
        << 4 << 1 << "全行削除を元に戻しました";
    QTest::newRow("undo after new lines came in takes them back")
        << abcd << QStringList{"row 3", "delete", "replace x y", "undo"}
        << QStringList{"a", "b", "c"} << 2 << 1 << "クリップボード取込を元に戻しました";
    QTest::newRow("undo with an empty stack")
        << QStringList{} << QStringList{"undo"} << QStringList{} << -1 << 0
        << "元に戻す操作はありません";
}

void TestLineCommands::delete_and_undo() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, after);
    QFETCH(int, current_after);
    QFETCH(int, stack_after);
    QFETCH(QString, message);

    win->put_lines(before);
    // check_in_step runs after every step, so the saved file must match the list throughout the
    // sequence, not only at the end.
    for (const QString& step : steps) {
        if (step.startsWith("row "))
            set_current_row(list(), step.mid(4).toInt());
        else if (step == "deselect")
            place_cursor(list(), current_row(list()), false);
        else if (step.startsWith("replace "))
            win->put_lines(step.mid(8).split(' '));
        else if (step == "none")
            place_cursor(list(), -1, false);
        else if (step == "delete")
            win->trigger("delete_line");
        else if (step == "undo")
            win->trigger("undo");
        else if (step == "clear") {
            // The Yes answer is queued before the trigger because the question is modal.
            press_next_box_button(QMessageBox::Yes);
            win->trigger("clear_all_lines");
        } else
            QFAIL(qPrintable("unknown step " + step));
        check_in_step();
    }
    QCOMPARE(win->shown_lines(), after);
    QCOMPARE(current_row(list()), current_after);
    QCOMPARE(status(), message);
    // With no current row there is neither selection nor field text to check.
    if (current_after >= 0) {
        QCOMPARE(selected_rows(list()).size(), 1);
        QCOMPARE(edit_text(), after[current_after]);
    }
    QCOMPARE(undo_depth(), stack_after);
}

void TestLineCommands::clear_all_lines() {

    // Nothing to clear: a message and no question.
    {
        // Scoped so the polling stops before the later questions, which it would otherwise reject
        // before answer_question saw them.
        NoQuestion no_question;
        win->trigger("clear_all_lines");
        QVERIFY(!no_question.asked);
    }
    QCOMPARE(status(), QString("削除する行がありません"));

    win->put_lines({"a", "b"});
    set_current_row(list(), 1);
    // One deletion is put beneath the clear for the final undo count. The status is cleared so the
    // No answer can be shown to leave no message. A title is set to show the clear keeps header
    // fields.
    win->trigger("delete_line");
    win->window->statusBar()->clearMessage();
    win->find<QLineEdit>("header_ti")->setText("title");

    auto seen = answer_question(QMessageBox::No);
    win->trigger("clear_all_lines");
    QVERIFY(seen->shown);
    QCOMPARE(seen->parent, win->window.get());
    QCOMPARE(seen->title, QString("確認"));
    QCOMPARE(seen->text, QString("歌詞行をすべて削除してよろしいですか？"));
    QCOMPARE(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen->default_button, QMessageBox::No);
    // Answering No keeps the line.
    QCOMPARE(win->shown_lines(), QStringList{"a"});
    QCOMPARE(status(), QString());

    seen = answer_question(QMessageBox::Yes);
    win->trigger("clear_all_lines");
    QVERIFY(seen->shown);
    QVERIFY(win->shown_lines().isEmpty());
    check_in_step();
    QCOMPARE(current_row(list()), -1);
    QCOMPARE(edit_text(), QString());
    QCOMPARE(status(), QString("すべての歌詞行を削除しました"));
    QCOMPARE(win->find<QLineEdit>("header_ti")->text(), QString("title"));
    win->trigger("undo");
    QCOMPARE(win->shown_lines(), QStringList{"a"});
    QCOMPARE(status(), QString("全行削除を元に戻しました"));
    // Undoing the clear leaves the earlier deletion on the stack.
    QCOMPARE(undo_depth(), 1);
}

// ---------------------------------------------------------------- clipboard

void TestLineCommands::import_clipboard_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("expected");

    // "\r\n\r\n" gives one empty line between a and b. The text keeps its spaces and any tag, and
    // header lines are taken as plain lines.
    QTest::newRow("CR LF twice keeps one empty line") << "a\r\n\r\nb\n"
                                                      << QStringList{"a", "", "b"};
    QTest::newRow("leading and trailing spaces stay")
        << "  a \n\u3000b" << QStringList{"  a ", "\u3000b"};
    QTest::newRow("tags and header lines are ordinary lines")
        << "[ti:x]\n[00:01.00]a" << QStringList{"[ti:x]", "[00:01.00]a"};
    // The literal is split after "\x1c" because a hex escape would otherwise swallow the following
    // "e". The breaks are CR, VT, FF, U+001C, NEL, LS and PS, and each one ends a line.
    QTest::newRow("every other break") << "a\rb\vc\fd\x1c"
                                          "e\u0085f\u2028g\u2029h"
                                       << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
    QTest::newRow("zero-width space is text") << "\u200B" << QStringList{"\u200B"};
    // Built from a code unit: a UTF-8 literal would lose a leading mark.
    const QString bom(QChar(0xFEFF));
    QTest::newRow("byte-order mark is text") << bom << QStringList{bom};
    QTest::newRow("empty clipboard") << "" << QStringList{};
    // Spaces, tabs, no-break and ideographic spaces with breaks between them import no lines, and
    // this is reported as no text.
    QTest::newRow("only whitespace and breaks") << " \u3000\t\r\n\u00A0\u2028\u3000 \n"
                                                << QStringList{};
}

void TestLineCommands::import_clipboard() {
    QFETCH(QString, clipboard);
    QFETCH(QStringList, expected);

    QGuiApplication::clipboard()->setText(clipboard);
    // With no lines in the list there is nothing to overwrite, so no question may come up.
    NoQuestion no_question;
    win->trigger("import_clipboard");
    QVERIFY(!no_question.asked);

    QCOMPARE(win->shown_lines(), expected);
    check_in_step();
    if (expected.isEmpty()) {
        QCOMPARE(status(), QString("クリップボードにテキストがありません"));
        QCOMPARE(current_row(list()), -1);
    } else {
        QCOMPARE(status(), QString("クリップボードから歌詞を取り込みました"));
        QCOMPARE(current_row(list()), 0);
        QCOMPARE(edit_text(), expected.first());
    }
}

void TestLineCommands::import_over_existing_lines() {
    win->put_lines({"old 1", "old 2"});
    set_current_row(list(), 1);
    // A deletion first, so the import sits above a deletion on the undo stack.
    win->trigger("delete_line");
    QGuiApplication::clipboard()->setText("new 1\nnew 2\n");

    auto seen = answer_question(QMessageBox::No);
    win->trigger("import_clipboard");
    QVERIFY(seen->shown);
    QCOMPARE(seen->parent, win->window.get());
    QCOMPARE(seen->title, QString("上書き確認"));
    QCOMPARE(seen->text,
             QString("既に歌詞データがあります。クリップボードの内容で上書きしますか？"));
    QCOMPARE(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen->default_button, QMessageBox::No);
    // No cancels the import, keeps the remaining line and reports the cancel.
    QCOMPARE(win->shown_lines(), QStringList{"old 1"});
    QCOMPARE(status(), QString("取り込みをキャンセルしました"));

    seen = answer_question(QMessageBox::Yes);
    win->trigger("import_clipboard");
    QVERIFY(seen->shown);
    QCOMPARE(win->shown_lines(), (QStringList{"new 1", "new 2"}));
    check_in_step();
    QCOMPARE(current_row(list()), 0);
    QCOMPARE(edit_text(), QString("new 1"));
    QCOMPARE(status(), QString("クリップボードから歌詞を取り込みました"));
    win->trigger("undo");
    QCOMPARE(win->shown_lines(), QStringList{"old 1"});
    // Undo restores the old line, and the deletion beneath the import is still there.
    QCOMPARE(undo_depth(), 1);
}

// ------------------------------------------------------ edit field, seeking

void TestLineCommands::apply_edit_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");

    // The field text goes into the line verbatim, spaces and an inner tag included. Without a
    // selection nothing is applied and the row stays current but unselected.
    QTest::newRow("text goes in unchanged")
        << true << "  new [00:01.00] " << QStringList{"a", "  new [00:01.00] ", "c"};
    QTest::newRow("empty field empties the line") << true << "" << QStringList{"a", "", "c"};
    QTest::newRow("nothing selected") << false << "new" << QStringList{"a", "b", "c"};
}

void TestLineCommands::apply_edit() {
    QFETCH(bool, selected);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);

    win->put_lines({"a", "b", "c"});
    place_cursor(list(), 1, selected);
    win->edit_field()->setText(typed);
    win->find<QPushButton>("apply_edit_button")->click();

    QCOMPARE(win->shown_lines(), after);
    check_in_step();
    QCOMPARE(current_row(list()), 1);
    QCOMPARE(selected_rows(list()).size(), selected ? 1 : 0);
    QCOMPARE(status(), QString());
}

void TestLineCommands::double_click_seek_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("seeks");

    // The first tag anywhere in the line is used: 01:02.34 is 62×1000+340 = 62340 ms. In "x
    // [00:05.00][00:09.00]" the first tag gives 5000. A line without a tag seeks nowhere.
    QTest::newRow("tag") << "[01:02.34]a" << QStringList{"set_time:62340"};
    QTest::newRow("tag at zero seeks to zero") << "[00:00.00]a" << QStringList{"set_time:0"};
    QTest::newRow("first of two tags") << "x [00:05.00][00:09.00]" << QStringList{"set_time:5000"};
    QTest::newRow("no tag") << "words only" << QStringList{};
}

void TestLineCommands::double_click_seek() {
    QFETCH(QString, line);
    QFETCH(QStringList, seeks);

    win->put_lines({"other", line});
    set_current_row(list(), 0);
    // A double click on row 1 while row 0 is current may seek but must move neither the current
    // row nor any text.
    emit list().doubleClicked(list().model()->index(1, 0));

    QCOMPARE(set_time_calls(*win->engine), seeks);
    QCOMPARE(win->shown_lines(), (QStringList{"other", line}));
    QCOMPARE(current_row(list()), 0);
}

QTEST_MAIN(TestLineCommands)

#include "test_line_commands.moc"
