// The window as built: its widgets, shortcuts, help box, focus handling and
// what start-up reads from (and never writes to) the settings store.

#include "app/main_window.h"
#include "app/footer_bar.h"
#include "tests/support/window_harness.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

QPushButton* button_with_text(QWidget* root, const QString& text) {
    for (auto* button : root->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QLabel* label_with_text(QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

void show_and_activate(MainWindow& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

void fill_lines(MainWindow& window, const QStringList& texts) {
    window.lines = texts;
    window.list_widget->clear();
    window.list_widget->addItems(texts);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void window_and_left_pane() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QCOMPARE(w.windowTitle(), QString("Kantrel(Velmorin)"));
        QCOMPARE(w.size(), QSize(1200, 760));

        QCOMPARE(w.meta_box->title(), QString("メタ情報"));
        const QStringList meta_texts = {"タイトル [ti]", "アーティスト [ar]", "アルバム [al]",
                                        "作成者 [by]", "オフセット [offset]"};
        const QList<QLineEdit*> fields = {w.ti, w.ar, w.al, w.by, w.offset};
        QCOMPARE(w.meta_labels.size(), 5);
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(w.meta_labels[row]->text(), meta_texts[row]);
            QCOMPARE(w.meta_form->itemAt(row, QFormLayout::LabelRole)->widget(), w.meta_labels[row]);
            QCOMPARE(w.meta_form->itemAt(row, QFormLayout::FieldRole)->widget(), fields[row]);
            QVERIFY(fields[row]->text().isEmpty());
            QVERIFY(fields[row]->validator() == nullptr);
            QVERIFY(fields[row]->placeholderText().isEmpty());
        }

        QCOMPARE(w.audio_name_label->text(), QString("音声ファイル: (未読み込み)"));
        QCOMPARE(w.audio_name_label->alignment(), Qt::AlignCenter);
        QVERIFY(w.wave_label->text().isEmpty());
        QCOMPARE(w.wave_label->minimumHeight(), 220);
        QVERIFY(w.wave_label->hasScaledContents());
        QCOMPARE(w.wave_label->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(w.wave_label->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(w.play_pos_label->text(), QString("再生位置:"));
        QCOMPARE(w.slider->orientation(), Qt::Horizontal);
        QCOMPARE(w.slider->minimum(), 0);
        QCOMPARE(w.slider->maximum(), 1000);
        QCOMPARE(w.slider->value(), 0);
        QCOMPARE(w.time_label->text(), QString("00:00 / 00:00"));
        QCOMPARE(w.time_label->alignment(), Qt::AlignCenter);
        QVERIFY(button_with_text(&w, "再生/一時停止(Space)"));
        for (const char* text : {"-0.25x", "1.0x", "+0.25x"})
            QVERIFY2(button_with_text(&w, text), text);
        QVERIFY(label_with_text(&w, "速度:"));
        QCOMPARE(w.rate_input->text(), QString("1.0"));
        QCOMPARE(w.rate_input->minimumWidth(), 60);
        QCOMPARE(w.rate_input->maximumWidth(), 60);
        QCOMPARE(w.rate_input->alignment(), Qt::AlignCenter);
        auto* validator = qobject_cast<const QDoubleValidator*>(w.rate_input->validator());
        QVERIFY(validator);
        QCOMPARE(validator->decimals(), 2);
        QCOMPARE(w.volume_label->text(), QString("\u3000音量\u3000:"));
        QCOMPARE(w.volume_slider->orientation(), Qt::Horizontal);
        QCOMPARE(w.volume_slider->maximum(), 100);
        QCOMPARE(w.volume_slider->toolTip(), QString("音量"));
    }

    void right_pane_splitter_and_footer() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        QCOMPARE(w.list_widget->count(), 0);
        QCOMPARE(w.list_widget->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(w.edit_label->text(), QString("選択行編集"));
        QCOMPARE(w.btn_apply->text(), QString("反映"));
        QCOMPARE(w.btn_insert->text(), QString("選択行の前に新規行挿入"));
        QCOMPARE(w.btn_delete->text(), QString("選択行を削除"));

        QCOMPARE(w.hsplitter->orientation(), Qt::Horizontal);
        QCOMPARE(w.hsplitter->count(), 2);
        QVERIFY(w.hsplitter->widget(0)->isAncestorOf(w.meta_box));
        QVERIFY(w.hsplitter->widget(1)->isAncestorOf(w.list_widget));
        QCOMPARE(w.hsplitter->widget(0)->minimumWidth(), 1);
        QCOMPARE(w.hsplitter->widget(1)->minimumWidth(), 1);

        QCOMPARE(w.statusBar(), w.status);
        QVERIFY(w.timer->isActive());
        QCOMPARE(w.timer->interval(), 50);
        QVERIFY(!w.timer->isSingleShot());

        const QStringList footer_texts = {
            "音楽ファイルを開く", "歌詞ファイルを開く", "クリップボード取込",
            "タイムスタンプ (Enter)", "間奏タイムスタンプ (Shift+Enter)", "歌詞を全て削除",
            "lrc書き出し", "設定", "ヘルプ"};
        const auto buttons = w.footer->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), footer_texts.size());
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->text(), footer_texts[i]);
            QCOMPARE(buttons[i]->minimumWidth(), 120);
            QCOMPARE(buttons[i]->maximumWidth(), 300);
        }
        const QMargins margins = w.footer->layout()->contentsMargins();
        QCOMPARE(margins, QMargins(8, 6, 8, 6));
        QCOMPARE(w.footer->layout()->spacing(), 4);

        // Never narrower than 120 nor wider than 300, whatever the window's width.
        show_and_activate(w);
        for (int width : {400, 2400}) {
            w.resize(width, 760);
            QApplication::processEvents();
            for (auto* button : buttons) {
                QVERIFY(button->width() >= 120);
                QVERIFY(button->width() <= 300);
            }
        }
    }

    void shortcut_table() {
        WindowUnderTest t;
        const auto shortcuts = t.window->findChildren<QShortcut*>();
        const QList<QKeySequence> expected = {
            QKeySequence(Qt::Key_Return), QKeySequence("Shift+Return"),
            QKeySequence(Qt::Key_Up),     QKeySequence(Qt::Key_Down),
            QKeySequence(Qt::Key_Space),  QKeySequence(Qt::Key_Left),
            QKeySequence(Qt::Key_Right),  QKeySequence("Ctrl+I"),
            QKeySequence(Qt::Key_Backspace), QKeySequence(QKeySequence::Undo)};
        QCOMPARE(shortcuts.size(), expected.size());
        for (int i = 0; i < shortcuts.size(); ++i) {
            QCOMPARE(shortcuts[i]->key(), expected[i]);
            QCOMPARE(shortcuts[i]->context(), Qt::ApplicationShortcut);
            QCOMPARE(shortcuts[i]->parent(), t.window.get());
        }
        for (auto* shortcut : shortcuts)
            QVERIFY(shortcut->key() != QKeySequence(Qt::Key_Enter));
    }

    // Each key runs its command, seen from what the command does.
    void shortcuts_run_their_commands() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        show_and_activate(w);
        t.engine->media_path = "song.mp3";
        t.engine->time = 12340;
        t.engine->length = 60000;
        t.window->audio_path = "song.mp3";
        fill_lines(w, {"one", "two", "three"});
        w.list_widget->setCurrentRow(0);

        QTest::keyClick(&w, Qt::Key_Return);
        QCOMPARE(w.lines[0], QString("[00:12.34]one"));
        QCOMPARE(w.list_widget->currentRow(), 1);

        QTest::keyClick(&w, Qt::Key_Down);
        QCOMPARE(w.list_widget->currentRow(), 2);
        QTest::keyClick(&w, Qt::Key_Up);
        QCOMPARE(w.list_widget->currentRow(), 1);

        QTest::keyClick(&w, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(w.lines.size(), 4);
        QCOMPARE(w.lines[1], QString("[00:12.34]"));

        QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(w.lines.size(), 5);
        QCOMPARE(w.lines[1], QString());

        QTest::keyClick(&w, Qt::Key_Backspace);
        QCOMPARE(w.lines.size(), 4);
        QTest::keySequence(&w, QKeySequence::Undo);
        QCOMPARE(w.lines.size(), 5);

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
    }

    // Return, Shift+Return and Up are the window's even inside a text field;
    // Backspace and Undo belong to the field being edited.
    void keys_from_a_focused_text_field() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        show_and_activate(w);
        t.engine->time = 1000;
        fill_lines(w, {"one", "two", "three"});
        w.list_widget->setCurrentRow(1);

        w.ti->setFocus();
        w.ti->setText("abc");
        QTest::keyClick(w.ti, Qt::Key_Backspace);
        QCOMPARE(w.ti->text(), QString("ab"));
        QCOMPARE(w.lines.size(), 3);
        QTest::keySequence(w.ti, QKeySequence::Undo);
        QCOMPARE(w.lines.size(), 3);

        // Typing a title with spaces and moving within it stay in the field.
        w.ti->clear();
        t.engine->calls.clear();
        QTest::keyClicks(w.ti, "a b");
        QTest::keyClick(w.ti, Qt::Key_Left);
        QTest::keyClick(w.ti, Qt::Key_Right);
        QCOMPARE(w.ti->text(), QString("a b"));
        QVERIFY(t.engine->calls.isEmpty());

        QTest::keyClick(w.ti, Qt::Key_Up);
        QCOMPARE(w.list_widget->currentRow(), 0);
        QTest::keyClick(w.ti, Qt::Key_Return);
        QCOMPARE(w.lines[0], QString("[00:01.00]one"));
        QTest::keyClick(w.ti, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(w.lines.size(), 4);
    }

    void keypad_enter_does_nothing() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        show_and_activate(w);
        fill_lines(w, {"one", "two"});
        w.list_widget->setCurrentRow(0);
        QTest::keyClick(&w, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(w.lines, QStringList({"one", "two"}));
    }

    void help_box() {
        WindowUnderTest t;
        QString title, text;
        answer_next_modal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            QCOMPARE(box->buttons().size(), 1);
            box->accept();
        });
        t.window->show_help();
        QCOMPARE(title, QString("ヘルプ"));
        const QStringList lines = text.split('\n');
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[0], QString("【保存処理について】"));
        QCOMPARE(lines[1], QString("保存ボタンを押すと、作成した歌詞が現在再生している音声ファイルと"
                                   "同ディレクトリに「音楽ファイル名.lrc」として保存されます。"));
        QCOMPARE(lines[2], QString());
        QCOMPARE(lines[3], QString("【操作説明】"));
        QCOMPARE(lines[4], QString("Enter: タイムスタンプ付与"));
        QCOMPARE(lines[5], QString("Shift+Enter: 間奏スタンプ"));
        QCOMPARE(lines[6], QString("\u2191/\u2193: 選択行移動"));
        QCOMPARE(lines[7], QString("\u2190/\u2192: 5秒巻戻/早送り"));
        QCOMPARE(lines[8], QString("Space: 再生/停止"));
        QCOMPARE(lines[9], QString("command+I: 新規行挿入"));
        QCOMPARE(lines[10], QString("Backspace: 選択行削除"));
        QCOMPARE(lines[11], QString("command+Z: 削除を元に戻す"));
        QCOMPARE(lines[12], QString());
        QCOMPARE(lines[13], QString("バージョン: v1.0"));
    }

    void press_in_empty_space_clears_text_focus() {
        WindowUnderTest t;
        MainWindow& w = *t.window;
        show_and_activate(w);
        for (QLineEdit* field : {w.ti, w.rate_input, w.edit_line}) {
            field->setFocus();
            QVERIFY(field->hasFocus());
            QTest::mouseClick(w.time_label, Qt::LeftButton);
            QVERIFY(!field->hasFocus());
        }
        // Other widgets keep theirs.
        w.list_widget->setFocus();
        QTest::mouseClick(w.time_label, Qt::LeftButton);
        QVERIFY(w.list_widget->hasFocus());
    }

    void start_up_with_an_empty_store_writes_nothing() {
        WindowUnderTest t;
        QCOMPARE(t.window->volume_slider->value(), 100);
        QCOMPARE(t.engine->volume, 100);
        QCOMPARE(t.window->list_widget->font().pointSize(), 12);
        QVERIFY(t.window->settings.allKeys().isEmpty());
    }

    void start_up_reads_stored_volume_without_writing_it_back() {
        QSettings("Velmorin", "Kantrel").setValue("volume", 35);
        WindowUnderTest t;
        QCOMPARE(t.window->volume_slider->value(), 35);
        QCOMPARE(t.engine->volume, 35);
        QCOMPARE(t.engine->calls.filter("set_volume").size(), 1);
        QCOMPARE(t.window->settings.allKeys(), QStringList{"volume"});
    }

    void start_up_survives_hand_edited_numbers() {
        QSettings store("Velmorin", "Kantrel");
        store.setValue("volume", "loud");
        store.setValue("lyrics_font_size", "big");
        store.sync();
        WindowUnderTest t;
        QCOMPARE(t.window->volume_slider->value(), 100);
        QCOMPARE(t.window->list_widget->font().pointSize(), 12);
    }

    void temporary_folder_goes_with_the_window() {
        WindowUnderTest t;
        const QString tmp = t.window->tmpdir.path();
        QVERIFY(QDir(tmp).exists());
        t.window.reset();
        QVERIFY(!QDir(tmp).exists());
    }

private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
