/*
 * Tests the main window's periodic tick, which reads a scripted fake engine's time and length and
 * updates the position slider, the waveform playhead, the clock label and the playing lyric line.
 * TrackWindow builds the window around a FakeEngine. Each test sets the engine's fields, then
 * calls tick, directly or through play_at, and checks the widgets. Throughout, the expected
 * playing line is the last row whose first tag time is at or before the position, so rows with
 * later or missing tags never win. Further cases cover how the highlight is painted, the tint's
 * contrast in several palettes, and whether the list scrolls to follow playback while a row is
 * held.
 */
#include "app/lyric_line_delegate.h"
#include "app/waveform_view.h"
#include "lyrics/time_tag.h"
#include "playback/audio_player.h"
#include "tests/support/window_harness.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// A window with a track open and its picture made.
struct TrackWindow : WindowUnderTest {
    // With open false no track is opened, but the engine's length and time are set in either case.
    explicit TrackWindow(qint64 length = 10000, qint64 time = 0, bool open = true)
        : WindowUnderTest(std::make_unique<FakeEngine>()) {
        if (open)
            open_track();
        engine->length = length;
        engine->time = time;
    }
    // Marks the fake engine as playing by both flag and scripted state before the single tick, so
    // the update sees a playing track at ms.
    void play_at(qint64 ms) {
        engine->playing = true;
        engine->scripted_state = EngineState::Playing;
        engine->time = ms;
        tick();
    }
    // Holds the row as the user does, by moving onto it. A row past the end
    // is one whose line was deleted after the move.
    void hold(int row) {
        // Pads the list with blank lines until row exists, puts the current row beside it so one
        // move lands on row, then deletes the padding from the end. For example, hold(5) on three
        // lines adds three blanks, moves down from row 4 and deletes three times, which leaves the
        // original three lines.
        const QStringList lines = shown_lines();
        const int extra = std::max(0, row + 1 - int(lines.size()));
        if (extra > 0)
            put_lines(lines + QStringList(extra, QString()));
        // Row 0 has no row above it, so the move starts from row 1 and goes up.
        set_current_row(*list(), row > 0 ? row - 1 : 1);
        trigger(row > 0 ? "move_down" : "move_up");
        for (int i = 0; i < extra; ++i) {
            set_current_row(*list(), row_count(*list()) - 1);
            trigger("delete_line");
        }
        // The moves and deletions must leave the text as it was, or the test would go on to check
        // a different song.
        if (shown_lines() != lines)
            qFatal("the lines changed while holding a row");
    }
    // The hold ends as when its time is up.
    void release_hold() { QMetaObject::invokeMethod(find<QTimer>("line_hold_timer"), "timeout"); }
    // Sets the line's text through the edit field, as a user types it.
    void edit_line(int row, const QString& text) {
        set_current_row(*list(), row);
        edit_field()->setText(text);
        trigger("apply_edit");
    }
    QSlider* slider() const { return find<QSlider>("position_slider"); }
    WaveformView* wave() const { return find<WaveformView>("waveform_view"); }
    QString clock() const { return find<QLabel>("clock")->text(); }
};

// Relative luminance of an sRGB colour as WCAG defines it: each channel is linearised, then the
// channels are weighted, green most heavily.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// WCAG contrast ratio, from 1 for equal colours up to 21 for black on white, since (1 + 0.05) / (0
// + 0.05) = 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// At 4000 ms only rows 0 and 3 have tags at or before the position, so row 3 plays even though it
// sits below the later-tagged row 2. At 500 ms no row qualifies.
const QStringList SONG = {
    "[00:01.00]first", // 0
    "untagged",        // 1
    "[00:05.00]third", // 2
    "[00:03.00]early", // 3: out of order
    "[00:10.00]last",  // 4
};

} // namespace

class TestTick : public QObject {
    Q_OBJECT

    IsolatedSettings isolated;

  private slots:
    // Three states in which the tick must change nothing: no open track, a length of zero, and an
    // unknown length of -1.
    void early_exits_update_nothing_data() {
        QTest::addColumn<bool>("track");
        QTest::addColumn<qint64>("length");
        QTest::newRow("no track") << false << qint64(10000);
        QTest::newRow("duration 0") << true << qint64(0);
        QTest::newRow("duration unknown") << true << qint64(-1);
    }
    void early_exits_update_nothing() {
        QFETCH(bool, track);
        QFETCH(qint64, length);
        TrackWindow w(length, 5000, track);
        w.put_lines(SONG);
        {
            // Blocks the slider's signals so the marker value 123 reaches no connected slot; the
            // test then shows whether the tick wrote to the slider at all.
            const QSignalBlocker blocker(w.slider());
            w.slider()->setValue(123);
        }
        w.play_at(5000);
        QCOMPARE(w.slider()->value(), 123);
        QCOMPARE(w.wave()->playhead(), std::nullopt);
        // The clock keeps its zeroed text instead of showing the 5 s position.
        QCOMPARE(w.clock(), "00:00 / 00:00");
        QCOMPARE(w.playing_line(), std::nullopt);
    }

    // Where the playhead is drawn for a share of the track is the waveform
    // view's own test.
    void slider_and_playhead_follow_the_ratio_data() {
        // The slider is expected to run from 0 to 1000 while the playhead gets the exact share.
        // For example, 9999 of 10000 ms gives 999 on the slider but 0.9999 on the playhead, and
        // times outside the track clamp to 0 or 1000.
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("slider");
        QTest::addColumn<double>("share");
        QTest::newRow("start") << qint64(0) << 0 << 0.0;
        QTest::newRow("half-way") << qint64(5000) << 500 << 0.5;
        QTest::newRow("just short of the end") << qint64(9999) << 999 << 0.9999;
        QTest::newRow("at the end") << qint64(10000) << 1000 << 1.0;
        QTest::newRow("past the end") << qint64(12000) << 1000 << 1.0;
        QTest::newRow("negative") << qint64(-300) << 0 << 0.0;
    }
    void slider_and_playhead_follow_the_ratio() {
        QFETCH(qint64, time);
        QFETCH(int, slider);
        QFETCH(double, share);
        TrackWindow w(10000, time);
        // No valueChanged signal and no set_time call together show that the tick's move of the
        // slider does not feed back into a seek.
        QSignalSpy moved(w.slider(), &QSlider::valueChanged);
        w.engine->calls.clear();
        w.tick();
        QCOMPARE(w.slider()->value(), slider);
        QCOMPARE(moved.count(), 0);
        QVERIFY(w.engine->calls.filter("set_time").isEmpty());
        QVERIFY(w.wave()->playhead().has_value());
        QCOMPARE(*w.wave()->playhead(), share);
    }

    void clock_shows_position_and_duration() {
        // 245000 ms is 4:05 and 83456 ms is 1:23.456, so the clock drops the fraction rather than
        // rounding it.
        TrackWindow w(245000, 83456);
        w.tick();
        QCOMPARE(w.clock(), "01:23 / 04:05");
    }

    // The engine is not playing here. Skipping moves the fake engine's time from 1000 to 6000 ms,
    // and only the next tick carries that to the slider (600), the playhead (0.6) and the clock.
    void paused_seek_shows_at_the_next_tick() {
        TrackWindow w(10000, 1000);
        w.tick();
        QCOMPARE(w.slider()->value(), 100);
        w.trigger("skip_forward");
        w.tick();
        QCOMPARE(w.slider()->value(), 600);
        QCOMPARE(w.wave()->playhead(), std::optional<double>(0.6));
        QCOMPARE(w.clock(), "00:06 / 00:10");
    }

    // The playing line must be worked out again whenever the lines change, even when the row count
    // stays the same. At 2000 ms row 0 plays; stamping row 1 at 1.5 s makes row 1 the latest tag
    // in reach.
    void lines_changed_between_ticks_are_seen() {
        TrackWindow w(60000);
        w.put_lines({"[00:01.00]a", "b", "[00:09.00]c"});
        w.play_at(2000);
        QCOMPARE(w.playing_line(), std::optional<int>(0));
        // Stamped in place.
        w.edit_line(1, "[00:01.50]b");
        w.tick();
        QCOMPARE(w.playing_line(), std::optional<int>(1));
        // Replaced by a list of the same length.
        w.put_lines({"[00:01.00]a", "[00:01.20]b", "[00:01.90]c", "[00:01.95]d"});
        // Deleting row 3 leaves three lines, the same count as before, all tagged before 2 s, so
        // row 2 plays.
        set_current_row(*w.list(), 3);
        w.trigger("delete_line");
        w.tick();
        QCOMPARE(w.playing_line(), std::optional<int>(2));
        // Undo puts the deleted last line back at the end.
        w.trigger("undo");
        w.tick();
        QCOMPARE(w.playing_line(), std::optional<int>(3));
        w.trigger("delete_line");
        w.tick();
        QCOMPARE(w.playing_line(), std::optional<int>(2));
    }

    // The tag times are kept between ticks and only partly read again after
    // an edit; whatever the edits, the line shown must be the one a full read
    // of the list gives.
    void kept_tag_times_match_a_full_read_after_any_edits() {
        // The fixed seed makes a failing sequence of edits repeat exactly on every run.
        TrackWindow w(600000);
        QRandomGenerator random(20240611);
        const auto random_line = [&random]() -> QString {
            switch (random.bounded(4)) {
            case 0:
                return QString(); // blank lines share no buffer
            case 1:
                return "no tag";
            default:
                return ms_to_tag(random.bounded(60000)) + "line";
            }
        };
        QStringList start;
        for (int i = 0; i < 30; ++i)
            start << random_line();
        w.put_lines(start);
        // Each of the 400 steps makes one random insert, delete, edit or no change, then compares
        // the tick's playing line with a full scan of the shown lines.
        for (int step = 0; step < 400; ++step) {
            const int count = row_count(*w.list());
            // An empty list has no row to pick, so only case 0 can be drawn: an insertion with no
            // current row.
            const int row = count == 0 ? 0 : int(random.bounded(count));
            switch (random.bounded(count == 0 ? 1 : 4)) {
            case 0: {
                set_current_row(*w.list(), count == 0 ? -1 : row);
                w.trigger("insert_line");
                // An inserted line starts blank, so only a non-empty text needs an edit.
                if (const QString text = random_line(); !text.isEmpty())
                    w.edit_line(row, text);
                break;
            }
            case 1:
                set_current_row(*w.list(), row);
                w.trigger("delete_line");
                break;
            case 2:
                w.edit_line(row, random_line());
                break;
            default:
                break; // no edit: the kept times are reused as they are
            }
            const QStringList lines = w.shown_lines();
            // Positions reach 65000 ms, past the latest possible tag of 59999 ms. They can also
            // fall before every tag, in which case the expected line stays empty.
            const qint64 position = random.bounded(65000);
            std::optional<int> expected;
            for (int r = 0; r < lines.size(); ++r) {
                if (const auto t = first_tag_to_ms(lines[r]); t && *t <= position)
                    expected = r;
            }
            w.play_at(position);
            QCOMPARE(w.playing_line(), expected);
        }
    }

    // The highlight must come from drawing alone. Through moves between rows and a stop, the
    // current row, the selection, the edit field's text and the model's background data all stay
    // untouched.
    void highlight_leaves_selection_and_edit_field_alone() {
        TrackWindow w(60000);
        w.put_lines(SONG);
        set_current_row(*w.list(), 2);
        w.edit_field()->setText("typing");
        QSignalSpy selection(w.list()->selectionModel(), &QItemSelectionModel::selectionChanged);
        QSignalSpy current(w.list()->selectionModel(), &QItemSelectionModel::currentChanged);
        for (qint64 position : {1000, 3000, 10000, 500})
            w.play_at(position);
        // Stopping the engine and ticking again also covers the clearing of the highlight.
        w.engine->playing = false;
        w.tick();
        QCOMPARE(current_row(*w.list()), 2);
        QCOMPARE(selected_rows(*w.list()), QList<int>{2});
        QCOMPARE(w.edit_field()->text(), "typing");
        QCOMPARE(selection.count(), 0);
        QCOMPARE(current.count(), 0);
        for (int r = 0; r < SONG.size(); ++r)
            QCOMPARE(w.list()->model()->index(r, 0).data(Qt::BackgroundRole), QVariant());
    }

    // The playing row shows the bar colour at its left edge and the tint further right. Once the
    // mark moves on, the row returns to the base colour, and the bar still shows on the selected
    // row.
    void highlight_is_painted_and_shows_on_the_selected_row() {
        TrackWindow w(60000);
        w.put_lines(SONG);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QListView* list = w.list();
        set_current_row(*list, 3);
        const auto pixel_in_row = [list](int row, int x) {
            const QImage image = list->viewport()->grab().toImage();
            return image.pixelColor(x, row_rect(*list, row).center().y());
        };
        // A point near the right edge, away from x = 1 where the bar colour is sampled, picks up
        // the tint.
        const int far_right = list->viewport()->width() - 5;
        const QColor base = list->palette().color(QPalette::Base);

        w.play_at(1000);
        QCOMPARE(pixel_in_row(0, 1), LyricLineDelegate::bar_colour());
        QCOMPARE(pixel_in_row(0, far_right), LyricLineDelegate::tint_for(list->palette()));
        // Row 1 is untagged and not playing, so it keeps the plain base colour.
        QCOMPARE(pixel_in_row(1, far_right), base);

        w.play_at(4000); // row 3, the selected one
        QCOMPARE(pixel_in_row(3, 1), LyricLineDelegate::bar_colour());
        QCOMPARE(pixel_in_row(0, 1), base);
        QCOMPARE(pixel_in_row(0, far_right), base);

        w.engine->playing = false;
        w.tick();
        // After playback stops, the bar colour is gone from row 3.
        QVERIFY(pixel_in_row(3, 1) != LyricLineDelegate::bar_colour());
        w.window->hide();
    }

    // The selection colour covers the tint on the selected row; the playing
    // line must still show there, in light and dark palettes.
    void playing_line_shows_on_the_selected_row_data() {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("highlight");
        QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black) << QColor("#308cc6");
        QTest::newRow("dark") << QColor("#2a2a2a") << QColor(Qt::white) << QColor("#2a82da");
    }
    void playing_line_shows_on_the_selected_row() {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QFETCH(QColor, highlight);
        TrackWindow w(60000);
        w.put_lines(SONG);
        QListView* list = w.list();
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Highlight, highlight);
        list->setPalette(palette);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        list->setCurrentIndex(list->model()->index(3, 0));
        // Samples the top edge at the row's horizontal middle. On the selected row, this pixel is
        // expected to show the bar colour only while that row is the playing line.
        const auto edge_pixel = [list](int row) {
            const QImage image = list->viewport()->grab().toImage();
            const QRect r = list->visualRect(list->model()->index(row, 0));
            return image.pixelColor(r.center().x(), r.top());
        };
        // Recorded before playback, so the last check can show that the selected row returns
        // exactly to its earlier look.
        const QColor selected_unmarked = edge_pixel(3);
        QVERIFY(selected_unmarked != LyricLineDelegate::bar_colour());

        w.play_at(4000); // row 3, the selected one, is the playing line
        QCOMPARE(edge_pixel(3), LyricLineDelegate::bar_colour());
        w.release_hold(); // selecting a row holds it as the playing line a while
        w.play_at(1000);  // the mark moves on and leaves the selection as it was
        QCOMPARE(w.playing_line(), std::optional<int>(0));
        QCOMPARE(edge_pixel(3), selected_unmarked);
        w.window->hide();
    }

    void tint_is_readable_and_unlike_the_selection_data() {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("highlight");
        QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black) << QColor("#308cc6");
        QTest::newRow("dark") << QColor("#2a2a2a") << QColor(Qt::white) << QColor("#2a82da");
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white) << QColor("#3daee9");
        QTest::newRow("light grey") << QColor("#efefef") << QColor("#202020") << QColor("#0078d7");
    }
    // Checks the tint on its own: text on it must reach a contrast of at least 4.5, the WCAG AA
    // level for normal text. It must also differ from the base, and its hue must lie more than 60
    // degrees from the selection's.
    void tint_is_readable_and_unlike_the_selection() {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QFETCH(QColor, highlight);
        QPalette palette;
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Highlight, highlight);
        const QColor tint = LyricLineDelegate::tint_for(palette);
        QVERIFY2(contrast(tint, text) >= 4.5, qPrintable(tint.name()));
        QVERIFY(tint != base);
        QVERIFY(std::abs(tint.hue() - highlight.hue()) > 60);
    }

    void list_follows_playback_unless_held() {
        TrackWindow w(400000);
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QString("[%1:%2.00]line %3")
                         .arg(i / 60, 2, 10, QChar('0'))
                         .arg(i % 60, 2, 10, QChar('0'))
                         .arg(i);
        w.put_lines(lines);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QListView* list = w.list();
        const auto visible = [list](int row) {
            return list->viewport()->rect().contains(row_rect(*list, row));
        };

        w.play_at(200500);
        QCOMPARE(w.playing_line(), std::optional<int>(200));
        QVERIFY(visible(200));

        // While row 250 is held, scrolling to the top and then playing on must leave the scroll
        // bar at 0, even though row 250 becomes the playing line.
        w.hold(250);
        list->scrollToTop();
        w.play_at(250500);
        QCOMPARE(w.playing_line(), std::optional<int>(250));
        QCOMPARE(list->verticalScrollBar()->value(), 0);

        // Once the hold ends, playback at 150.5 s must bring row 150 back into view.
        w.release_hold();
        w.play_at(150500);
        QVERIFY(visible(150));
        w.window->hide();
    }
};

// QTEST_MAIN supplies main, which runs each private slot as a test, with each _data slot giving
// the rows for the test of the same name.
QTEST_MAIN(TestTick)
#include "test_tick.moc"
