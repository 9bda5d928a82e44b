#include "app/current_line_marker.h"
#include "lyrics/time_tag.h"
#include "playback/audio_player.h"
// Before the harness, which clicks buttons without including their class.
#include <QAbstractButton>

#include "tests/support/window_harness.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

const QColor PICTURE_COLOUR(20, 40, 60);

QPixmap picture() {
    QPixmap pix(1000, 220);
    pix.fill(PICTURE_COLOUR);
    return pix;
}

// A window with a track open and its picture made.
struct TrackWindow : WindowUnderTest {
    explicit TrackWindow(qint64 length = 10000, qint64 time = 0) {
        window->audio_path = "x.mp3";
        window->wave_bg_pix = picture();
        engine->length = length;
        engine->time = time;
    }
    void play_at(qint64 ms) {
        engine->playing = true;
        engine->scripted_state = EngineState::Playing;
        engine->time = ms;
        window->on_tick();
    }
    void set_lines(const QStringList& lines) {
        window->lines = lines;
        window->list_widget->clear();
        window->list_widget->addItems(lines);
    }
    void hold(int row) {
        window->manual_select = true;
        window->manual_index = row;
    }
    CurrentLineMarker* marker() const {
        return qobject_cast<CurrentLineMarker*>(window->list_widget->itemDelegate());
    }
};

// Answers each length and time query from its own queue; the last answer
// repeats once a queue runs dry.
class SequencedEngine : public FakeEngine {
  public:
    mutable std::deque<qint64> lengths;
    mutable std::deque<qint64> times;

    qint64 length_ms() const override { return next(lengths); }
    qint64 time_ms() const override { return next(times); }

  private:
    static qint64 next(std::deque<qint64>& answers) {
        const qint64 answer = answers.front();
        if (answers.size() > 1)
            answers.pop_front();
        return answer;
    }
};

// The columns of the middle row that the playhead painted red.
QList<int> red_columns(const QPixmap& pix) {
    const QImage image = pix.toImage();
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, image.height() / 2) == QColor(Qt::red))
            columns << x;
    }
    return columns;
}

// A 4-pixel pen centred on x covers x-2 to x+1, cut at the picture's edges.
QList<int> playhead_columns(int x) {
    QList<int> columns;
    for (int c = std::max(0, x - 2); c <= std::min(999, x + 1); ++c)
        columns << c;
    return columns;
}

double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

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
    void early_exits_update_nothing_data() {
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<bool>("with_picture");
        QTest::addColumn<bool>("null_picture");
        QTest::addColumn<qint64>("length");
        QTest::newRow("no track") << std::optional<QString>() << true << false << qint64(10000);
        QTest::newRow("empty path") << std::optional<QString>("") << true << false << qint64(10000);
        QTest::newRow("no picture")
            << std::optional<QString>("x.mp3") << false << false << qint64(10000);
        QTest::newRow("null picture")
            << std::optional<QString>("x.mp3") << true << true << qint64(10000);
        QTest::newRow("duration 0")
            << std::optional<QString>("x.mp3") << true << false << qint64(0);
        QTest::newRow("duration unknown")
            << std::optional<QString>("x.mp3") << true << false << qint64(-1);
    }
    void early_exits_update_nothing() {
        QFETCH(std::optional<QString>, path);
        QFETCH(bool, with_picture);
        QFETCH(bool, null_picture);
        QFETCH(qint64, length);
        TrackWindow w(length, 5000);
        w.window->audio_path = path;
        if (!with_picture)
            w.window->wave_bg_pix.reset();
        else if (null_picture)
            w.window->wave_bg_pix = QPixmap();
        w.set_lines(SONG);
        {
            const QSignalBlocker blocker(w.window->slider);
            w.window->slider->setValue(123);
        }
        w.play_at(5000);
        QCOMPARE(w.window->slider->value(), 123);
        QVERIFY(w.window->wave_label->pixmap().isNull());
        QCOMPARE(w.window->time_label->text(), "00:00 / 00:00");
        QCOMPARE(w.window->shown_current_line(), std::nullopt);
    }

    void slider_and_playhead_follow_the_ratio_data() {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("x");
        QTest::newRow("start") << qint64(0) << 0 << 0;
        QTest::newRow("half-way") << qint64(5000) << 500 << 499;
        QTest::newRow("just short of the end") << qint64(9999) << 999 << 998;
        QTest::newRow("at the end") << qint64(10000) << 1000 << 999;
        QTest::newRow("past the end") << qint64(12000) << 1000 << 999;
        QTest::newRow("negative") << qint64(-300) << 0 << 0;
    }
    void slider_and_playhead_follow_the_ratio() {
        QFETCH(qint64, time);
        QFETCH(int, slider);
        QFETCH(int, x);
        TrackWindow w(10000, time);
        QSignalSpy moved(w.window->slider, &QSlider::valueChanged);
        w.window->on_tick();
        QCOMPARE(w.window->slider->value(), slider);
        QCOMPARE(moved.count(), 0);
        QVERIFY(w.engine->calls.filter("set_time").isEmpty());
        const QPixmap shown = w.window->wave_label->pixmap();
        QCOMPARE(shown.size(), QSize(1000, 220));
        QCOMPARE(red_columns(shown), playhead_columns(x));
        const QImage top_to_bottom = shown.toImage();
        QCOMPARE(top_to_bottom.pixelColor(x, 0), QColor(Qt::red));
        QCOMPARE(top_to_bottom.pixelColor(x, 219), QColor(Qt::red));
        // The stored picture is never drawn on.
        QCOMPARE(red_columns(*w.window->wave_bg_pix), QList<int>());
    }

    void clock_shows_position_and_duration() {
        TrackWindow w(245000, 83456);
        w.window->on_tick();
        QCOMPARE(w.window->time_label->text(), "01:23 / 04:05");
    }

    // The slider and playhead use the first pair of readings, the clock the
    // second, and a second duration of 0 or less shows as 00:00.
    void clock_reads_the_player_again() {
        auto owned = std::make_unique<SequencedEngine>();
        SequencedEngine* engine = owned.get();
        engine->lengths = {10000, 0};
        engine->times = {5000, 65000};
        MainWindow window(std::move(owned));
        window.audio_path = "x.mp3";
        window.wave_bg_pix = picture();
        window.on_tick();
        QCOMPARE(window.slider->value(), 500);
        QCOMPARE(red_columns(window.wave_label->pixmap()), playhead_columns(499));
        QCOMPARE(window.time_label->text(), "01:05 / 00:00");
    }

    void paused_seek_shows_at_the_next_tick() {
        TrackWindow w(10000, 1000);
        w.window->on_tick();
        QCOMPARE(w.window->slider->value(), 100);
        w.window->skip_seconds(5);
        w.window->on_tick();
        QCOMPARE(w.window->slider->value(), 600);
        QCOMPARE(red_columns(w.window->wave_label->pixmap()), playhead_columns(599));
        QCOMPARE(w.window->time_label->text(), "00:06 / 00:10");
    }

    void current_line_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("still_held");
        QTest::addColumn<int>("next_tick");
        QTest::newRow("before the first tag") << qint64(500) << -1 << -1 << false << -1;
        QTest::newRow("exactly at a tag") << qint64(1000) << -1 << 0 << false << 0;
        QTest::newRow("untagged row skipped") << qint64(2000) << -1 << 0 << false << 0;
        QTest::newRow("out of order, last in the list wins")
            << qint64(4000) << -1 << 3 << false << 3;
        QTest::newRow("later tag earlier in the list loses")
            << qint64(6000) << -1 << 3 << false << 3;
        QTest::newRow("after the last tag") << qint64(20000) << -1 << 4 << false << 4;
        QTest::newRow("held before the next line starts") << qint64(4000) << 1 << 1 << true << 1;
        QTest::newRow("held row shown in the tick that ends the hold")
            << qint64(5000) << 1 << 1 << false << 3;
        QTest::newRow("row 0 can be held") << qint64(9000) << 0 << 0 << true << 0;
        QTest::newRow("next row without a tag never ends the hold")
            << qint64(20000) << 0 << 0 << true << 0;
        QTest::newRow("hold past the end shows nothing and stays")
            << qint64(6000) << 7 << -1 << true << -1;
        QTest::newRow("held last row") << qint64(1000) << 4 << 4 << true << 4;
    }
    void current_line() {
        QFETCH(qint64, position);
        QFETCH(int, held);
        QFETCH(int, current);
        QFETCH(bool, still_held);
        QFETCH(int, next_tick);
        const auto row = [](int r) { return r < 0 ? std::nullopt : std::optional<int>(r); };
        TrackWindow w(60000);
        w.set_lines(SONG);
        if (held >= 0)
            w.hold(held);
        w.play_at(position);
        QCOMPARE(w.window->shown_current_line(), row(current));
        QCOMPARE(w.window->manual_select, still_held);
        QCOMPARE(w.window->manual_index.has_value(), still_held);
        w.window->on_tick();
        QCOMPARE(w.window->shown_current_line(), row(next_tick));
        // The marker is made by the first tick that has a line to show.
        const std::optional<int> marked = w.marker() ? w.marker()->row() : std::nullopt;
        QCOMPARE(marked, row(next_tick));
    }

    void a_hold_without_a_row_is_no_hold() {
        TrackWindow w(60000);
        w.set_lines(SONG);
        w.window->manual_select = true;
        w.play_at(2000);
        QCOMPARE(w.window->shown_current_line(), std::optional<int>(0));
        QVERIFY(w.window->manual_select);
    }

    void pausing_removes_the_highlight_and_leaves_the_hold() {
        TrackWindow w(60000);
        w.set_lines(SONG);
        w.play_at(2000);
        QCOMPARE(w.marker()->row(), std::optional<int>(0));
        w.hold(1);
        w.engine->playing = false;
        w.engine->time = 7000; // past the next line's start
        w.window->on_tick();
        QCOMPARE(w.window->shown_current_line(), std::nullopt);
        QCOMPARE(w.marker()->row(), std::nullopt);
        QVERIFY(w.window->manual_select);
        QCOMPARE(w.window->manual_index, std::optional<int>(1));
    }

    void lines_changed_between_ticks_are_seen() {
        TrackWindow w(60000);
        w.set_lines({"[00:01.00]a", "b", "[00:09.00]c"});
        w.play_at(2000);
        QCOMPARE(w.window->shown_current_line(), std::optional<int>(0));
        // Stamped in place, as Enter does.
        w.window->lines[1] = "[00:01.50]b";
        w.window->list_widget->item(1)->setText(w.window->lines[1]);
        w.window->on_tick();
        QCOMPARE(w.window->shown_current_line(), std::optional<int>(1));
        // Replaced by a list of the same length.
        w.set_lines({"[00:01.00]a", "[00:01.20]b", "[00:01.90]c"});
        w.window->on_tick();
        QCOMPARE(w.window->shown_current_line(), std::optional<int>(2));
        w.window->lines.append("[00:01.95]d");
        w.window->list_widget->addItem(w.window->lines.last());
        w.window->on_tick();
        QCOMPARE(w.window->shown_current_line(), std::optional<int>(3));
        w.window->lines.removeLast();
        delete w.window->list_widget->takeItem(3);
        w.window->on_tick();
        QCOMPARE(w.window->shown_current_line(), std::optional<int>(2));
    }

    // The tag times are kept between ticks and only partly read again after
    // an edit; whatever the edits, the line shown must be the one a full read
    // of the list gives.
    void kept_tag_times_match_a_full_read_after_any_edits() {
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
        w.set_lines(start);
        QStringList& lines = w.window->lines;
        QListWidget* list = w.window->list_widget;
        for (int step = 0; step < 400; ++step) {
            const int row = lines.isEmpty() ? 0 : int(random.bounded(lines.size()));
            switch (random.bounded(lines.isEmpty() ? 1 : 4)) {
            case 0:
                lines.insert(row, random_line());
                list->insertItem(row, lines[row]);
                break;
            case 1:
                lines.removeAt(row);
                delete list->takeItem(row);
                break;
            case 2:
                lines[row] = random_line();
                list->item(row)->setText(lines[row]);
                break;
            default:
                break; // no edit: the kept times are reused as they are
            }
            const qint64 position = random.bounded(65000);
            std::optional<int> expected;
            for (int r = 0; r < lines.size(); ++r) {
                if (const auto t = first_tag_to_ms(lines[r]); t && *t <= position)
                    expected = r;
            }
            w.play_at(position);
            QCOMPARE(w.window->shown_current_line(), expected);
        }
    }

    void highlight_leaves_selection_and_edit_field_alone() {
        TrackWindow w(60000);
        w.set_lines(SONG);
        w.window->list_widget->setCurrentRow(2);
        w.window->edit_line->setText("typing");
        QSignalSpy selection(w.window->list_widget, &QListWidget::itemSelectionChanged);
        QSignalSpy current(w.window->list_widget, &QListWidget::currentRowChanged);
        for (qint64 position : {1000, 3000, 10000, 500})
            w.play_at(position);
        w.engine->playing = false;
        w.window->on_tick();
        QCOMPARE(w.window->list_widget->currentRow(), 2);
        QCOMPARE(w.window->list_widget->selectedItems(),
                 QList<QListWidgetItem*>{w.window->list_widget->item(2)});
        QCOMPARE(w.window->edit_line->text(), "typing");
        QCOMPARE(selection.count(), 0);
        QCOMPARE(current.count(), 0);
        for (int r = 0; r < SONG.size(); ++r)
            QCOMPARE(w.window->list_widget->item(r)->data(Qt::BackgroundRole), QVariant());
    }

    void highlight_is_painted_and_shows_on_the_selected_row() {
        TrackWindow w(60000);
        w.set_lines(SONG);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QListWidget* list = w.window->list_widget;
        list->setCurrentRow(3);
        const auto pixel_in_row = [list](int row, int x) {
            const QImage image = list->viewport()->grab().toImage();
            return image.pixelColor(x, list->visualItemRect(list->item(row)).center().y());
        };
        const int far_right = list->viewport()->width() - 5;
        const QColor base = list->palette().color(QPalette::Base);

        w.play_at(1000);
        QCOMPARE(pixel_in_row(0, 1), CurrentLineMarker::bar_colour());
        QCOMPARE(pixel_in_row(0, far_right), CurrentLineMarker::tint_for(list->palette()));
        QCOMPARE(pixel_in_row(1, far_right), base);

        w.play_at(4000); // row 3, the selected one
        QCOMPARE(pixel_in_row(3, 1), CurrentLineMarker::bar_colour());
        QCOMPARE(pixel_in_row(0, 1), base);
        QCOMPARE(pixel_in_row(0, far_right), base);

        w.engine->playing = false;
        w.window->on_tick();
        QVERIFY(pixel_in_row(3, 1) != CurrentLineMarker::bar_colour());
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
    void tint_is_readable_and_unlike_the_selection() {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QFETCH(QColor, highlight);
        QPalette palette;
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Highlight, highlight);
        const QColor tint = CurrentLineMarker::tint_for(palette);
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
        w.set_lines(lines);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QListWidget* list = w.window->list_widget;
        const auto visible = [list](int row) {
            return list->viewport()->rect().contains(list->visualItemRect(list->item(row)));
        };

        w.play_at(200500);
        QCOMPARE(w.window->shown_current_line(), std::optional<int>(200));
        QVERIFY(visible(200));

        list->scrollToTop();
        w.hold(250);
        w.play_at(250500);
        QCOMPARE(w.window->shown_current_line(), std::optional<int>(250));
        QCOMPARE(list->verticalScrollBar()->value(), 0);

        w.window->manual_select = false;
        w.window->manual_index.reset();
        w.play_at(150500);
        QVERIFY(visible(150));
        w.window->hide();
    }
};

QTEST_MAIN(TestTick)
#include "test_tick.moc"
