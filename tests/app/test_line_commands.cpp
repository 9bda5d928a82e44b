// The harness clicks box buttons; it needs QPushButton complete.
#include <QPushButton>

#include "tests/support/window_harness.h"

#include "app/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QStringList shown_texts(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

// Puts lines into the window the way opening a file leaves them: both
// sequences filled, no row current.
void fill(MainWindow& w, const QStringList& lines) {
    w.lines = lines;
    w.list_widget->clear();
    w.list_widget->addItems(lines);
}

// current < 0: no current row. selected false: the current row is kept but
// its item deselected, as a Ctrl+click leaves it.
void place_cursor(MainWindow& w, int current, bool selected) {
    if (current < 0) {
        w.list_widget->setCurrentRow(-1);
        return;
    }
    w.list_widget->setCurrentRow(current);
    if (!selected)
        w.list_widget->setCurrentRow(current, QItemSelectionModel::Deselect);
}

QStringList set_time_calls(const FakeEngine& engine) {
    return engine.calls.filter(QRegularExpression("^set_time:"));
}

// What a question box looked like when it came up, and the answer given.
struct SeenBox {
    bool shown = false;
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

std::shared_ptr<SeenBox> answer_question(QMessageBox::StandardButton answer) {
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
        QObject::connect(&poll, &QTimer::timeout, [this] {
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
    void initTestCase() { isolated = std::make_unique<IsolatedSettings>(); }
    void init();
    void cleanup();

    void stamp_time_data();
    void stamp_time();
    void stamp_time_centres_next_line();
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
    void check_in_step() const {
        QCOMPARE(shown_texts(*win->window->list_widget), win->window->lines);
    }
    QString status() const { return win->window->status->currentMessage(); }

    std::unique_ptr<IsolatedSettings> isolated;
    std::unique_ptr<WindowUnderTest> win;
};

void TestLineCommands::init() {
    win = std::make_unique<WindowUnderTest>();
    win->engine->time = 83450;
    QGuiApplication::clipboard()->clear();
}

void TestLineCommands::cleanup() {
    win.reset();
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

    MainWindow& w = *win->window;
    fill(w, before);
    place_cursor(w, current, selected);
    w.stamp_time();

    QCOMPARE(w.lines, after);
    check_in_step();
    QCOMPARE(w.list_widget->currentRow(), current_after);
    QCOMPARE(w.edit_line->text(), edit_after);
    QCOMPARE(status(), QString());
    const bool stamped = before != after;
    QCOMPARE(w.manual_select, stamped);
    QCOMPARE(w.manual_index, stamped ? std::optional<int>(current_after) : std::nullopt);
    QVERIFY(!w.manual_timer->isActive());
}

void TestLineCommands::stamp_time_centres_next_line() {
    MainWindow& w = *win->window;
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QString("line %1").arg(i);
    fill(w, many);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.list_widget->setCurrentRow(99);
    w.list_widget->scrollToTop();

    w.stamp_time();
    const QRect next = w.list_widget->visualItemRect(w.list_widget->item(100));
    const int middle = w.list_widget->viewport()->height() / 2;
    QVERIFY2(qAbs(next.center().y() - middle) <= next.height(),
             qPrintable(QString("row 100 at y %1, middle %2").arg(next.center().y()).arg(middle)));

    // Moving down past the bottom edge scrolls only as far as needed: the new
    // row ends up at the bottom, not in the middle.
    w.list_widget->scrollToTop();
    const int height = w.list_widget->viewport()->height();
    const int last_seen = w.list_widget->row(w.list_widget->itemAt(5, height - 5));
    QVERIFY(last_seen > 0);
    w.list_widget->setCurrentRow(last_seen);
    w.move_line(+1);
    const QRect moved = w.list_widget->visualItemRect(w.list_widget->item(last_seen + 1));
    QVERIFY2(moved.bottom() <= height && moved.bottom() > height - 2 * moved.height(),
             qPrintable(QString("row at %1..%2, view height %3")
                            .arg(moved.top())
                            .arg(moved.bottom())
                            .arg(height)));
}

void TestLineCommands::keys_from_the_focused_edit_field() {
    MainWindow& w = *win->window;
    fill(w, {"a", "b", "c"});
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.list_widget->setCurrentRow(0);
    w.edit_line->setFocus();
    QTRY_VERIFY(w.edit_line->hasFocus());

    // Typed but not applied: Enter stamps the stored text and the field moves
    // on to the next line.
    QTest::keyClicks(w.edit_line, "typed");
    QTest::keyClick(w.edit_line, Qt::Key_Return);
    QCOMPARE(w.lines, (QStringList{"[01:23.45]a", "b", "c"}));
    QCOMPARE(w.edit_line->text(), QString("b"));

    QTest::keyClick(w.edit_line, Qt::Key_Down);
    QCOMPARE(w.list_widget->currentRow(), 2);
    QTest::keyClick(w.edit_line, Qt::Key_Up);
    QCOMPARE(w.list_widget->currentRow(), 1);

    QTest::keyClick(w.edit_line, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(w.lines, (QStringList{"[01:23.45]a", "[01:23.45]", "b", "c"}));
    QCOMPARE(w.list_widget->currentRow(), 1);

    // Backspace belongs to the field: it edits the text, no line is deleted.
    QTest::keyClick(w.edit_line, Qt::Key_Backspace);
    QCOMPARE(w.lines.size(), 4);
    QVERIFY(w.undo_stack.isEmpty());
    QCOMPARE(w.edit_line->text(), QString("[01:23.45"));
    check_in_step();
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

    MainWindow& w = *win->window;
    fill(w, before);
    place_cursor(w, current, selected);
    w.edit_line->setText("stale");
    QVERIFY(QMetaObject::invokeMethod(&w, command.toLatin1().constData()));

    QCOMPARE(w.lines, after);
    check_in_step();
    const int row = std::max(current, 0);
    QCOMPARE(w.list_widget->currentRow(), row);
    QCOMPARE(w.list_widget->selectedItems().size(), 1);
    QCOMPARE(w.list_widget->row(w.list_widget->selectedItems().first()), row);
    QCOMPARE(w.edit_line->text(), after[row]);
    QCOMPARE(status(), message);
    QVERIFY(w.undo_stack.isEmpty());
}

void TestLineCommands::move_line_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");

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

    MainWindow& w = *win->window;
    QStringList before;
    for (int i = 0; i < count; ++i)
        before << QString("line %1").arg(i);
    fill(w, before);
    place_cursor(w, current, selected);
    w.move_line(step);

    QCOMPARE(w.lines, before);
    check_in_step();
    QCOMPARE(w.list_widget->currentRow(), expected);
    if (expected < 0) {
        QVERIFY(!w.manual_select);
        QVERIFY(!w.manual_timer->isActive());
        return;
    }
    QCOMPARE(w.list_widget->selectedItems().size(), 1);
    QCOMPARE(w.edit_line->text(), before[expected]);
    QVERIFY(w.manual_select);
    QCOMPARE(w.manual_index, std::optional<int>(expected));
}

void TestLineCommands::hold_after_each_command() {
    MainWindow& w = *win->window;
    fill(w, {"a", "b", "c"});

    // Stamping holds the next row but leaves the timer alone...
    w.list_widget->setCurrentRow(0);
    w.stamp_time();
    QVERIFY(w.manual_select);
    QCOMPARE(w.manual_index, std::optional<int>(1));
    QVERIFY(!w.manual_timer->isActive());

    // ...while moving and gap stamping hold for two seconds each.
    w.move_line(+1);
    QCOMPARE(w.manual_index, std::optional<int>(2));
    QVERIFY(w.manual_timer->isActive());
    QCOMPARE(w.manual_timer->interval(), 2000);
    QVERIFY(w.manual_timer->isSingleShot());

    w.stamp_blank();
    QCOMPARE(w.manual_index, std::optional<int>(2));
    QVERIFY(w.manual_timer->isActive());

    // A stamp while that timer runs moves the held row; the timer's expiry
    // then ends the hold.
    w.stamp_time();
    QCOMPARE(w.manual_index, std::optional<int>(3));
    QVERIFY(w.manual_timer->isActive());
    w.manual_timer->start(1);
    QTRY_VERIFY(!w.manual_select);
    QCOMPARE(w.manual_index, std::optional<int>());
}

// ------------------------------------------------------- deleting, undoing

// Each step: "row N" makes row N current, "deselect" keeps the current row
// but unselects it, "none" leaves no current row, "delete", "undo",
// "clear" (answered Yes), "replace x y" puts other lines in as opening a file
// does.
void TestLineCommands::delete_and_undo_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("current_after");
    QTest::addColumn<int>("stack_after");
    QTest::addColumn<QString>("message");

    const QString deleted = "行を削除しました (command+Zで戻せます)";
    const QString restored = "削除を元に戻しました";
    const QStringList abcd{"a", "b", "c", "d"};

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
    QTest::newRow("two deletions, one undo restores the later one")
        << abcd << QStringList{"row 0", "delete", "row 2", "delete", "undo"}
        << QStringList{"b", "c", "d"} << 2 << 1 << restored;
    QTest::newRow("delete near the end, clear, undo into the empty list")
        << QStringList{"a", "b", "c", "d", "e", "f"}
        << QStringList{"row 4", "delete", "clear", "undo"} << QStringList{"e"} << 0 << 0
        << restored;
    QTest::newRow("undo into a replaced, shorter list goes to its end")
        << abcd << QStringList{"row 3", "delete", "replace x y", "undo"}
        << QStringList{"x", "y", "d"} << 2 << 0 << restored;
    QTest::newRow("undo with an empty stack")
        << abcd << QStringList{"row 1", "undo"} << abcd << 1 << 0 << "元に戻す操作はありません";
}

void TestLineCommands::delete_and_undo() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, after);
    QFETCH(int, current_after);
    QFETCH(int, stack_after);
    QFETCH(QString, message);

    MainWindow& w = *win->window;
    fill(w, before);
    for (const QString& step : steps) {
        if (step.startsWith("row "))
            w.list_widget->setCurrentRow(step.mid(4).toInt());
        else if (step == "deselect")
            place_cursor(w, w.list_widget->currentRow(), false);
        else if (step.startsWith("replace "))
            fill(w, step.mid(8).split(' '));
        else if (step == "none")
            place_cursor(w, -1, false);
        else if (step == "delete")
            w.delete_line();
        else if (step == "undo")
            w.undo_delete();
        else if (step == "clear") {
            press_next_box_button(QMessageBox::Yes);
            w.clear_all_lines();
        } else
            QFAIL(qPrintable("unknown step " + step));
        check_in_step();
    }
    QCOMPARE(w.lines, after);
    QCOMPARE(w.list_widget->currentRow(), current_after);
    QCOMPARE(w.undo_stack.size(), stack_after);
    QCOMPARE(status(), message);
    if (current_after >= 0) {
        QCOMPARE(w.list_widget->selectedItems().size(), 1);
        QCOMPARE(w.edit_line->text(), after[current_after]);
    }
}

void TestLineCommands::clear_all_lines() {
    MainWindow& w = *win->window;

    // Nothing to clear: a message and no question.
    {
        NoQuestion no_question;
        w.clear_all_lines();
        QVERIFY(!no_question.asked);
    }
    QCOMPARE(status(), QString("削除する行がありません"));

    fill(w, {"a", "b"});
    w.list_widget->setCurrentRow(1);
    w.delete_line();
    w.status->clearMessage();
    w.ti->setText("title");

    auto seen = answer_question(QMessageBox::No);
    w.clear_all_lines();
    QVERIFY(seen->shown);
    QCOMPARE(seen->parent, &w);
    QCOMPARE(seen->title, QString("確認"));
    QCOMPARE(seen->text, QString("歌詞行をすべて削除してよろしいですか？"));
    QCOMPARE(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen->default_button, QMessageBox::No);
    QCOMPARE(w.lines, QStringList{"a"});
    QCOMPARE(status(), QString());

    seen = answer_question(QMessageBox::Yes);
    w.clear_all_lines();
    QVERIFY(seen->shown);
    QVERIFY(w.lines.isEmpty());
    check_in_step();
    QCOMPARE(w.list_widget->currentRow(), -1);
    QCOMPARE(w.edit_line->text(), QString());
    QCOMPARE(status(), QString("すべての歌詞行を削除しました"));
    QCOMPARE(w.undo_stack.size(), 1);
    QCOMPARE(w.ti->text(), QString("title"));
}

// ---------------------------------------------------------------- clipboard

void TestLineCommands::import_clipboard_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("CR LF twice keeps one empty line") << "a\r\n\r\nb\n"
                                                      << QStringList{"a", "", "b"};
    QTest::newRow("leading and trailing spaces stay")
        << "  a \n\u3000b" << QStringList{"  a ", "\u3000b"};
    QTest::newRow("tags and header lines are ordinary lines")
        << "[ti:x]\n[00:01.00]a" << QStringList{"[ti:x]", "[00:01.00]a"};
    QTest::newRow("every other break") << "a\rb\vc\fd\x1c"
                                          "e\u0085f\u2028g\u2029h"
                                       << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
    QTest::newRow("zero-width space is text") << "\u200B" << QStringList{"\u200B"};
    // Built from a code unit: a UTF-8 literal would lose a leading mark.
    const QString bom(QChar(0xFEFF));
    QTest::newRow("byte-order mark is text") << bom << QStringList{bom};
    QTest::newRow("empty clipboard") << "" << QStringList{};
    QTest::newRow("only whitespace and breaks") << " \u3000\t\r\n\u00A0\u2028\u3000 \n"
                                                << QStringList{};
}

void TestLineCommands::import_clipboard() {
    QFETCH(QString, clipboard);
    QFETCH(QStringList, expected);

    MainWindow& w = *win->window;
    QGuiApplication::clipboard()->setText(clipboard);
    NoQuestion no_question;
    w.import_clipboard();
    QVERIFY(!no_question.asked);

    QCOMPARE(w.lines, expected);
    check_in_step();
    if (expected.isEmpty()) {
        QCOMPARE(status(), QString("クリップボードにテキストがありません"));
        QCOMPARE(w.list_widget->currentRow(), -1);
    } else {
        QCOMPARE(status(), QString("クリップボードから歌詞を取り込みました"));
        QCOMPARE(w.list_widget->currentRow(), 0);
        QCOMPARE(w.edit_line->text(), expected.first());
    }
}

void TestLineCommands::import_over_existing_lines() {
    MainWindow& w = *win->window;
    fill(w, {"old 1", "old 2"});
    w.list_widget->setCurrentRow(1);
    w.delete_line();
    QGuiApplication::clipboard()->setText("new 1\nnew 2\n");

    auto seen = answer_question(QMessageBox::No);
    w.import_clipboard();
    QVERIFY(seen->shown);
    QCOMPARE(seen->parent, &w);
    QCOMPARE(seen->title, QString("上書き確認"));
    QCOMPARE(seen->text,
             QString("既に歌詞データがあります。クリップボードの内容で上書きしますか？"));
    QCOMPARE(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen->default_button, QMessageBox::No);
    QCOMPARE(w.lines, QStringList{"old 1"});
    QCOMPARE(status(), QString("取り込みをキャンセルしました"));

    seen = answer_question(QMessageBox::Yes);
    w.import_clipboard();
    QVERIFY(seen->shown);
    QCOMPARE(w.lines, (QStringList{"new 1", "new 2"}));
    check_in_step();
    QCOMPARE(w.list_widget->currentRow(), 0);
    QCOMPARE(w.edit_line->text(), QString("new 1"));
    QCOMPARE(status(), QString("クリップボードから歌詞を取り込みました"));
    QCOMPARE(w.undo_stack.size(), 1);
}

// ------------------------------------------------------ edit field, seeking

void TestLineCommands::apply_edit_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("text goes in unchanged")
        << true << "  new [00:01.00] " << QStringList{"a", "  new [00:01.00] ", "c"};
    QTest::newRow("empty field empties the line") << true << "" << QStringList{"a", "", "c"};
    QTest::newRow("nothing selected") << false << "new" << QStringList{"a", "b", "c"};
}

void TestLineCommands::apply_edit() {
    QFETCH(bool, selected);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);

    MainWindow& w = *win->window;
    fill(w, {"a", "b", "c"});
    place_cursor(w, 1, selected);
    w.edit_line->setText(typed);
    w.btn_apply->click();

    QCOMPARE(w.lines, after);
    check_in_step();
    QCOMPARE(w.list_widget->currentRow(), 1);
    QCOMPARE(w.list_widget->selectedItems().size(), selected ? 1 : 0);
    QCOMPARE(status(), QString());
}

void TestLineCommands::double_click_seek_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("seeks");

    QTest::newRow("tag") << "[01:02.34]a" << QStringList{"set_time:62340"};
    QTest::newRow("tag at zero seeks to zero") << "[00:00.00]a" << QStringList{"set_time:0"};
    QTest::newRow("first of two tags") << "x [00:05.00][00:09.00]" << QStringList{"set_time:5000"};
    QTest::newRow("no tag") << "words only" << QStringList{};
}

void TestLineCommands::double_click_seek() {
    QFETCH(QString, line);
    QFETCH(QStringList, seeks);

    MainWindow& w = *win->window;
    fill(w, {"other", line});
    w.list_widget->setCurrentRow(0);
    emit w.list_widget->itemDoubleClicked(w.list_widget->item(1));

    QCOMPARE(set_time_calls(*win->engine), seeks);
    QCOMPARE(w.lines, (QStringList{"other", line}));
    QCOMPARE(w.list_widget->currentRow(), 0);
}

QTEST_MAIN(TestLineCommands)

#include "test_line_commands.moc"
