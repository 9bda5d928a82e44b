// The zoomed strip in the window: where it sits, where it looks, and what
// dragging a tag, clicking, zooming and the stamp's onset snap do to the
// lines and to playback.
#include "app/detail_strip.h"
#include "app/footer_bar.h"
#include "tests/support/window_harness.h"
#include "waveform/track_peaks.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

namespace {

constexpr qint64 TRACK_MS = 120'000;
constexpr int RATE = 8000;
// Where the stand-in track's sounds start.
const std::vector<qint64> ONSETS_MS = {2000, 3480, 5500, 6520, 9000};

// A read that returns at once: quiet sound with the onsets above.
TrackPeaks stand_in_track(const QString& path) {
    TrackPeaks peaks;
    peaks.path = path;
    peaks.sample_rate = RATE;
    peaks.sample_count = TRACK_MS * RATE / 1000;
    peaks.block_size = 1024;
    peaks.block_min.assign(std::size_t(peaks.sample_count / 1024), -0.1f);
    peaks.block_max.assign(std::size_t(peaks.sample_count / 1024), 0.1f);
    const auto blocks = std::size_t(peaks.sample_count / DetailPeaks::BLOCK_SAMPLES);
    peaks.detail.block_min.assign(blocks, -3000);
    peaks.detail.block_max.assign(blocks, 3000);
    peaks.onsets_ms = ONSETS_MS;
    return peaks;
}

struct StripWindow {
    StripWindow() {
        t.window->set_track_reader(
            [](const QString& path, const ReadControl&) -> std::expected<TrackPeaks, TrackError> {
                return stand_in_track(path);
            });
        t.engine->length = TRACK_MS;
        t.engine->time = 0;
        t.open_track(QStringLiteral("song.mp3"));
        t.tick();
    }
    DetailStrip* strip() const { return t.find<DetailStrip>(QStringLiteral("detail_strip")); }
    // Where a time is drawn, in the strip's pixels.
    int x_of(qint64 ms) const {
        return int(std::lround((double(ms) - strip()->left_ms()) * strip()->width() /
                               double(strip()->span_ms())));
    }
    void paused_at(int row) const {
        t.engine->playing = false;
        t.tick();
        set_current_row(*t.list(), row);
    }

    WindowUnderTest t;
};

void move_mouse(QWidget* widget, int x, Qt::KeyboardModifiers modifiers) {
    const QPointF at(x, widget->height() / 2);
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     modifiers);
    QApplication::sendEvent(widget, &move);
}

void wheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(widget->width() / 3.0, widget->height() / 2);
    QWheelEvent turn(at, widget->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, modifiers,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &turn);
}

} // namespace

class TestDetailStrip : public QObject {
    Q_OBJECT

  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Across the window's width between the panes and the footer, at least
    // 120 pixels tall at the window's own size; reached with Tab.
    void spans_the_window_between_panes_and_footer() {
        StripWindow w;
        QVERIFY(show_and_activate(*w.t.window));
        DetailStrip* strip = w.strip();
        const QWidget* central = w.t.window->centralWidget();
        const auto* panes = w.t.find<QSplitter>(QStringLiteral("panes"));
        const auto* footer = w.t.window->findChild<FooterBar*>();
        QCOMPARE(w.t.window->size(), QSize(1200, 760));
        QVERIFY2(strip->height() >= 120, qPrintable(QString::number(strip->height())));
        QVERIFY2(strip->width() >= central->width() - 30,
                 qPrintable(QString::number(strip->width())));
        const QPoint top = strip->mapTo(central, QPoint(0, 0));
        QVERIFY(top.y() >= panes->geometry().bottom());
        QVERIFY(top.y() + strip->height() <= footer->geometry().top());
        QCOMPARE(strip->accessibleName(), QStringLiteral("詳細波形"));
        // The header fields scroll only on a shorter window: here they are whole.
        QVERIFY(!w.t.find<QScrollArea>(QStringLiteral("header_scroll"))
                     ->verticalScrollBar()
                     ->isVisible());
        QVERIFY(strip->focusPolicy() & Qt::TabFocus);
    }

    // Playing, the playhead stays a third of the way in; paused, a line
    // selected shows its tag a second from the left edge, and the edges'
    // times are the strip's description.
    void follows_playback_and_shows_the_selected_line() {
        StripWindow w;
        w.t.put_lines({"[00:06.00]first", "second"});
        w.t.engine->playing = true;
        w.t.engine->time = 20'000;
        w.t.tick();
        QCOMPARE(w.strip()->left_ms(), 20'000 - 8000 / 3.0);
        QCOMPARE(w.strip()->accessibleDescription(), QStringLiteral("00:17.33–00:25.33"));

        w.paused_at(0);
        QCOMPARE(w.strip()->left_ms(), 5000.0);
        QCOMPARE(w.strip()->accessibleDescription(), QStringLiteral("00:05.00–00:13.00"));
        // A line without a tag leaves the view where it is.
        set_current_row(*w.t.list(), 1);
        QCOMPARE(w.strip()->left_ms(), 5000.0);
        // A skip that takes the playhead out of sight brings it back.
        w.t.engine->time = 40'000;
        w.t.tick();
        QVERIFY(w.strip()->left_ms() <= 40'000 && w.strip()->left_ms() + 8000 >= 40'000);
    }

    void dragging_a_tag_moves_it_as_one_step_data() {
        QTest::addColumn<qint64>("aim_ms");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("line_after");
        // The second line is at 00:06.00, between 00:04.00 and 00:08.00; an
        // onset is at 6.52 and one at 5.50.
        QTest::newRow("caught by an onset") << qint64(6540) << false << "[00:06.52]second";
        QTest::newRow("Shift: not caught") << qint64(6300) << true << "[00:06.30]second";
        QTest::newRow("no onset near") << qint64(7000) << false << "[00:07.00]second";
        QTest::newRow("stops before the next line") << qint64(9500) << false << "[00:07.99]second";
        QTest::newRow("stops after the previous line")
            << qint64(2500) << false << "[00:04.01]second";
    }

    void dragging_a_tag_moves_it_as_one_step() {
        QFETCH(qint64, aim_ms);
        QFETCH(bool, shift);
        QFETCH(QString, line_after);
        StripWindow w;
        QVERIFY(show_and_activate(*w.t.window));
        const QStringList lines{"[00:04.00]first", "[00:06.00]second", "[00:08.00]third"};
        w.t.put_lines(lines);
        w.paused_at(1);
        DetailStrip* strip = w.strip();
        // Zoomed in to 2 s, a pixel is under 2 ms: the aim lands on its hundredth.
        strip->set_span_ms(DetailStrip::MIN_SPAN_MS);
        strip->show_selected_line(std::nullopt, std::nullopt);
        w.paused_at(1);
        const int from_x = w.x_of(6000);
        const int to_x =
            from_x +
            int(std::lround(double(aim_ms - 6000) * strip->width() / double(strip->span_ms())));
        w.t.engine->calls.clear();
        QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(from_x, strip->height() / 2));
        move_mouse(strip, (from_x + to_x) / 2, shift ? Qt::ShiftModifier : Qt::NoModifier);
        move_mouse(strip, to_x, shift ? Qt::ShiftModifier : Qt::NoModifier);
        // Shown while dragging, written only when let go.
        QVERIFY(strip->dragged_to_ms());
        QCOMPARE(w.t.shown_lines().at(1), lines.at(1));
        QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(to_x, strip->height() / 2));

        QCOMPARE(w.t.shown_lines().at(1), line_after);
        // Heard from a second before the new time.
        const qint64 moved_to = first_tag_of(line_after);
        QVERIFY2(w.t.engine->calls.contains(QStringLiteral("set_time:%1").arg(moved_to - 1000)),
                 qPrintable(w.t.engine->calls.join(' ')));
        QVERIFY(w.t.engine->playing);
        w.t.trigger(QStringLiteral("undo"));
        QCOMPARE(w.t.shown_lines(), lines);
    }

    // A line tag drags its units along; a unit's end drags alone.
    void word_mode_handles_move_units() {
        StripWindow w;
        QVERIFY(show_and_activate(*w.t.window));
        w.t.put_lines({"[00:01.00]<00:01.00>夜<00:01.40>明<00:01.80>け<00:02.30>"});
        w.t.trigger(QStringLiteral("word_mode"));
        w.paused_at(0);
        DetailStrip* strip = w.strip();
        const int y = strip->height() / 2;
        const auto drag = [&](qint64 from_ms, qint64 to_ms) {
            QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(w.x_of(from_ms), y));
            move_mouse(strip, w.x_of(to_ms), Qt::ShiftModifier);
            QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(w.x_of(to_ms), y));
        };
        strip->set_span_ms(DetailStrip::MIN_SPAN_MS);
        w.t.engine->playing = false;
        w.t.tick();
        drag(2300, 2600);
        QCOMPARE(w.t.shown_lines().at(0),
                 "[00:01.00]<00:01.00>夜<00:01.40>明<00:01.80>け<00:02.60>");
        drag(1000, 1200);
        QCOMPARE(w.t.shown_lines().at(0),
                 "[00:01.20]<00:01.20>夜<00:01.60>明<00:02.00>け<00:02.80>");
    }

    // A handle's tooltip names its line (its words, without their tags) and
    // its time.
    void handles_name_their_lines() {
        StripWindow w;
        QVERIFY(show_and_activate(*w.t.window));
        w.t.put_lines({"[00:04.00]first", "[00:06.00]<00:06.00>second <00:06.50>line"});
        w.paused_at(1);
        DetailStrip* strip = w.strip();
        const QPoint at(w.x_of(6000), strip->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, strip->mapToGlobal(at));
        QApplication::sendEvent(strip, &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("2 行目: second line (00:06.00)"));
    }

    // A click away from the handles seeks to the time under it.
    void click_on_empty_space_seeks() {
        StripWindow w;
        QVERIFY(show_and_activate(*w.t.window));
        w.paused_at(0);
        w.t.engine->calls.clear();
        const int x = w.x_of(3000);
        QTest::mouseClick(w.strip(), Qt::LeftButton, {}, QPoint(x, w.strip()->height() / 2));
        QCOMPARE(w.t.engine->calls.size(), 1);
        const qint64 sought = w.t.engine->calls.first().section(':', 1).toLongLong();
        QVERIFY2(std::abs(sought - 3000) <= 8000 / w.strip()->width() + 1,
                 qPrintable(w.t.engine->calls.first()));
    }

    // Ctrl+wheel and + / - zoom between 2 s and 60 s; the wheel alone
    // moves through a paused track.
    void zooms_within_its_bounds() {
        StripWindow w;
        QVERIFY(show_and_activate(*w.t.window));
        DetailStrip* strip = w.strip();
        wheel(strip, 120, Qt::ControlModifier);
        QCOMPARE(strip->span_ms(), 6400);
        strip->setFocus();
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(strip, Qt::Key_Minus);
        QCOMPARE(strip->span_ms(), DetailStrip::MAX_SPAN_MS);
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(strip, Qt::Key_Plus);
        QCOMPARE(strip->span_ms(), DetailStrip::MIN_SPAN_MS);
        const double left = strip->left_ms();
        wheel(strip, -120, Qt::NoModifier);
        QCOMPARE(strip->left_ms(), left + 200);
    }

    void stamps_snap_to_an_onset_when_asked_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("within");
        QTest::addColumn<qint64>("heard");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("said");
        QTest::newRow("off") << false << 60 << qint64(5460) << "[00:05.46]"
                             << "";
        QTest::newRow("onset after") << true << 60 << qint64(5460) << "[00:05.50]"
                                     << "オンセットに合わせて +40 ms 動かしました";
        QTest::newRow("onset before") << true << 60 << qint64(6570) << "[00:06.52]"
                                      << "オンセットに合わせて -50 ms 動かしました";
        QTest::newRow("none within") << true << 30 << qint64(5460) << "[00:05.46]"
                                     << "";
    }

    void stamps_snap_to_an_onset_when_asked() {
        QFETCH(bool, on);
        QFETCH(int, within);
        QFETCH(qint64, heard);
        QFETCH(QString, tag);
        QFETCH(QString, said);
        QSettings store = IsolatedSettings::store();
        store.setValue(settings_keys::SNAP_STAMPS_TO_ONSETS.name, on ? 1 : 0);
        store.setValue(settings_keys::ONSET_SNAP_MS.name, within);
        StripWindow w;
        w.t.put_lines({"line", "next"});
        set_current_row(*w.t.list(), 0);
        w.t.engine->time = heard;
        w.t.window->statusBar()->clearMessage();
        w.t.trigger(QStringLiteral("stamp_time"));
        QCOMPARE(w.t.shown_lines().at(0), tag + "line");
        QCOMPARE(w.t.status(), said);
        // The move goes back with the stamp.
        w.t.trigger(QStringLiteral("undo"));
        QCOMPARE(w.t.shown_lines().at(0), QStringLiteral("line"));
    }

  private:
    static qint64 first_tag_of(const QString& line) {
        return line.mid(1, 2).toLongLong() * 60'000 + line.mid(4, 2).toLongLong() * 1000 +
               line.mid(7, 2).toLongLong() * 10;
    }

    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(TestDetailStrip)
#include "test_detail_strip.moc"
