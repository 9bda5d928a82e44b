#include "app/current_line_marker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Amber: far from the blue of the usual selection colours, and light enough
// for dark text yet saturated enough to show on a dark base once mixed.
constexpr QColor ACCENT(255, 179, 0);
constexpr double TINT_SHARE = 0.35;
constexpr int BAR_WIDTH = 4;
// On the selected row the selection colour covers the tint; a frame in the
// accent around the row keeps the playing line visible there without
// touching the colours its text is read against.
constexpr int SELECTED_FRAME_WIDTH = 2;

int mixed(int base, int accent) {
    return int(base + (accent - base) * TINT_SHARE + 0.5);
}

} // namespace

CurrentLineMarker::CurrentLineMarker(QAbstractItemView* view)
    : QStyledItemDelegate(view), view(view) {
    view->setItemDelegate(this);
}

void CurrentLineMarker::show_row(std::optional<int> row) {
    if (row == marked)
        return;
    const std::optional<int> previous = marked;
    marked = row;
    repaint_row(previous);
    repaint_row(marked);
}

void CurrentLineMarker::repaint_row(std::optional<int> row) {
    if (row)
        view->update(view->model()->index(*row, 0));
}

QColor CurrentLineMarker::tint_for(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    return QColor(mixed(base.red(), ACCENT.red()), mixed(base.green(), ACCENT.green()),
                  mixed(base.blue(), ACCENT.blue()));
}

QColor CurrentLineMarker::bar_colour() {
    return ACCENT;
}

void CurrentLineMarker::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (marked && index.row() == *marked)
        option->backgroundBrush = tint_for(option->palette);
}

void CurrentLineMarker::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (marked && index.row() == *marked) {
        const QRect bar(option.rect.left(), option.rect.top(), BAR_WIDTH, option.rect.height());
        painter->fillRect(bar, ACCENT);
        if (option.state & QStyle::State_Selected) {
            const QRect r = option.rect;
            const int w = SELECTED_FRAME_WIDTH;
            painter->fillRect(QRect(r.left(), r.top(), r.width(), w), ACCENT);
            painter->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), ACCENT);
            painter->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), ACCENT);
        }
    }
}

QSize CurrentLineMarker::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem sample = option;
    initStyleOption(&sample, index);
    sample.text = QStringLiteral("Agjy歌詞あア");
    sample.features |= QStyleOptionViewItem::HasDisplay;
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QSize tallest = style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, {}, widget);
    size.setHeight(std::max(size.height(), tallest.height()));
    return size;
}
