#include "app/word_lane.h"

#include "lyrics/time_tag.h"
#include "lyrics/word_timing.h"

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
    return position ? unit_sung_share(shown, unit, *position) : 0.0;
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
