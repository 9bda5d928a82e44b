// The window as built: its widgets, shortcuts, help box, focus handling and
// what start-up reads from (and never writes to) the settings store.

#include "app/main_window.h"
#include "app/footer_bar.h"
#include "app/waveform_view.h"
#include "tests/support/window_harness.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// Walks every QPushButton under root at any depth and returns the first whose text matches
// exactly, or nullptr when none does, so QVERIFY on the result is a check that the button exists.
// Mnemonic ampersands or extra spaces in the shown text would make it miss.
QPushButton* button_with_text(QWidget* root, const QString& text) {
    for (auto* button : root->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Same search as for buttons, over QLabel: the comparison is exact, so a label padded or marked up
// differently is not found.
QLabel* label_with_text(QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

// Each test builds its own WindowUnderTest, so no widget state carries over; only the settings
// store needs resetting between tests, which init and cleanup do.
class TestMainWindow : public QObject {
    Q_OBJECT

  private slots:
    // Runs before every test function. The start-up tests depend on it: one stores a volume of 35,
    // and the next would no longer see an empty store unless each test gets its own
    // IsolatedSettings.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    // Drops the per-test settings after each test, before the next init creates new ones.
    void cleanup() { settings_.reset(); }

    void window_and_left_pane() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QCOMPARE(t.shown_title(), QString("Kantrel"));
        QCOMPARE(w.size(), QSize(1200, 760));

        // The header is checked as a form, not just as a set of widgets, so the order of its five
        // rows is part of what is tested.
        auto* header = t.find<QGroupBox>("header_fields");
        QCOMPARE(header->title(), QString("メタ情報"));
        auto* form = qobject_cast<QFormLayout*>(header->layout());
        QVERIFY(form);
        const QStringList meta_texts = {"タイトル [ti]", "アーティスト [ar]", "アルバム [al]",
                                        "作成者 [by]", "オフセット [offset]"};
        const QStringList fields = {"header_ti", "header_ar", "header_al", "header_by",
                                    "header_offset"};
        QCOMPARE(form->rowCount(), 5);
        // Pairs each row's label with the named field by checking that the FieldRole widget is the
        // very same object. The fields start empty with no validator or placeholder, so any text
        // is accepted, the offset field included.
        for (int row = 0; row < 5; ++row) {
            auto* label =
                qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            QVERIFY(label);
            QCOMPARE(label->text(), meta_texts[row]);
            auto* field = t.find<QLineEdit>(fields[row]);
            QCOMPARE(form->itemAt(row, QFormLayout::FieldRole)->widget(), field);
            QVERIFY(field->text().isEmpty());
            QVERIFY(field->validator() == nullptr);
            QVERIFY(field->placeholderText().isEmpty());
        }

        auto* audio_name = t.find<QLabel>("audio_name");
        QCOMPARE(audio_name->text(), QString("音声ファイル: (未読み込み)"));
        QCOMPARE(audio_name->alignment(), Qt::AlignCenter);
        // No track is open yet, so the waveform has nothing to draw.
        auto* wave = t.find<WaveformView>("waveform_view");
        QVERIFY(!wave->has_picture());
        QCOMPARE(wave->minimumHeight(), 56);
        QCOMPARE(wave->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(wave->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QVERIFY(label_with_text(&w, "再生位置:"));
        // Before any track is opened, the slider works on a fixed range of 0 to 1000 and sits at
        // the start.
        auto* slider = t.find<QSlider>("position_slider");
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 1000);
        QCOMPARE(slider->value(), 0);
        auto* clock = t.find<QLabel>("clock");
        QCOMPARE(clock->text(), QString("00:00 / 00:00"));
        QCOMPARE(clock->alignment(), Qt::AlignCenter);
        QVERIFY(button_with_text(&w, "再生/一時停止(Space)"));
        for (const char* text : {"-0.25x", "1.0x", "+0.25x"})
            QVERIFY2(button_with_text(&w, text), text);
        QVERIFY(label_with_text(&w, "速度:"));
        // The rate field is pinned to exactly 60 pixels by equal minimum and maximum widths.
        auto* rate = t.find<QLineEdit>("rate_field");
        QCOMPARE(rate->text(), QString("1.0"));
        QCOMPARE(rate->minimumWidth(), 60);
        QCOMPARE(rate->maximumWidth(), 60);
        QCOMPARE(rate->alignment(), Qt::AlignCenter);
        // Two decimals at most, either decimal mark, no bounds.
        const QValidator* validator = rate->validator();
        QVERIFY(validator);
        // validate takes a non-const string and position, so each candidate is copied into a
        // mutable QString with a fresh cursor. "15e-1" shows that exponent form is accepted, and
        // "9" shows that there is no upper bound.
        for (QString typed : {"2.5", "2,5", "0.25", "15e-1", "9"}) {
            int at = 0;
            QVERIFY2(validator->validate(typed, at) == QValidator::Acceptable, qPrintable(typed));
        }
        // A third decimal must be Invalid, not Intermediate, so the field refuses it even while
        // the user is still typing.
        for (QString typed : {"2.555", "2,555", "abc", "2.5.1"}) {
            int at = 0;
            QVERIFY2(validator->validate(typed, at) == QValidator::Invalid, qPrintable(typed));
        }
        // The volume label is padded on both sides with ideographic spaces (U+3000), and the match
        // is exact, so the padding must stay.
        QVERIFY(label_with_text(&w, "\u3000音量\u3000:"));
        auto* volume = t.find<QSlider>("volume_slider");
        QCOMPARE(volume->orientation(), Qt::Horizontal);
        QCOMPARE(volume->maximum(), 100);
        QCOMPARE(volume->toolTip(), QString("音量"));
    }

    void right_pane_splitter_and_footer() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        // The lyric list starts empty and lets only one row be selected at a time.
        QCOMPARE(row_count(*t.list()), 0);
        QCOMPARE(t.list()->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(label_with_text(&w, "選択行編集"));
        QCOMPARE(t.find<QPushButton>("apply_edit_button")->text(), QString("反映"));
        QCOMPARE(t.find<QPushButton>("insert_line_button")->text(),
                 QString("選択行の前に新規行挿入"));
        QCOMPARE(t.find<QPushButton>("delete_line_button")->text(), QString("選択行を削除"));

        // The left pane holds the header fields and the right pane the lyric list. isAncestorOf
        // checks nesting at any depth, so the panes can wrap them in further widgets.
        auto* panes = t.find<QSplitter>("panes");
        QCOMPARE(panes->orientation(), Qt::Horizontal);
        QCOMPARE(panes->count(), 2);
        QVERIFY(panes->widget(0)->isAncestorOf(t.find<QGroupBox>("header_fields")));
        QVERIFY(panes->widget(1)->isAncestorOf(t.list()));
        QVERIFY(panes->childrenCollapsible());

        QVERIFY(w.statusBar());
        QCOMPARE(w.statusBar()->parent(), &w);
        // The playback tick runs from construction as a repeating 50 ms timer, before any track is
        // opened.
        auto* timer = t.find<QTimer>("playback_tick");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 50);
        QVERIFY(!timer->isSingleShot());

        const QStringList footer_texts = {"音楽ファイルを開く",
                                          "歌詞ファイルを開く",
                                          "クリップボード取込",
                                          "タイムスタンプ (Enter)",
                                          "間奏タイムスタンプ (Shift+Enter)",
                                          "歌詞を全て削除",
                                          "単語タイミング (Ctrl+K)",
                                          "lrc書き出し",
                                          "書き出し形式...",
                                          "設定",
                                          "ヘルプ",
                                          "lrclibで検索",
                                          "lrclibに公開"};
        // Buttons are matched to texts by index, so the test depends on findChildren returning
        // them in the footer's creation order.
        auto* footer = t.find<FooterBar>("footer");
        const auto buttons = footer->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), footer_texts.size());
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->text(), footer_texts[i]);
            // The minimum width is the larger of 120 and the text's own size hint. For example, a
            // button whose text needs 150 pixels gets a minimum of 150, while a short label still
            // gets 120. No button may grow past 300.
            QCOMPARE(buttons[i]->minimumWidth(), std::max(120, buttons[i]->sizeHint().width()));
            QCOMPARE(buttons[i]->maximumWidth(), 300);
        }
        const QMargins margins = footer->layout()->contentsMargins();
        QCOMPARE(margins, QMargins(8, 6, 8, 6));
        QCOMPARE(footer->layout()->spacing(), 4);

        // Never narrower than 120 nor than its text, nor wider than 300,
        // whatever the window's width.
        QVERIFY(show_and_activate(w));
        for (auto* button : buttons)
            QCOMPARE(button->minimumWidth(), std::max(120, button->sizeHint().width()));
        // The window is resized narrow and then very wide, and processEvents lets the layout run
        // before the button widths are read.
        for (int width : {400, 2400}) {
            w.resize(width, 760);
            QApplication::processEvents();
            for (auto* button : buttons) {
                QVERIFY(button->width() >= 120);
                QVERIFY(button->width() <= 300);
            }
        }
    }

    // Every key the window binds, and nothing else: the keypad's Enter in
    // particular is bound to nothing.
    void key_table() {
        // Collects every action that has a shortcut and compares the whole map, so an extra
        // binding fails the test as surely as a missing one.
        WindowUnderTest t;
        using Keys = QList<QKeySequence>;
        const QMap<QString, Keys> expected = {
            {"stamp_time", {QKeySequence(Qt::Key_Return)}},
            {"stamp_blank", {QKeySequence("Shift+Return")}},
            {"move_up", {QKeySequence(Qt::Key_Up)}},
            {"move_down", {QKeySequence(Qt::Key_Down)}},
            {"play_pause", {QKeySequence(Qt::Key_Space)}},
            {"skip_back", {QKeySequence(Qt::Key_Left)}},
            {"skip_forward", {QKeySequence(Qt::Key_Right)}},
            {"insert_line", {QKeySequence("Ctrl+I")}},
            {"delete_line", {QKeySequence(Qt::Key_Backspace)}},
            {"undo", {QKeySequence(QKeySequence::Undo)}},
            {"redo", {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}},
            {"nudge_earlier", {QKeySequence("Alt+Left")}},
            {"nudge_later", {QKeySequence("Alt+Right")}},
            {"nudge_earlier_more", {QKeySequence("Alt+Shift+Left"), QKeySequence("Alt+,")}},
            {"nudge_later_more", {QKeySequence("Alt+Shift+Right"), QKeySequence("Alt+.")}},
            {"replay_line", {QKeySequence(Qt::Key_P)}},
            {"word_mode", {QKeySequence("Ctrl+K")}},
            {"split_unit", {QKeySequence("Ctrl+D")}},
            {"merge_unit", {QKeySequence("Ctrl+J")}},
        };
        // Actions without a shortcut are skipped. Each bound action must use an application-wide
        // context and be added to the window itself, which is what lets it fire whichever child
        // has focus. QList comparison is ordered, so redo's two keys must come in the listed
        // order.
        QMap<QString, Keys> bound;
        for (QAction* action : t.window->findChildren<QAction*>()) {
            if (action->shortcut().isEmpty())
                continue;
            bound.insert(action->objectName(), action->shortcuts());
            QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
            QVERIFY(t.window->actions().contains(action));
        }
        QCOMPARE(bound, expected);
    }

    // Each key runs its command, seen from what the command does.
    void shortcuts_run_their_commands() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QVERIFY(show_and_activate(w));
        t.open_track("song.mp3");
        // With the engine at 12340 ms, a stamp reads [00:12.34].
        t.engine->time = 12340;
        t.engine->length = 60000;
        t.put_lines({"one", "two", "three"});
        set_current_row(*t.list(), 0);

        // Return stamps row 0 and moves the selection on to row 1.
        QTest::keyClick(&w, Qt::Key_Return);
        QCOMPARE(t.shown_lines()[0], QString("[00:12.34]one"));
        QCOMPARE(current_row(*t.list()), 1);

        QTest::keyClick(&w, Qt::Key_Down);
        QCOMPARE(current_row(*t.list()), 2);
        QTest::keyClick(&w, Qt::Key_Up);
        QCOMPARE(current_row(*t.list()), 1);

        // Shift+Return with row 1 selected puts an empty line stamped at the engine time into row
        // 1, so there are now four lines.
        QTest::keyClick(&w, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(t.shown_lines().size(), 4);
        QCOMPARE(t.shown_lines()[1], QString("[00:12.34]"));

        QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(t.shown_lines().size(), 5);
        QCOMPARE(t.shown_lines()[1], QString());

        // Backspace deletes the selected line, and Undo restores it, bringing the count back to
        // five.
        QTest::keyClick(&w, Qt::Key_Backspace);
        QCOMPARE(t.shown_lines().size(), 4);
        QTest::keySequence(&w, QKeySequence::Undo);
        QCOMPARE(t.shown_lines().size(), 5);

        t.engine->calls.clear();
        QTest::keyClick(&w, Qt::Key_Space);
        QVERIFY(t.engine->calls.contains("play"));
        t.engine->calls.clear();
        t.engine->playing = false;
        t.engine->scripted_state = EngineState::Paused;
        QTest::keyClick(&w, Qt::Key_Left);
        QCOMPARE(t.engine->calls, QStringList{"set_time:7340"});
        t.engine->calls.clear();
        QTest::keyClick(&w, Qt::Key_Right);
        QCOMPARE(t.engine->calls, QStringList{"set_time:12340"});

        // The 100 ms nudge's second keys, for desktops that take Alt+Shift+arrows.
        set_current_row(*t.list(), 0);
        // Alt+. adds 100 ms: 12.34 becomes 12.44. Two Alt+, presses take off 200 ms, giving 12.24.
        QTest::keyClick(&w, Qt::Key_Period, Qt::AltModifier);
        QCOMPARE(t.shown_lines()[0], QString("[00:12.44]one"));
        QTest::keyClick(&w, Qt::Key_Comma, Qt::AltModifier);
        QTest::keyClick(&w, Qt::Key_Comma, Qt::AltModifier);
        QCOMPARE(t.shown_lines()[0], QString("[00:12.24]one"));
    }

    // Return, Shift+Return and Up are the window's even inside a text field;
    // Backspace and Undo belong to the field being edited.
    void keys_from_a_focused_text_field() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QVERIFY(show_and_activate(w));
        t.engine->time = 1000;
        t.put_lines({"one", "two", "three"});
        set_current_row(*t.list(), 1);

        auto* ti = t.find<QLineEdit>("header_ti");
        ti->setFocus();
        ti->setText("abc");
        // Backspace in a focused field edits the field: the text loses a character and the lyric
        // list keeps its three lines; Undo likewise stays in the field.
        QTest::keyClick(ti, Qt::Key_Backspace);
        QCOMPARE(ti->text(), QString("ab"));
        QCOMPARE(t.shown_lines().size(), 3);
        QTest::keySequence(ti, QKeySequence::Undo);
        QCOMPARE(t.shown_lines().size(), 3);

        // Typing a title with spaces and moving within it stay in the field.
        ti->clear();
        t.engine->calls.clear();
        // Typing a space does not reach play/pause, and Left/Right move the caret rather than
        // skipping, so the engine sees no calls at all.
        QTest::keyClicks(ti, "a b");
        QTest::keyClick(ti, Qt::Key_Left);
        QTest::keyClick(ti, Qt::Key_Right);
        QCOMPARE(ti->text(), QString("a b"));
        QVERIFY(t.engine->calls.isEmpty());

        // Up moves the selection from row 1 to row 0 even from inside the field. Return then
        // stamps row 0 at the engine's 1000 ms, and Shift+Return adds a fourth line.
        QTest::keyClick(ti, Qt::Key_Up);
        QCOMPARE(current_row(*t.list()), 0);
        QTest::keyClick(ti, Qt::Key_Return);
        QCOMPARE(t.shown_lines()[0], QString("[00:01.00]one"));
        QTest::keyClick(ti, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(t.shown_lines().size(), 4);
    }

    void keypad_enter_does_nothing() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QVERIFY(show_and_activate(w));
        t.put_lines({"one", "two"});
        set_current_row(*t.list(), 0);
        // KeypadModifier marks this as the keypad's Enter, which the key table leaves unbound, so
        // the lines stay untouched.
        QTest::keyClick(&w, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(t.shown_lines(), QStringList({"one", "two"}));
    }

    // The keys are named as the platform names them.
    void help_box() {
        WindowUnderTest t;
        QString title, text;
        // The help box is modal, so the check is queued to run inside it: it reads the title and
        // text, requires a single button and closes the box, letting trigger return.
        answer_next_modal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            QCOMPARE(box->buttons().size(), 1);
            box->accept();
        });
        t.trigger("show_help");
        QCOMPARE(title, QString("ヘルプ"));
        const QStringList lines = text.split('\n');
        QCOMPARE(lines.size(), 23);
        QCOMPARE(lines[0], QString("【保存処理について】"));
        QCOMPARE(lines[1],
                 QString("保存ボタンを押すと、作成した歌詞が現在再生している音声ファイルと"
                         "同ディレクトリに「音楽ファイル名.lrc」として保存されます。"));
        QCOMPARE(lines[2], QString());
        QCOMPARE(lines[3], QString("【操作説明】"));
        QCOMPARE(lines[4], QString("Enter: タイムスタンプ付与"));
        QCOMPARE(lines[5], QString("Shift+Enter: 間奏スタンプ"));
        QCOMPARE(lines[6], QString("\u2191/\u2193: 選択行移動"));
        QCOMPARE(lines[7], QString("\u2190/\u2192: 5秒巻戻/早送り"));
        QCOMPARE(lines[8], QString("Space: 再生/停止"));
        QCOMPARE(lines[9], QKeySequence("Ctrl+I").toString(QKeySequence::NativeText) +
                               QString(": 新規行挿入"));
        QCOMPARE(lines[10], QString("Backspace: 選択行削除"));
        QCOMPARE(lines[11], QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText) +
                                QString(": 元に戻す"));
        QCOMPARE(lines[16], QKeySequence("Ctrl+K").toString(QKeySequence::NativeText) +
                                QString(": 単語タイミングの切り替え"));
        QCOMPARE(lines[17], QKeySequence("Ctrl+D").toString(QKeySequence::NativeText) + u'/' +
                                QKeySequence("Ctrl+J").toString(QKeySequence::NativeText) +
                                QString(": 単語タイミング中: 単語を分割/次の単語と結合"));
        QCOMPARE(lines[18],
                 QString("右クリック/Menuキー: 行メニュー (再生、微調整、ここから後ろをずらす)"));
        QCOMPARE(lines[19],
                 QString("単語タイミング中の編集欄: 「|」で単語を区切る (「||」は「|」そのもの)"));
        QCOMPARE(lines[20],
                 QString("詳細波形: タグをドラッグで移動 (Shiftでオンセットに合わせない)、"
                         "クリックで再生位置、Ctrl+ホイール/+/-で拡大縮小"));
        QCOMPARE(lines[21], QString());
        QCOMPARE(lines[22], QString("バージョン: v1.0"));
#ifndef Q_OS_MACOS
        QCOMPARE(lines[9], QString("Ctrl+I: 新規行挿入"));
        QCOMPARE(lines[11], QString("Ctrl+Z: 元に戻す"));
        QCOMPARE(lines[12], QString("Ctrl+Shift+Z/Ctrl+Y: やり直す"));
        QCOMPARE(lines[13], QString("Alt+\u2190/Alt+\u2192: 選択行のタイムを10ms早く/遅く"));
        QCOMPARE(lines[14], QString("Alt+Shift+\u2190/Alt+,/Alt+Shift+\u2192/Alt+.: "
                                    "選択行のタイムを100ms早く/遅く"));
        QCOMPARE(lines[15], QString("P: 選択行を再生"));
#endif
    }

    // A screen reader, and any tool that drives the window, finds each view
    // by its name; the waveform says which track it shows and where the
    // playhead stands.
    void views_have_accessible_names() {
        // Each view is looked up by object name and must carry the listed accessible name.
        WindowUnderTest t;
        const QList<std::pair<const char*, QString>> views{
            {"waveform_view", "波形"},     {"lyric_pane", "歌詞"},        {"line_list", "歌詞の行"},
            {"transport_bar", "再生操作"}, {"header_fields", "メタ情報"}, {"footer", "操作ボタン"},
        };
        for (const auto& [object, name] : views)
            QCOMPARE(t.find<QWidget>(object)->accessibleName(), name);
        t.open_track("song.mp3");
        t.engine->length = 20000;
        t.engine->time = 3000;
        // After one tick with length 20000 and time 3000, the waveform's description reads the
        // track name followed by 00:03 / 00:20, in minutes and seconds.
        t.tick();
        QCOMPARE(t.find<QWidget>("waveform_view")->accessibleDescription(),
                 "song.mp3 00:03 / 00:20");
    }

    void press_in_empty_space_clears_text_focus() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QVERIFY(show_and_activate(w));
        auto* clock = t.find<QLabel>("clock");
        // A click on the clock label, which is plain space, must take focus away from each of the
        // three line edits in turn.
        for (const char* name : {"header_ti", "rate_field", "line_edit"}) {
            auto* field = t.find<QLineEdit>(name);
            field->setFocus();
            QVERIFY(field->hasFocus());
            QTest::mouseClick(clock, Qt::LeftButton);
            QVERIFY2(!field->hasFocus(), name);
        }
        // A press on the waveform is one on plain space too.
        auto* field = t.find<QLineEdit>("header_ti");
        field->setFocus();
        QTest::mouseClick(t.find<WaveformView>("waveform_view"), Qt::LeftButton);
        QVERIFY(!field->hasFocus());
        // Other widgets keep theirs.
        t.list()->setFocus();
        QTest::mouseClick(clock, Qt::LeftButton);
        QVERIFY(t.list()->hasFocus());
    }

    void start_up_with_an_empty_store_writes_nothing() {
        // With nothing stored, the defaults apply (volume 100 on both slider and engine, a
        // 12-point list font), and none of them is written back.
        WindowUnderTest t;
        QCOMPARE(t.find<QSlider>("volume_slider")->value(), 100);
        QCOMPARE(t.engine->volume, 100);
        QCOMPARE(t.list()->font().pointSize(), 12);
        QVERIFY(IsolatedSettings::store().allKeys().isEmpty());
    }

    // The stored 35 reaches both the slider and the engine with exactly one set_volume call, so
    // moving the slider to 35 must not send a second one. The store still holds only the key that
    // was put there.
    void start_up_reads_stored_volume_without_writing_it_back() {
        IsolatedSettings::store().setValue("volume", 35);
        WindowUnderTest t;
        QCOMPARE(t.find<QSlider>("volume_slider")->value(), 35);
        QCOMPARE(t.engine->volume, 35);
        QCOMPARE(t.engine->calls.filter("set_volume").size(), 1);
        QCOMPARE(IsolatedSettings::store().allKeys(), QStringList{"volume"});
    }

    void start_up_survives_hand_edited_numbers() {
        {
            QSettings store = IsolatedSettings::store();
            store.setValue("volume", "loud");
            store.setValue("lyrics_font_size", "big");
        }
        // Values that are not numbers fall back to the defaults of 100 and 12 instead of breaking
        // start-up.
        WindowUnderTest t;
        QCOMPARE(t.find<QSlider>("volume_slider")->value(), 100);
        QCOMPARE(t.list()->font().pointSize(), 12);
    }

  private:
    // Held through a unique_ptr so that init and cleanup can create and destroy it once per test,
    // not once for the whole class.
    std::unique_ptr<IsolatedSettings> settings_;
};

// QTEST_MAIN creates the application and runs each private slot as a test. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
