/*
 * Draws the line being timed as a row of boxes, each a base unit plus the units that continue it,
 * with the base text large, each unit's ruby reading in a cell above and its time beneath. A wipe
 * is drawn by repainting text in the highlight color, clipped to the sung share of its width.
 * show_line and show_position only store state and repaint when something changed. Each paintEvent
 * rebuilds unit_boxes with one rectangle per unit, in unit order, and mousePressEvent hit-tests
 * those rectangles to emit unit_clicked with the matching unit index.
 */
#include "app/word_lane.h"

#include "lyrics/time_tag.h"
#include "lyrics/word_timing.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Space between boxes, also added to each ruby cell's minimum width.
constexpr int UNIT_GAP = 6;
constexpr int MARGIN = 8;

// Units are drawn at twice the widget font's point size; ruby and times use the widget font
// itself.
QFont unit_font(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 2.0);
    return font;
}

// "12.40": seconds within the minute are what tell units apart.
QString unit_time_text(qint64 ms) {
    // Keeps what lies between the tag's first and last character.
    const QString tag = ms_to_tag(ms);
    return tag.mid(1, tag.size() - 2);
}

} // namespace

WordLane::WordLane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("word_lane"));
    setAccessibleName(QStringLiteral("単語レーン"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("単位をクリックすると読みを編集できます"));
}

QSize WordLane::sizeHint() const {
    const QFontMetrics big(unit_font(font()));
    // A row of ruby above the units, the units, their times beneath.
    return {400, MARGIN * 2 + fontMetrics().height() + big.height() + fontMetrics().height() + 4};
}

void WordLane::show_line(const WordLine& line, qsizetype next_unit,
                         const QList<qsizetype>& faulty) {
    // An unchanged line, next unit and fault list cause no repaint.
    if (line == shown && next_unit == next && faulty == faults)
        return;
    shown = line;
    next = next_unit;
    faults = faulty;
    update();
}

void WordLane::show_position(std::optional<qint64> ms) {
    // Playback ticks that leave the position unchanged cause no repaint.
    if (ms == position)
        return;
    position = ms;
    update();
}

double WordLane::wiped(qsizetype unit) const {
    // Without a position nothing is wiped, so a stopped lane shows no highlight.
    return position ? unit_sung_share(shown, unit, *position) : 0.0;
}

double WordLane::wiped_base(qsizetype first) const {
    // A kanji sung over several mora is wiped in proportion: each mora's
    // share of the base is its share of the ruby's width.
    const QFontMetrics small(font());
    // Each unit weighs by its ruby width, at least 1 so an empty reading still counts. With widths
    // 20 and 10, the first fully sung and the second half sung, covered is 20 + 5 = 25 of 30, a
    // share of about 0.83.
    double covered = 0.0, total = 0.0;
    for (qsizetype unit = first; unit < shown.units.size(); ++unit) {
        // The group ends at the first later unit that does not continue the base.
        if (unit > first && !shown.units[unit].continues_base)
            break;
        const double width = std::max(1, small.horizontalAdvance(shown.units[unit].ruby));
        covered += width * wiped(unit);
        total += width;
    }
    return total > 0.0 ? covered / total : 0.0;
}

void WordLane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFont big = unit_font(font());
    const QFontMetrics big_metrics(big);
    const QFontMetrics small_metrics(font());
    const int ruby_top = MARGIN;
    const int unit_top = ruby_top + small_metrics.height();
    const int baseline = unit_top + big_metrics.ascent();
    const QColor sung = palette().highlight().color();
    // Measured on a full-width sample so every cell reserves the same room whatever its time.
    const int time_width = small_metrics.horizontalAdvance(QStringLiteral("00:00.00"));
    // Draws the text in its normal color, then again in the highlight color, clipped to the sung
    // share of its width. A faulty unit is red in both passes.
    const auto draw_wiped = [&](const QFont& font, int x, int y, const QString& text, int width,
                                int top, int height, double share, bool faulty) {
        painter.setFont(font);
        painter.setPen(faulty ? QColor(Qt::red) : palette().text().color());
        painter.drawText(x, y, text);
        if (share <= 0.0)
            return;
        painter.save();
        // For example, a width of 80 px with a share of 0.25 clips to the first 20 px.
        painter.setClipRect(QRect(x, top, int(width * share), height));
        painter.setPen(faulty ? QColor(Qt::red) : sung);
        painter.drawText(x, y, text);
        painter.restore();
    };
    // Rebuilt on every paint so clicks match the layout last drawn.
    unit_boxes.clear();
    int x = MARGIN;
    for (qsizetype first = 0; first < shown.units.size();) {
        // A base and the mora that continue it are laid out as one box: the
        // base's characters over the whole, each mora's reading in a cell
        // of its own above it, framed and timed per cell.
        qsizetype end = first + 1;
        // Gathers the following units that continue this base into one group.
        while (end < shown.units.size() && shown.units[end].continues_base)
            ++end;
        QString base;
        for (qsizetype unit = first; unit < end; ++unit)
            base += shown.units[unit].text;
        // A blank base gets a visible symbol so the box still has width to draw and click.
        if (base.trimmed().isEmpty())
            base = QStringLiteral("␣");
        // Whether the group has ruby is decided by its first unit alone.
        const bool ruby = !shown.units[first].ruby.isEmpty();
        QList<int> cells;
        int cells_width = 0;
        for (qsizetype unit = first; unit < end; ++unit) {
            const int reading = small_metrics.horizontalAdvance(shown.units[unit].ruby);
            // Room for the time beneath and a gap, so that two mora's
            // times never read as one.
            cells << std::max(reading, time_width + UNIT_GAP);
            cells_width += cells.last();
        }
        const int base_width = big_metrics.horizontalAdvance(base);
        const int box_width = ruby ? std::max(base_width, cells_width) : base_width;
        bool faulty_base = false;
        for (qsizetype unit = first; unit < end; ++unit)
            faulty_base = faulty_base || faults.contains(unit);

        const int base_x = x + (box_width - base_width) / 2;
        draw_wiped(big, base_x, baseline, base, base_width, unit_top, big_metrics.height(),
                   ruby ? wiped_base(first) : wiped(first), faulty_base);

        int cell_x = x;
        for (qsizetype unit = first; unit < end; ++unit) {
            const WordUnit& here = shown.units[unit];
            const bool faulty = faults.contains(unit);
            // Ruby cells share the box in proportion to their natural widths: cells of 60 and 40
            // in a 150 px box become 90 and 60. Without ruby, a cell takes the whole box.
            const int cell_width =
                ruby ? cells[unit - first] * box_width / std::max(1, cells_width) : box_width;
            if (ruby) {
                const int reading_width = small_metrics.horizontalAdvance(here.ruby);
                draw_wiped(font(), cell_x + (cell_width - reading_width) / 2,
                           ruby_top + small_metrics.ascent(), here.ruby, reading_width, ruby_top,
                           small_metrics.height(), wiped(unit), faulty);
            }
            // With ruby the frame reaches up over the reading row. The frame is padded by 2 px on
            // each side.
            const QRect box(cell_x - 2, ruby ? ruby_top - 2 : unit_top - 2, cell_width + 4,
                            (ruby ? unit_top - ruby_top : 0) + big_metrics.height() + 4);
            unit_boxes.append(box);
            // Only the next unit to stamp is framed.
            if (unit == next) {
                painter.setPen(QPen(sung, 2));
                painter.drawRect(box);
            }
            // Units without a start time show no time beneath.
            if (here.start_ms) {
                painter.setFont(font());
                painter.setPen(faulty ? QColor(Qt::red) : palette().placeholderText().color());
                painter.drawText(cell_x,
                                 unit_top + big_metrics.height() + 4 + small_metrics.ascent(),
                                 unit_time_text(*here.start_ms));
            }
            cell_x += cell_width;
        }
        // A box without ruby advances at least by time_width, so its time text never runs into the
        // next box.
        x += std::max(box_width, ruby ? 0 : time_width) + UNIT_GAP;
        first = end;
    }
}

void WordLane::mousePressEvent(QMouseEvent* event) {
    for (qsizetype unit = 0; unit < unit_boxes.size(); ++unit) {
        // Boxes are tried in unit order and the first one holding the press wins.
        if (unit_boxes[unit].contains(event->position().toPoint())) {
            emit unit_clicked(unit);
            return;
        }
    }
    // Presses outside every box fall through to the default handling.
    QWidget::mousePressEvent(event);
}
