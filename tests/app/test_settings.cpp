/*
 * Tests the settings dialog, the calibration dialog, and how accepted settings reach the window
 * through the settings store, fonts, status text and waveform picture. Each test starts from a
 * cleared store, may fill it with fill_store, and builds a WindowUnderTest. Modal dialogs are
 * driven by queuing an answer with answer_next_modal before triggering the action that opens them;
 * run_settings and answer_colour_chooser wrap that pattern. read_store, widget font sizes, status
 * text and picture pixels then show what was written and applied. The waveform tests write sine
 * WAV fixtures and skip when the decoder cannot read them.
 */
#include "app/calibration_dialog.h"
#include "app/error_text.h"
#include "app/footer_bar.h"
#include "app/settings_dialog.h"
#include "app/waveform_view.h"
#include "playback/audio_player.h"
#include "tests/support/fake_engine.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/window_harness.h"
#include "waveform/track_peaks.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <cmath>
#include <functional>

namespace {

using Store = QVariantMap;

// This uses the same store names as init() and read_store, so all three touch one store.
void fill_store(const Store& values) {
    QSettings store("Velmorin", "Kantrel");
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store.setValue(it.key(), it.value());
}

// allKeys lists every key, so comparing this map against an expected one also catches any extra
// key that was written.
Store read_store() {
    QSettings store("Velmorin", "Kantrel");
    Store values;
    for (const QString& key : store.allKeys())
        values.insert(key, store.value(key));
    return values;
}

// What the settings dialog showed when it opened.
struct Shown {
    // A value of -1 marks a field that was never read from the dialog.
    int size = -1;
    QString wave_button;
    QString bg_button;
    int newline_index = -1;
    QString title;
};

// Runs open_settings; `act` may change the dialog and must end it.
void run_settings(const WindowUnderTest& window, std::function<void(SettingsDialog*)> act) {
    // The answer is queued before trigger so it is in place when the modal opens. answered then
    // proves the dialog opened and act ran. A QVERIFY inside the lambda returns only from the
    // lambda.
    bool answered = false;
    answer_next_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<SettingsDialog*>(modal);
        QVERIFY(dialog);
        answered = true;
        act(dialog);
    });
    window.trigger("open_settings");
    QVERIFY(answered);
}

Shown peek_and_cancel(const WindowUnderTest& window) {
    Shown shown;
    // All five values are read before reject, so nothing is stored on the way.
    run_settings(window, [&](SettingsDialog* dialog) {
        shown = {dialog->font_size_spin->value(), dialog->btn_wave->text(), dialog->btn_bg->text(),
                 dialog->newline_combo->currentIndex(), dialog->windowTitle()};
        dialog->reject();
    });
    return shown;
}

// Answers the next colour chooser: checks where it started, then either
// confirms `pick` or cancels when pick is invalid.
void answer_colour_chooser(QColor pick, QColor* started_at) {
    // pick and the pointer are captured by value, because the lambda runs later, after this
    // function has returned.
    answer_next_modal([pick, started_at](QWidget* modal) {
        auto* chooser = qobject_cast<QColorDialog*>(modal);
        // Any other modal is closed instead of answered, so an unexpected dialog cannot block the
        // test.
        if (!chooser) {
            modal->close();
            return;
        }
        *started_at = chooser->currentColor();
        if (pick.isValid()) {
            chooser->setCurrentColor(pick);
            chooser->accept();
        } else {
            chooser->reject();
        }
    });
}

// The redraw tests need a decoder that reads the fixture; without one they
// would only repeat what failed_redraw_is_reported_and_settings_stay shows.
#define SKIP_UNLESS_DECODABLE(path)                                                                \
    if (const auto peaks = read_track_peaks(path); !peaks)                                         \
        QSKIP(qPrintable("the waveform library cannot read the fixture: " +                        \
                         error_text(peaks.error())));

// Returns on the first exact pixel match, so blended edge pixels do not count as the colour.
bool has_colour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

QImage shown_picture(const WindowUnderTest& window) {
    return window.find<WaveformView>("waveform_view")->picture();
}

// On success the saved prefix is followed by " (" and the values. The failure prefix is followed
// by the error text.
const QString SAVED_PREFIX = "設定を保存しました";
const QString REDRAW_FAILED_PREFIX = "設定を保存しましたが、波形を再描画できませんでした: ";

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    IsolatedSettings isolated;
    // Read once in initTestCase, before any test runs. It is the size that non-lyric widgets and
    // the application font must keep.
    int default_point_size = 0;

  private slots:
    void initTestCase() { default_point_size = QApplication::font().pointSize(); }
    // init runs before every data row as well, so rows do not leak settings into one another.
    void init() { QSettings("Velmorin", "Kantrel").clear(); }

    void dialog_presets_from_store_data();
    void dialog_presets_from_store();
    void acceptance_stores_applies_and_reports_data();
    void acceptance_stores_applies_and_reports();
    void ending_without_acceptance_changes_nothing_data();
    void ending_without_acceptance_changes_nothing();
    void colour_chooser_starts_at_the_colour_and_cancel_keeps_it_data();
    void colour_chooser_starts_at_the_colour_and_cancel_keeps_it();
    void colour_text_naming_no_colour_starts_white_without_a_swatch();
    void font_reaches_exactly_the_editing_widgets();
    void large_font_keeps_the_controls_and_the_screen();
    void calibration_sums_up_the_presses_data();
    void calibration_sums_up_the_presses();
    void measured_mean_lands_in_the_field_and_the_store();
    void start_up_applies_stored_font_size_data();
    void start_up_applies_stored_font_size();
    void acceptance_redraws_open_track_in_chosen_colours_data();
    void acceptance_redraws_open_track_in_chosen_colours();
    void failed_redraw_is_reported_and_settings_stay();
    void newly_opened_track_is_lime_on_black();
};

void TestSettings::dialog_presets_from_store_data() {
    QTest::addColumn<Store>("stored");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("wave_button");
    QTest::addColumn<QString>("bg_button");
    QTest::addColumn<int>("newline_index");

    // With an empty store the dialog shows 12, lime, black and LF at index 0.
    QTest::newRow("empty store") << Store{} << 12 << "波形の色: lime"
                                 << "背景色: black" << 0;
    QTest::newRow("stored values shown as stored") << Store{{"lyrics_font_size", 20},
                                                            {"newline", "crlf"},
                                                            {"wave_color", "#12abcd"},
                                                            {"wave_bg_color", "navy"}}
                                                   << 20 << "波形の色: #12abcd"
                                                   << "背景色: navy" << 1;
    // The size range is 8 to 48, so 60 shows as 48 and 3 shows as 8.
    QTest::newRow("size above range shows upper bound")
        << Store{{"lyrics_font_size", 60}} << 48 << "波形の色: lime"
        << "背景色: black" << 0;
    QTest::newRow("size below range shows lower bound")
        << Store{{"lyrics_font_size", 3}} << 8 << "波形の色: lime"
        << "背景色: black" << 0;
    // Spaces around a whole number are accepted, while "14.5pt" falls back to 12.
    QTest::newRow("size as text with spaces")
        << Store{{"lyrics_font_size", " 20 "}} << 20 << "波形の色: lime"
        << "背景色: black" << 0;
    QTest::newRow("size not a whole number reads default")
        << Store{{"lyrics_font_size", "14.5pt"}} << 12 << "波形の色: lime"
        << "背景色: black" << 0;
    // Only "crlf" in lower case selects index 1; "CRLF" and "cr" both give LF.
    QTest::newRow("newline compared case-sensitively")
        << Store{{"newline", "CRLF"}} << 12 << "波形の色: lime"
        << "背景色: black" << 0;
    QTest::newRow("unknown newline preselects LF")
        << Store{{"newline", "cr"}} << 12 << "波形の色: lime"
        << "背景色: black" << 0;
    // "#12345" has five hex digits, so it is not a colour.
    QTest::newRow("colour texts that are not colours read defaults")
        << Store{{"wave_color", "notacolour"}, {"wave_bg_color", "#12345"}} << 12
        << "波形の色: lime"
        << "背景色: black" << 0;
    // Qt reads these as colours, but the picture does not draw with them.
    QTest::newRow("colour texts the picture refuses read defaults")
        << Store{{"wave_color", "transparent"}, {"wave_bg_color", "#fff"}} << 12 << "波形の色: lime"
        << "背景色: black" << 0;
    // The colour text is kept exactly as stored, case included.
    QTest::newRow("named and #rrggbb colours kept")
        << Store{{"wave_color", "Navy"}, {"wave_bg_color", "#0a0b0c"}} << 12 << "波形の色: Navy"
        << "背景色: #0a0b0c" << 0;
}

void TestSettings::dialog_presets_from_store() {
    QFETCH(Store, stored);
    QFETCH(int, size);
    QFETCH(QString, wave_button);
    QFETCH(QString, bg_button);
    QFETCH(int, newline_index);
    fill_store(stored);
    WindowUnderTest under_test;

    const Shown shown = peek_and_cancel(under_test);

    QCOMPARE(shown.title, "設定");
    QCOMPARE(shown.size, size);
    QCOMPARE(shown.wave_button, wave_button);
    QCOMPARE(shown.bg_button, bg_button);
    QCOMPARE(shown.newline_index, newline_index);
    // Opening and cancelling leaves the store exactly as filled, even for out-of-range or
    // unreadable values.
    QCOMPARE(read_store(), stored);
}

void TestSettings::acceptance_stores_applies_and_reports_data() {
    QTest::addColumn<Store>("stored");
    QTest::addColumn<int>("set_size");    // -1: leave the spin box
    QTest::addColumn<int>("set_newline"); // -1: leave the combo
    QTest::addColumn<Store>("expected");
    QTest::addColumn<QString>("message");

    // Acceptance writes all four keys even when nothing was changed.
    const Store defaults{{"lyrics_font_size", 12},
                         {"newline", "lf"},
                         {"wave_color", "lime"},
                         {"wave_bg_color", "black"}};
    QTest::newRow("empty store, no changes: all four keys written")
        << Store{} << -1 << -1 << defaults
        << "設定を保存しました (フォント: 12, 改行: LF, 波形色: lime, 背景: black)";

    Store crlf = defaults;
    crlf["newline"] = "crlf";
    QTest::newRow("CR LF chosen")
        << Store{} << -1 << 1 << crlf
        << "設定を保存しました (フォント: 12, 改行: CRLF, 波形色: lime, 背景: black)";

    Store unknown = defaults;
    unknown["volume"] = 35;
    // volume is not one of the dialog's keys, and it survives acceptance unchanged.
    QTest::newRow("unknown newline becomes lf, other keys untouched")
        << Store{{"newline", "cr"}, {"volume", 35}} << -1 << -1 << unknown
        << "設定を保存しました (フォント: 12, 改行: LF, 波形色: lime, 背景: black)";

    Store clamped = defaults;
    clamped["lyrics_font_size"] = 48;
    QTest::newRow("out-of-range size stored as the bound")
        << Store{{"lyrics_font_size", 100}} << -1 << -1 << clamped
        << "設定を保存しました (フォント: 48, 改行: LF, 波形色: lime, 背景: black)";

    Store custom{{"lyrics_font_size", 20},
                 {"newline", "lf"},
                 {"wave_color", "#ff0000"},
                 {"wave_bg_color", "white"}};
    // Index 0 replaces the stored crlf with lf, while the stored colours are kept.
    QTest::newRow("new size, stored colours kept")
        << Store{{"newline", "crlf"}, {"wave_color", "#ff0000"}, {"wave_bg_color", "white"}} << 20
        << 0 << custom
        << "設定を保存しました (フォント: 20, 改行: LF, 波形色: #ff0000, 背景: white)";
}

void TestSettings::acceptance_stores_applies_and_reports() {
    QFETCH(Store, stored);
    QFETCH(int, set_size);
    QFETCH(int, set_newline);
    QFETCH(Store, expected);
    QFETCH(QString, message);
    fill_store(stored);
    WindowUnderTest under_test;
    const WindowUnderTest& window = under_test;

    run_settings(window, [&](SettingsDialog* dialog) {
        if (set_size >= 0)
            dialog->font_size_spin->setValue(set_size);
        if (set_newline >= 0)
            dialog->newline_combo->setCurrentIndex(set_newline);
        dialog->accept();
    });

    // Values are compared as text, since stored numbers and strings need not read back as the same
    // QVariant type.
    Store written = read_store();
    for (const QString& key : written.keys())
        written[key] = written[key].toString();
    // Acceptance also writes the reaction time, here the untouched 0, the
    // word tag format, here the untouched "as read", and the hold setting.
    if (!expected.contains("tap_compensation_ms"))
        expected["tap_compensation_ms"] = 0;
    if (!expected.contains("word_tag_format"))
        expected["word_tag_format"] = QString();
    if (!expected.contains("hold_to_sing"))
        expected["hold_to_sing"] = 0;
    // And the ASS karaoke sweep, here the untouched \kf.
    if (!expected.contains("ass_karaoke_tag"))
        expected["ass_karaoke_tag"] = "kf";
    // And how Japanese lines are cut into units: per mora, by the usual rules.
    const Store unit_defaults{{"unit_split", "mora"},
                              {"mora_split_sokuon", 1},
                              {"mora_split_n", 1},
                              {"mora_join_small_kana", 1},
                              {"mora_join_long_vowel", 1}};
    // A default is added only for a key the row did not set, so a row can still override any of
    // them.
    for (auto it = unit_defaults.cbegin(); it != unit_defaults.cend(); ++it)
        if (!expected.contains(it.key()))
            expected[it.key()] = it.value();
    // And the onset snap, off and at its ±60 ms.
    if (!expected.contains("snap_stamps_to_onsets"))
        expected["snap_stamps_to_onsets"] = 0;
    if (!expected.contains("onset_snap_ms"))
        expected["onset_snap_ms"] = 60;
    for (const QString& key : expected.keys())
        expected[key] = expected[key].toString();
    QCOMPARE(written, expected);
    QCOMPARE(window.status(), message);
    // The list takes the stored size, 48 in the clamped row.
    QCOMPARE(window.list()->font().pointSize(), expected["lyrics_font_size"].toInt());
}

void TestSettings::ending_without_acceptance_changes_nothing_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape key") << 1;
    QTest::newRow("window closed") << 2;
}

void TestSettings::ending_without_acceptance_changes_nothing() {
    QFETCH(int, how);
    const Store stored{{"lyrics_font_size", 14}};
    fill_store(stored);
    WindowUnderTest under_test;
    const WindowUnderTest& window = under_test;

    // Three values are changed first, so any leak through cancelling would show in the store or
    // the list font.
    run_settings(window, [how](SettingsDialog* dialog) {
        dialog->font_size_spin->setValue(30);
        dialog->newline_combo->setCurrentIndex(1);
        dialog->wave_color = "#ff0000";
        if (how == 0)
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        else if (how == 1)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
    });

    // The store still holds only size 14, the list keeps 14 and no status is shown.
    QCOMPARE(read_store(), stored);
    QCOMPARE(window.list()->font().pointSize(), 14);
    QCOMPARE(window.status(), QString());
}

void TestSettings::colour_chooser_starts_at_the_colour_and_cancel_keeps_it_data() {
    QTest::addColumn<bool>("background");
    QTest::newRow("stroke colour") << false;
    QTest::newRow("background colour") << true;
}

void TestSettings::colour_chooser_starts_at_the_colour_and_cancel_keeps_it() {
    QFETCH(bool, background);
    // Built directly, with no window, from size 12, lf, lime and black.
    SettingsDialog dialog(12, "lf", "lime", "black");
    QPushButton* button = background ? dialog.btn_bg : dialog.btn_wave;
    QPushButton* other = background ? dialog.btn_wave : dialog.btn_bg;
    const QString prefix = background ? "背景色: " : "波形の色: ";
    const QString other_text = other->text();
    // The swatch is the icon's centre pixel, or an invalid colour when the button has no icon.
    const auto swatch = [](QPushButton* b) {
        const QImage image = b->icon().pixmap(b->iconSize()).toImage();
        return image.isNull() ? QColor() : image.pixelColor(image.rect().center());
    };
    QCOMPARE(swatch(button), QColor(background ? "black" : "lime"));

    QColor started;
    answer_colour_chooser(QColor(0x12, 0xAB, 0xCD), &started);
    button->click();
    QCOMPARE(started, QColor(background ? "black" : "lime"));
    QCOMPARE(button->text(), prefix + "#12abcd");
    QCOMPARE(swatch(button), QColor(0x12, 0xAB, 0xCD));

    // The chooser opens at the colour just chosen, and cancelling it keeps
    // that colour.
    started = QColor();
    // An invalid pick makes the answer cancel the chooser.
    answer_colour_chooser(QColor(), &started);
    button->click();
    QCOMPARE(started, QColor(0x12, 0xAB, 0xCD));
    QCOMPARE(button->text(), prefix + "#12abcd");
    QCOMPARE(other->text(), other_text);

    // The touched button reports the chosen text, and the other keeps its preset.
    const ChosenSettings chosen = dialog.get_settings();
    QCOMPARE(background ? chosen.wave_bg_color : chosen.wave_color, "#12abcd");
    QCOMPARE(background ? chosen.wave_color : chosen.wave_bg_color, background ? "lime" : "black");
}

void TestSettings::colour_text_naming_no_colour_starts_white_without_a_swatch() {
    // "not a colour" gives no icon, the chooser starts at white, and cancelling keeps the text as
    // given.
    SettingsDialog dialog(12, "lf", "not a colour", "black");
    QVERIFY(dialog.btn_wave->icon().isNull());
    QColor started;
    answer_colour_chooser(QColor(), &started);
    dialog.btn_wave->click();
    QCOMPARE(started, QColor(Qt::white));
    QCOMPARE(dialog.get_settings().wave_color, "not a colour");
}

void TestSettings::font_reaches_exactly_the_editing_widgets() {
    WindowUnderTest under_test;
    const WindowUnderTest& window = under_test;

    // Matches a label by exact text. qFatal ends the run when none matches, so the lambda never
    // falls off its end.
    const auto labelled = [&window](const QString& text) -> QWidget* {
        for (QLabel* label : window.window->findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        qFatal("no label %s", qPrintable(text));
    };

    // Twice, so that a first call that had changed the application font
    // would show in the second.
    for (const int size : {30, 9}) {
        run_settings(window, [size](SettingsDialog* dialog) {
            dialog->font_size_spin->setValue(size);
            dialog->accept();
        });
        // The application font keeps its size; only the listed widgets take the lyric size.
        QCOMPARE(QApplication::font().pointSize(), default_point_size);

        QList<QWidget*> grown = {window.list(),
                                 window.edit_field(),
                                 labelled("選択行編集"),
                                 window.find<QPushButton>("apply_edit_button"),
                                 window.find<QPushButton>("insert_line_button"),
                                 window.find<QPushButton>("delete_line_button"),
                                 window.find<QWidget>("header_fields"),
                                 window.find<QWidget>("audio_name")};
        for (QWidget* header : window.find<QWidget>("header_fields")->findChildren<QWidget*>())
            grown << header;
        // 8 named widgets plus 10 children of header_fields. A widget added inside the header
        // changes this count.
        QCOMPARE(grown.size(), 8 + 10);
        for (QWidget* widget : grown)
            QVERIFY2(widget->font().pointSize() == size,
                     qPrintable(widget->objectName() + widget->metaObject()->className()));

        // The transport and the footer keep their size, so that a large lyric
        // font cannot push them out of the window.
        QList<QWidget*> kept = {window.find<QLineEdit>("rate_field"),
                                window.window->statusBar(),
                                labelled("再生位置:"),
                                window.find<QLabel>("clock"),
                                labelled("\u3000音量\u3000:"),
                                window.find<QWidget>("footer")};
        const auto footer_buttons = window.find<QWidget>("footer")->findChildren<QPushButton*>();
        // The footer is expected to hold exactly 13 buttons.
        QCOMPARE(footer_buttons.size(), 13);
        for (QPushButton* button : footer_buttons)
            kept << button;
        for (QPushButton* button : window.window->findChildren<QPushButton*>()) {
            const QString text = button->text();
            if (text == "再生/一時停止(Space)" || text == "-0.25x" || text == "1.0x" ||
                text == "+0.25x")
                kept << button;
        }
        for (QLabel* label : window.window->findChildren<QLabel*>())
            if (label->text() == "速度:")
                kept << label;
        // 6 named widgets, 13 footer buttons, then 4 transport buttons and 1 speed label.
        QCOMPARE(kept.size(), 6 + 13 + 5);
        for (QWidget* widget : kept)
            QVERIFY2(widget->font().pointSize() == default_point_size,
                     qPrintable(widget->objectName() + widget->metaObject()->className()));

        // A dialog over the window does not inherit the lyric size.
        SettingsDialog dialog(size, "lf", "lime", "black", window.window.get());
        // Built with the lyric size and parented to the window, yet its buttons keep the default
        // size.
        QCOMPARE(dialog.btn_wave->font().pointSize(), default_point_size);
    }
}

void TestSettings::large_font_keeps_the_controls_and_the_screen() {
    WindowUnderTest under_test;
    const WindowUnderTest& window = under_test;
    // The window is shown and exposed so that heights come from a real layout.
    window.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.window.get()));
    QPushButton* footer_button =
        window.find<QWidget>("footer")->findChildren<QPushButton*>().first();
    QLabel* clock = window.find<QLabel>("clock");
    const int button_height = footer_button->height();
    const int clock_height = clock->sizeHint().height();
    const QSize room = window.window->screen()->availableGeometry().size();
    run_settings(window, [](SettingsDialog* dialog) {
        dialog->font_size_spin->setValue(20);
        dialog->accept();
    });
    // Pending layout work runs before the heights are read again.
    QApplication::processEvents();
    QCOMPARE(footer_button->height(), button_height);
    QCOMPARE(clock->sizeHint().height(), clock_height);
    // The window may not be made larger than the screen it is on.
    QVERIFY(window.window->maximumHeight() <= room.height());
    QVERIFY(window.window->maximumWidth() <= room.width());
    window.window->hide();
}

namespace {

// Plays the measurement on a stand-in player: presses Enter at each click
// plus its lateness (wall ms; the measurement plays at 1.0x), then lets the
// track run out.
void tap_along(CalibrationDialog& dialog, FakeEngine& engine, const QList<int>& lateness) {
    // Start plays the click track. Each press is made with the engine time set to its click plus
    // its lateness.
    dialog.findChild<QPushButton*>("calibration_start")->click();
    const auto clicks = CalibrationDialog::click_positions();
    for (int i = 0; i < lateness.size(); ++i) {
        engine.time = clicks[std::size_t(i)] + lateness[i];
        QTest::keyClick(&dialog, Qt::Key_Return);
    }
    // A time 900 ms past the last click lets the dialog see the track end.
    engine.time = clicks.back() + 900;
    // Events are processed until playback stops or the QTRY timeout runs out.
    QTRY_VERIFY(!engine.playing);
}

} // namespace

void TestSettings::calibration_sums_up_the_presses_data() {
    QTest::addColumn<QList<int>>("lateness");
    QTest::addColumn<QString>("shown");
    // Ten equal presses give a mean of 120 and a spread of 0.
    QTest::addRow("steady") << QList<int>{120, 120, 120, 120, 120, 120, 120, 120, 120, 120}
                            << "平均 120 ms、ばらつき 0 ms (10 回)";
    // Alternating 100 and 140 gives a mean of 120, with every press 20 away from it, so the spread
    // is 20.
    QTest::addRow("uneven") << QList<int>{100, 140, 100, 140, 100, 140,
                                          100, 140, 100, 140, 100, 140}
                            << "平均 120 ms、ばらつき 20 ms (12 回)";
    // Alternating -30 and -50 gives a mean of -40 and a spread of 10; early presses make the mean
    // negative.
    QTest::addRow("early") << QList<int>{-30, -50, -30, -50, -30, -50, -30, -50}
                           << "平均 -40 ms、ばらつき 10 ms (8 回)";
    // Five presses are below the minimum of 8, so the status asks for another measurement.
    QTest::addRow("too few presses")
        << QList<int>{120, 120, 120, 120, 120}
        << "クリックに合わせた打鍵が 8 回に足りません。もう一度測定してください。";
}

void TestSettings::calibration_sums_up_the_presses() {
    QFETCH(QList<int>, lateness);
    QFETCH(QString, shown);
    auto owned = std::make_unique<FakeEngine>();
    FakeEngine* engine = owned.get();
    CalibrationDialog dialog(std::make_unique<AudioPlayer>(std::move(owned)));
    dialog.show();
    tap_along(dialog, *engine, lateness);
    // The played click track was written to a file that still exists.
    QVERIFY(QFile::exists(engine->media_path)); // the click track it played
    QCOMPARE(dialog.findChild<QLabel*>("calibration_status")->text(), shown);
    auto* store = dialog.findChild<QPushButton*>("calibration_store");
    // Storing is possible exactly when there are at least 8 presses, the same as when result()
    // holds a value.
    QCOMPARE(store->isEnabled(), lateness.size() >= 8);
    QCOMPARE(dialog.result().has_value(), lateness.size() >= 8);
}

void TestSettings::measured_mean_lands_in_the_field_and_the_store() {
    WindowUnderTest window;
    FakeEngine* engine = nullptr;
    // The factory records the engine it builds, so the nested answer can tap along on it. engine
    // stays null until the calibration dialog creates its player.
    window.window->set_calibration_player([&engine] {
        auto owned = std::make_unique<FakeEngine>();
        engine = owned.get();
        return std::make_unique<AudioPlayer>(std::move(owned));
    });
    bool measured = false;
    run_settings(window, [&](SettingsDialog* dialog) {
        // This answer is queued from inside the settings dialog, before its measure button opens
        // the calibration dialog.
        answer_next_modal([&](QWidget* modal) {
            auto* measuring = qobject_cast<CalibrationDialog*>(modal);
            QVERIFY(measuring && engine);
            tap_along(*measuring, *engine, {90, 110, 90, 110, 90, 110, 90, 110});
            measuring->findChild<QPushButton*>("calibration_store")->click();
            measured = true;
        });
        dialog->btn_measure->click();
        // Presses at 90 and 110 average 100, and storing copies that into the spin box.
        QCOMPARE(dialog->tap_compensation_spin->value(), 100);
        dialog->accept();
    });
    QVERIFY(measured);
    // The value reaches the store only because the settings dialog was then accepted.
    QCOMPARE(read_store().value("tap_compensation_ms").toInt(), 100);
}

void TestSettings::start_up_applies_stored_font_size_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("applied");
    QTest::newRow("missing") << QVariant() << 12;
    QTest::newRow("whole number") << QVariant(16) << 16;
    // At start-up 60 is applied as is, although the dialog would show 48.
    QTest::newRow("outside the dialog's range is applied as is") << QVariant(60) << 60;
    // "big" is not a whole number, so the default 12 applies.
    QTest::newRow("not a whole number") << QVariant("big") << 12;
}

void TestSettings::start_up_applies_stored_font_size() {
    QFETCH(QVariant, stored);
    QFETCH(int, applied);
    if (stored.isValid())
        fill_store({{"lyrics_font_size", stored}});
    WindowUnderTest under_test;
    QCOMPARE(under_test.list()->font().pointSize(), applied);
    QCOMPARE(under_test.find<QWidget>("header_fields")->font().pointSize(), applied);
    // The footer and the application font keep the default size.
    QCOMPARE(under_test.find<QWidget>("footer")->font().pointSize(), default_point_size);
    QCOMPARE(QApplication::font().pointSize(), default_point_size);
    // Start-up reads the store and writes nothing back.
    QCOMPARE(read_store().contains("lyrics_font_size"), stored.isValid());
}

void TestSettings::acceptance_redraws_open_track_in_chosen_colours_data() {
    QTest::addColumn<Store>("stored");
    QTest::addColumn<QColor>("stroke");
    QTest::addColumn<QColor>("background");
    QTest::newRow("stored colours")
        << Store{{"wave_color", "#ff0000"}, {"wave_bg_color", "#0000ff"}} << QColor(0xff, 0, 0)
        << QColor(0, 0, 0xff);
    QTest::newRow("empty store: lime on black") << Store{} << QColor(0, 0xff, 0) << QColor(0, 0, 0);
    QTest::newRow("colours that are not colours: lime on black")
        << Store{{"wave_color", "limey"}, {"wave_bg_color", "#zzzzzz"}} << QColor(0, 0xff, 0)
        << QColor(0, 0, 0);
}

void TestSettings::acceptance_redraws_open_track_in_chosen_colours() {
    QFETCH(Store, stored);
    QFETCH(QColor, stroke);
    QFETCH(QColor, background);
    fill_store(stored);
    QTemporaryDir media;
    const QString track = media.filePath("tone.wav");
    QVERIFY(write_sine_wav(track, 0.5, 8000, 220.0, 30000));
    // Skips instead of failing when the written fixture cannot be decoded.
    SKIP_UNLESS_DECODABLE(track);
    WindowUnderTest under_test;
    const WindowUnderTest& window = under_test;
    window.open_track(track);

    run_settings(window, [](SettingsDialog* dialog) { dialog->accept(); });

    QVERIFY2(window.status().startsWith(SAVED_PREFIX + " ("), qPrintable(window.status()));
    const QImage drawn = shown_picture(window);
    // The picture is 1000 × 220. Its top-left pixel is background, and the stroke colour must
    // appear somewhere in it.
    QCOMPARE(drawn.size(), QSize(1000, 220));
    QCOMPARE(drawn.pixelColor(0, 0), background);
    QVERIFY(has_colour(drawn, stroke));
}

void TestSettings::failed_redraw_is_reported_and_settings_stay() {
    QTemporaryDir media;
    WindowUnderTest under_test;
    const WindowUnderTest& window = under_test;
    // The plain picture of a track that cannot be drawn.
    window.open_track(media.filePath("gone.wav"));
    const QImage before = shown_picture(window);
    // gone.wav was never written, yet a picture is still shown.
    QVERIFY(!before.isNull());

    run_settings(window, [](SettingsDialog* dialog) {
        dialog->font_size_spin->setValue(20);
        dialog->accept();
    });
    // The track is read again for the redraw; its failure is told when found.
    window.wait_for_waveform();

    const QString message = window.status();
    QVERIFY2(message.startsWith(REDRAW_FAILED_PREFIX), qPrintable(message));
    // The prefix must be followed by some error text.
    QVERIFY(message.size() > REDRAW_FAILED_PREFIX.size());
    // The other settings are still stored and applied. The unchanged cacheKey shows the picture
    // was not replaced.
    QCOMPARE(read_store().value("lyrics_font_size").toInt(), 20);
    QCOMPARE(read_store().value("wave_color").toString(), "lime");
    QCOMPARE(window.list()->font().pointSize(), 20);
    QCOMPARE(shown_picture(window).cacheKey(), before.cacheKey());
}

void TestSettings::newly_opened_track_is_lime_on_black() {
    QTemporaryDir media;
    const QString first = media.filePath("first.wav");
    const QString second = media.filePath("second.wav");
    QVERIFY(write_sine_wav(first, 0.5, 8000, 220.0, 30000));
    QVERIFY(write_sine_wav(second, 0.25, 8000, 220.0, 30000));
    SKIP_UNLESS_DECODABLE(first);
    fill_store({{"wave_color", "#ff0000"}, {"wave_bg_color", "#0000ff"}});
    WindowUnderTest under_test;
    const WindowUnderTest& window = under_test;
    window.open_track(first);
    run_settings(window, [](SettingsDialog* dialog) { dialog->accept(); });
    // Accepting redraws the first track on the stored blue background.
    QCOMPARE(shown_picture(window).pixelColor(0, 0), QColor(0, 0, 0xff));
    // The real file dialog this time.
    window.window->set_file_chooser({});

    // Any modal other than the file dialog is closed, so the test cannot hang.
    answer_next_modal([second](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        if (!chooser) {
            modal->close();
            return;
        }
        chooser->selectFile(second);
        // QFileDialog hides its accept(); the QDialog one reaches it.
        static_cast<QDialog*>(chooser)->accept();
    });
    window.trigger("open_audio");
    window.wait_for_waveform();

    QCOMPARE(window.find<QLabel>("audio_name")->text(), QString("second.wav"));
    const QImage drawn = shown_picture(window);
    // The newly opened track is drawn lime on black even though the store keeps its own colours.
    QCOMPARE(drawn.pixelColor(0, 0), QColor(Qt::black));
    QVERIFY(has_colour(drawn, QColor(0, 0xff, 0)));
    QVERIFY(!has_colour(drawn, QColor(0xff, 0, 0)));
    // Opening a track leaves the stored stroke colour as it was.
    QCOMPARE(read_store().value("wave_color").toString(), "#ff0000");
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
