#include "app/word_lane.h"

#include "lyrics/time_tag.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int UNIT_GAP = 6;
constexpr int MARGIN = 8;

QFont unit_font(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 2.0);
    return font;
}

// "12.40": seconds within the minute are what tell units apart.
QString unit_time_text(qint64 ms) {
    const QString tag = ms_to_tag(ms);
    return tag.mid(1, tag.size() - 2);
}

} // namespace

WordLane::WordLane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("word_lane"));
    setAccessibleName(QStringLiteral("単語レーン"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WordLane::sizeHint() const {
    const QFontMetrics big(unit_font(font()));
    return {400, MARGIN * 2 + big.height() + fontMetrics().height() + 4};
}

void WordLane::show_line(const WordLine& line, qsizetype next_unit,
                         const QList<qsizetype>& faulty) {
    if (line == shown && next_unit == next && faulty == faults)
        return;
    shown = line;
    next = next_unit;
    faults = faulty;
    update();
}

void WordLane::show_position(std::optional<qint64> ms) {
    if (ms == position)
        return;
    position = ms;
    update();
}

double WordLane::wiped(qsizetype unit) const {
    if (!position || unit < 0 || unit >= shown.units.size())
        return 0.0;
    const WordUnit& here = shown.units[unit];
    if (!here.start_ms || *position < *here.start_ms)
        return 0.0;
    // A unit lasts to its own end, else to the next unit's start.
    std::optional<qint64> until = here.end_ms;
    if (!until && unit + 1 < shown.units.size())
        until = shown.units[unit + 1].start_ms;
    if (!until || *until <= *here.start_ms)
        return *position >= *here.start_ms ? 1.0 : 0.0;
    return std::clamp(double(*position - *here.start_ms) / double(*until - *here.start_ms), 0.0,
                      1.0);
}

void WordLane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFont big = unit_font(font());
    const QFontMetrics big_metrics(big);
    const QFontMetrics small_metrics(font());
    const int baseline = MARGIN + big_metrics.ascent();
    const QColor sung = palette().highlight().color();
    int x = MARGIN;
    for (qsizetype unit = 0; unit < shown.units.size(); ++unit) {
        const WordUnit& here = shown.units[unit];
        const QString text = here.text.trimmed().isEmpty() ? QStringLiteral("␣") : here.text;
        const int width = big_metrics.horizontalAdvance(text);
        const QRect box(x - 2, MARGIN - 2, width + 4, big_metrics.height() + 4);
        const bool faulty = faults.contains(unit);
        painter.setFont(big);
        painter.setPen(faulty ? QColor(Qt::red) : palette().text().color());
        painter.drawText(x, baseline, text);
        // The wipe: the sung part of the unit painted over in the highlight.
        if (const double share = wiped(unit); share > 0.0) {
            painter.save();
            painter.setClipRect(QRect(x, MARGIN, int(width * share), big_metrics.height()));
            painter.setPen(faulty ? QColor(Qt::red) : sung);
            painter.drawText(x, baseline, text);
            painter.restore();
        }
        if (unit == next) {
            painter.setPen(QPen(sung, 2));
            painter.drawRect(box);
        }
        if (here.start_ms) {
            painter.setFont(font());
            painter.setPen(faulty ? QColor(Qt::red) : palette().placeholderText().color());
            painter.drawText(x, box.bottom() + 2 + small_metrics.ascent(),
                             unit_time_text(*here.start_ms));
        }
        x +=
            std::max(width, small_metrics.horizontalAdvance(QStringLiteral("00:00.00"))) + UNIT_GAP;
    }
}
