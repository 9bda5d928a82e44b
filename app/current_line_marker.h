#pragma once

#include <QStyledItemDelegate>

#include <optional>

class QAbstractItemView;

// The line list's delegate. It paints the line playing now: a warm tint under the text and
// a bar at its left edge. It is painted, not stored in the items, so it never
// touches the selection, the current item or the items' data, and it follows
// the row number, never a stale item, when lines are inserted or deleted. When
// the playing row is also the selected one, the selection covers the tint, so
// the bar and a frame in the accent mark it there.
//
// The list uses uniform item sizes, so that an edit in a long list costs no
// measuring of every row; Qt then measures one row (the last) for all, and a
// Latin or empty last line would clip the Japanese lines, whose fallback font
// stands taller. Every row is made at least as tall as a sample of both.
class CurrentLineMarker : public QStyledItemDelegate {
    Q_OBJECT

  public:
    // Becomes the view's item delegate; the view owns it.
    explicit CurrentLineMarker(QAbstractItemView* view);

    // Moves the mark; no value removes it. Repaints only the two rows.
    void show_row(std::optional<int> row);
    std::optional<int> row() const { return marked; }

    // The tint and the bar for a palette: the accent mixed into the base
    // colour, so the text colour of the palette stays readable on it in light
    // and dark palettes alike.
    static QColor tint_for(const QPalette& palette);
    static QColor bar_colour();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    void repaint_row(std::optional<int> row);

    QAbstractItemView* view;
    std::optional<int> marked;
};
