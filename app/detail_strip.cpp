/*
 * Draws a close-up of the track that can be zoomed, with its onsets and timing handles, and turns
 * mouse, wheel and key input into seeks, zooms and handle drags. The view rests on two numbers:
 * left, the time in ms at the left edge, which may be negative, and span, the ms across the width.
 * x_of and ms_at convert between these times and pixels, and each change of view goes through
 * set_left or zoom, which refresh the accessible description and repaint. show_playback and
 * show_selected_line decide where the view stands. A drag lives in drag from press to release and
 * is only reported, as handle_dropped, on release; dropped_row then keeps the selection change
 * that follows from moving the view.
 */
#include "app/detail_strip.h"

#include "lyrics/time_tag.h"
#include "lyrics/word_timing.h"
#include "waveform/onset_snap.h"
#include "waveform/track_peaks.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Height in pixels of the top band where line tags carry their labels; the wave starts below it
// and unit handles start at its bottom.
constexpr int LABEL_BAND = 16;
// Height of the bottom band where onset ticks are drawn; the wave area stops above it.
constexpr int TICK_BAND = 8;
// How near a handle a press must land to take it, in pixels.
constexpr int HANDLE_REACH = 5;
// A press that moves less than this is a click.
constexpr int DRAG_START = 3;
// While paused the selected line's tag stands this far from the left edge.
constexpr qint64 SELECTED_LEAD_MS = 1000;
// Each zoom step widens or narrows the view by this factor.
constexpr double ZOOM_STEP = 1.25;

// Line tags are drawn in blue and unit handles in orange; whichever handle is being dragged is
// drawn in yellow, and so is its time box.
const QColor LINE_HANDLE(0x1e, 0x90, 0xff);
const QColor UNIT_HANDLE(0xff, 0xa5, 0x00);
const QColor DRAGGED(0xff, 0xff, 0x00);

// 83460 -> "01:23.46", as the tags write it.
QString strip_time_text(qint64 ms) {
    // The view can start before the track, so negative times are clamped to zero before
    // formatting; mid then drops the tag's first and last characters.
    const QString tag = ms_to_tag(std::max<qint64>(ms, 0));
    return tag.mid(1, tag.size() - 2);
}

// Takes the largest magnitude on either side of zero over every detail block, as a fraction of
// 32767: a block spanning -16384..12000 gives about 0.5. Zero when there are no blocks, which
// draw_wave treats as nothing to draw.
float strip_peak(const TrackPeaks& track) {
    int peak = 0;
    for (std::size_t k = 0; k < track.detail.blocks(); ++k)
        peak = std::max({peak, -int(track.detail.block_min[k]), int(track.detail.block_max[k])});
    return float(peak) / 32767.0f;
}

} // namespace

DetailStrip::DetailStrip(QWidget* parent)
    : QWidget(parent), wave_colour(Qt::green), bg_colour(Qt::black) {
    setObjectName(QStringLiteral("detail_strip"));
    setAccessibleName(QStringLiteral("詳細波形"));
    // Reached with Tab as well as by a click, for its zoom keys.
    setFocusPolicy(Qt::StrongFocus);
    // Move events then arrive with no button held, so mouseMoveEvent can change the cursor over
    // handles.
    setMouseTracking(true);
    // A taller window gives its height to the panes: the list and the
    // overview use it better than a taller strip would.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Painted whole on every change: nothing of the parent shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The first view starts a third of a span before zero: left -2666.7 and span 8000 describe as
    // 00:00.00–00:05.33.
    describe();
}

DetailStrip::~DetailStrip() = default;

QSize DetailStrip::sizeHint() const {
    return {0, MIN_HEIGHT};
}

QSize DetailStrip::minimumSizeHint() const {
    return {0, MIN_HEIGHT};
}

void DetailStrip::set_track(std::shared_ptr<const TrackPeaks> read) {
    track = std::move(read);
    // Worked out once per track, so that each repaint can scale by it without scanning the blocks
    // again.
    track_peak = track ? strip_peak(*track) : 0.0f;
    update();
}

void DetailStrip::set_colours(const QColor& wave, const QColor& background) {
    wave_colour = wave;
    bg_colour = background;
    update();
}

void DetailStrip::set_handles(std::vector<TimingHandle> made) {
    // Made again after every change of the lines: a line's text may have
    // changed under an unchanged handle, so its label is laid out again.
    labels.clear();
    update();
    if (made == handles)
        return;
    // A drag under way keeps its handle: the lines change under it only by
    // an edit the user made elsewhere, and the drop names the handle it took.
    handles = std::move(made);
    // A drag is abandoned only when its index falls past the end of the new list, because
    // dragged() and the drawing both index handles with it.
    if (drag && drag->handle >= handles.size())
        drag.reset();
}

void DetailStrip::set_line_text(LineText text) {
    line_text = std::move(text);
    labels.clear();
    update();
}

std::optional<TimingHandle> DetailStrip::dragged() const {
    if (!drag)
        return std::nullopt;
    // The handle as it stands now in the list, at the index taken on the press.
    return handles[drag->handle];
}

std::optional<qint64> DetailStrip::dragged_to_ms() const {
    if (!drag)
        return std::nullopt;
    return drag->to_ms;
}

void DetailStrip::show_playback(qint64 position_ms, qint64 duration_ms, bool now_playing) {
    const bool was_playing = std::exchange(playing, now_playing);
    const std::optional<qint64> before = std::exchange(playhead, position_ms);
    track_ms = duration_ms;
    // Tried in order, the first match wins. While dragging, the view holds still. While playing,
    // the playhead stays a third of the way in (span 8000 at 30000 ms gives left 27333.3). On the
    // tick that pauses, the selected tag goes back to a second from the left edge. While paused, a
    // playhead that moved out of view is brought back to its third, and one that moved within the
    // view just repaints.
    if (drag) {
        update();
        return;
    }
    if (playing) {
        set_left(double(position_ms) - double(span) / 3.0);
    } else if (was_playing && selected_ms) {
        set_left(double(*selected_ms - SELECTED_LEAD_MS));
    } else if (before != playhead &&
               (position_ms < left || double(position_ms) > left + double(span))) {
        // A seek or a skip took the playhead out of sight.
        set_left(double(position_ms) - double(span) / 3.0);
    } else if (before != playhead) {
        update();
    }
}

void DetailStrip::show_selected_line(std::optional<int> row, std::optional<qint64> ms) {
    const bool new_row = row != selected_row;
    selected_row = row;
    selected_ms = ms;
    // dropped_row is used up on every call, so it holds back the jump only for the first selection
    // after a drop, and only when that selection is the dropped row.
    const bool just_dropped = std::exchange(dropped_row, std::nullopt) == row;
    // A tag of the same row moving (a nudge, a drag) does not move the view.
    if (new_row && !just_dropped && !playing && !drag && ms)
        set_left(double(*ms - SELECTED_LEAD_MS));
}

void DetailStrip::set_span_ms(qint64 ms) {
    // Clamped to 2000..60000 ms. left is kept, so the view grows or shrinks on its right side.
    span = std::clamp(ms, MIN_SPAN_MS, MAX_SPAN_MS);
    describe();
    update();
}

void DetailStrip::set_left(double ms) {
    // Returns early when the edge does not move, so repeated calls with the same time cost no
    // repaint.
    if (ms == left)
        return;
    left = ms;
    describe();
    update();
}

// Keeps the time under anchor_x at the same pixel. With span 8000, width 800, left 0 and anchor_x
// 200 (2000 ms), one step in gives span round(8000/1.25) = 6400 and share 0.25. left becomes 2000
// - 1600 = 400, and 2000 ms still falls at x 200.
void DetailStrip::zoom(int steps, double anchor_x) {
    const double anchor_ms = ms_at(anchor_x);
    const double factor = std::pow(ZOOM_STEP, -steps);
    const auto wanted = qint64(std::llround(double(span) * factor));
    const qint64 next = std::clamp(wanted, MIN_SPAN_MS, MAX_SPAN_MS);
    // At either limit the step changes nothing, and the view is left as it was.
    if (next == span)
        return;
    // An unsized widget would divide by zero here, so the anchor is then taken as a third of the
    // way in.
    const double share = width() > 0 ? anchor_x / width() : 1.0 / 3.0;
    span = next;
    // While playing the next tick puts the playhead back at its third.
    set_left(anchor_ms - share * double(span));
    // Called again here because set_left skips both when left happens to stay the same even though
    // span changed.
    describe();
    update();
}

double DetailStrip::x_of(double ms) const {
    // A straight linear map: left falls at x 0 and left + span at the right edge, and earlier
    // times give a negative x.
    return (ms - left) * width() / double(span);
}

double DetailStrip::ms_at(double x) const {
    // The inverse of x_of. The width counts as at least 1, so an unsized widget divides by one
    // rather than zero.
    return left + x * double(span) / std::max(1, width());
}

// Describes the visible range with both ends floored to whole ms and clamped at zero, joined by an
// en dash.
void DetailStrip::describe() {
    // Changed only when the text does: each change is an event for a screen
    // reader.
    const QString text = strip_time_text(qint64(std::floor(std::max(left, 0.0)))) + QChar(0x2013) +
                         strip_time_text(qint64(std::floor(std::max(left + double(span), 0.0))));
    if (accessibleDescription() != text)
        setAccessibleDescription(text);
}

std::optional<std::size_t> DetailStrip::handle_at(double x) const {
    std::optional<std::size_t> best;
    // Starting one past HANDLE_REACH lets in only handles closer than 6 px. On a tie, a later
    // handle replaces a line tag already chosen; any other tie keeps the earlier handle in list
    // order.
    double best_distance = HANDLE_REACH + 1;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const double distance = std::abs(x_of(double(handles[i].ms)) - x);
        // Unit handles over a line's: the line tag is the first unit's start.
        if (distance < best_distance ||
            (distance == best_distance && best && handles[*best].is_line_tag())) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// Moves the handle by the pointer's travel since the press, not to where the pointer is: 40 px at
// width 800 and span 8000 is +400 ms. The snap to an onset within DRAG_SNAP_MS comes before the
// clamp to earliest..latest, so a snapped time outside that range is pulled back into it.
qint64 DetailStrip::drag_target(double x, bool snap) const {
    const TimingHandle& handle = handles[drag->handle];
    const double moved_ms = (x - drag->press_x) * double(span) / std::max(1, width());
    qint64 ms = handle.ms + qint64(std::llround(moved_ms));
    if (snap && track) {
        if (const auto onset = nearest_onset(track->onsets_ms, ms, DRAG_SNAP_MS))
            ms = *onset;
    }
    return std::clamp(ms, handle.earliest_ms, handle.latest_ms);
}

void DetailStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const double x = event->position().x();
    if (const auto index = handle_at(x)) {
        // to_ms starts at the handle's own time; nothing is emitted until the release.
        drag = Drag{*index, x, handles[*index].ms};
        setCursor(Qt::SizeHorCursor);
        update();
        return;
    }
    // Elsewhere, a press seeks straight to the time under the pointer, rounded and floored at
    // zero, since the view can reach before the track.
    emit seek_requested(std::max<qint64>(0, qint64(std::llround(ms_at(x)))));
}

void DetailStrip::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    if (!drag) {
        setCursor(handle_at(x) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    // The handle holds still until the pointer has moved DRAG_START pixels, so a shaky click is
    // not a move. Once it has moved, to_ms differs, and small moves back near the press are still
    // followed.
    if (std::abs(x - drag->press_x) < DRAG_START && drag->to_ms == handles[drag->handle].ms)
        return;
    // Snaps unless Shift is held.
    const qint64 to = drag_target(x, !(event->modifiers() & Qt::ShiftModifier));
    if (to == drag->to_ms)
        return;
    drag->to_ms = to;
    update();
}

void DetailStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (!drag || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Copied before the drag is reset, so the signal carries a value that does not depend on
    // handles staying unchanged.
    const TimingHandle handle = handles[drag->handle];
    const qint64 to = drag->to_ms;
    drag.reset();
    setCursor(Qt::ArrowCursor);
    update();
    // A drop at the handle's own time emits nothing and leaves dropped_row as it was.
    if (to != handle.ms) {
        dropped_row = handle.row;
        emit handle_dropped(handle, to);
    }
}

void DetailStrip::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // With Ctrl each event zooms one step about the pointer, however large its delta. Without Ctrl
    // the wheel scrolls only while paused: one notch (120) with span 8000 moves left by 800 ms,
    // back in time for a scroll up.
    if (event->modifiers() & Qt::ControlModifier) {
        zoom(delta > 0 ? 1 : -1, event->position().x());
    } else if (!playing) {
        // A notch moves a tenth of the view.
        set_left(left - double(span) / 10.0 * delta / 120.0);
    }
    event->accept();
}

void DetailStrip::keyPressEvent(QKeyEvent* event) {
    // Keys zoom about the playhead while it is in view, so it keeps its place on screen, and about
    // the middle otherwise.
    const double anchor =
        playhead && x_of(double(*playhead)) >= 0 && x_of(double(*playhead)) <= width()
            ? x_of(double(*playhead))
            : width() / 2.0;
    switch (event->key()) {
    // = is taken as well as +, so zooming in needs no Shift on layouts where + is a shifted =.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(1, anchor);
        return;
    case Qt::Key_Minus:
        zoom(-1, anchor);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool DetailStrip::event(QEvent* event) {
    // A font change makes every laid-out label stale; the event still goes on to QWidget::event
    // below.
    if (event->type() == QEvent::FontChange)
        labels.clear();
    // Over a handle, the tip gives the row (counted from 1) and its line's text. A unit handle
    // adds its label, whether it marks the start or the end, and its time; a line tag adds only
    // its time. Anywhere else, a tip already shown is hidden.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const auto index = handle_at(help->pos().x())) {
            const TimingHandle& handle = handles[*index];
            const QString line = line_text ? unit_text_of(line_text(handle.row)) : QString();
            QString text = QStringLiteral("%1 行目: %2").arg(handle.row + 1).arg(line);
            if (!handle.is_line_tag())
                text +=
                    QStringLiteral("\n「%1」の%2 %3")
                        .arg(handle.label,
                             handle.unit_end ? QStringLiteral("終わり") : QStringLiteral("始まり"),
                             strip_time_text(handle.ms));
            else
                text += QStringLiteral(" (%1)").arg(strip_time_text(handle.ms));
            QToolTip::showText(help->globalPos(), text, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // True either way, so QWidget does not handle the tool tip a second time.
        return true;
    }
    return QWidget::event(event);
}

void DetailStrip::draw_wave(QPainter& painter, const QRect& area) const {
    // Draws nothing without a track, without detail or rate, or for a silent track, which also
    // keeps half from dividing by a zero peak.
    if (!track || track->detail.empty() || track->sample_rate <= 0 || track_peak <= 0.0f)
        return;
    const double rate = track->sample_rate;
    const int columns = area.width();
    const std::vector<ColumnRange> ranges = fold_columns(
        track->detail, left * rate / 1000.0, double(span) * rate / 1000.0 / columns, columns);
    const double mid = area.top() + area.height() / 2.0;
    // Scaling by track_peak lets the loudest point of the whole track reach the area's edge at any
    // zoom.
    const double half = area.height() / 2.0 / track_peak;
    // Whole-pixel rectangles: filled straight into the raster, several
    // times faster than stroking as many lines.
    for (int c = 0; c < columns; ++c) {
        const ColumnRange& range = ranges[std::size_t(c)];
        // Empty columns are skipped and show the background.
        if (range.empty())
            continue;
        const int top = int(std::floor(mid - range.max * half));
        const int bottom = int(std::ceil(mid - range.min * half));
        // At least one pixel tall, so a quiet column still shows at the middle.
        painter.fillRect(QRect(area.left() + c, top, 1, std::max(1, bottom - top)), wave_colour);
    }
}

void DetailStrip::draw_onsets(QPainter& painter, const QRect& area) const {
    if (!track)
        return;
    const auto& onsets = track->onsets_ms;
    // Seen on whatever background the user picked.
    const QColor tick_colour = bg_colour.lightness() > 128 ? Qt::black : Qt::white;
    // Starts at the first onset at or after the floored left edge and stops at the first past the
    // right edge; the lower_bound search needs onsets_ms in ascending order.
    auto it = std::lower_bound(onsets.begin(), onsets.end(), qint64(std::floor(left)));
    const double right = left + double(span);
    for (; it != onsets.end() && double(*it) <= right; ++it) {
        const int x = int(std::floor(x_of(double(*it))));
        // Ticks fill the bottom TICK_BAND rows of the area given, which is the whole widget.
        painter.fillRect(QRect(x, area.bottom() - TICK_BAND + 1, 1, TICK_BAND), tick_colour);
    }
}

const QStaticText& DetailStrip::label_text(std::size_t index, const QFontMetrics& metrics) const {
    // When the counts differ the cache is rebuilt empty. set_handles, set_line_text and font
    // changes clear it, so a label never outlives its text.
    if (labels.size() != handles.size())
        labels.assign(handles.size(), std::nullopt);
    std::optional<QStaticText>& label = labels[index];
    if (!label) {
        // Laid out once: shaping the text again at every tick of a playing
        // track cost more than all the rest of the repaint.
        const TimingHandle& handle = handles[index];
        // A line tag with a text source shows handle_label of its line's unit text; any other
        // handle shows its own label.
        const QString text = handle.is_line_tag() && line_text
                                 ? handle_label(unit_text_of(line_text(handle.row)))
                                 : handle.label;
        // Elided to about 12 average character widths, so a long line does not run across its
        // neighbours.
        label.emplace(metrics.elidedText(text, Qt::ElideRight, 12 * metrics.averageCharWidth()));
        label->setTextFormat(Qt::PlainText);
        label->prepare(QTransform(), font());
    }
    return *label;
}

void DetailStrip::draw_handles(QPainter& painter, const QRect& area) const {
    const double right = left + double(span);
    const QFontMetrics metrics = painter.fontMetrics();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const TimingHandle& handle = handles[i];
        const bool dragging = drag && drag->handle == i;
        // The dragged handle is drawn at its target time, not at its stored one.
        const qint64 ms = dragging ? drag->to_ms : handle.ms;
        // Handles up to 200 px left of the view are still drawn, so the label to the right of a
        // line tag stays visible as the tag scrolls off; handles past the right edge are skipped.
        if (double(ms) < left - 200 * double(span) / std::max(1, width()) || double(ms) > right)
            continue;
        const int x = int(std::floor(x_of(double(ms))));
        const QColor colour =
            dragging ? DRAGGED : (handle.is_line_tag() ? LINE_HANDLE : UNIT_HANDLE);
        // Line tags are 2 px wide, run the full height and carry a label box in the top band; unit
        // handles are 1 px and start below the band.
        const int top = handle.is_line_tag() ? area.top() : area.top() + LABEL_BAND;
        painter.fillRect(QRect(x, top, handle.is_line_tag() ? 2 : 1, area.bottom() - top + 1),
                         colour);
        if (handle.is_line_tag()) {
            const QStaticText& label = label_text(i, metrics);
            const QSizeF size = label.size();
            painter.fillRect(QRect(x, area.top(), int(std::ceil(size.width())) + 6, LABEL_BAND),
                             colour);
            painter.setPen(Qt::white);
            painter.drawStaticText(QPointF(x + 3, area.top() + (LABEL_BAND - size.height()) / 2),
                                   label);
        }
        // The dragged handle shows its target time in a dark box beside it, below the label band.
        if (dragging) {
            const QString shown = strip_time_text(ms);
            const QRect box(x + 4, area.top() + LABEL_BAND + 2,
                            metrics.horizontalAdvance(shown) + 8, metrics.height() + 4);
            painter.fillRect(box, QColor(0, 0, 0, 200));
            painter.setPen(DRAGGED);
            painter.drawText(box, Qt::AlignCenter, shown);
        }
    }
}

void DetailStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect whole = rect();
    painter.fillRect(whole, bg_colour);
    // The wave fills the space between the label band and the tick band; onsets and handles get
    // the whole widget.
    const QRect wave_area(0, LABEL_BAND, width(), height() - LABEL_BAND - TICK_BAND);
    draw_wave(painter, wave_area);
    draw_onsets(painter, whole);
    draw_handles(painter, whole);
    // Drawn after the handles, so the playhead lies over them and the wave.
    if (playhead && double(*playhead) >= left && double(*playhead) <= left + double(span)) {
        const int x = int(std::floor(x_of(double(*playhead))));
        painter.fillRect(QRect(x - 1, 0, 2, height()), Qt::red);
    }
    // A frame in the highlight colour shows when + and - will zoom.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.drawRect(whole.adjusted(0, 0, -1, -1));
    }
}
