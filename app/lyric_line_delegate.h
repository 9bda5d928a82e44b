#pragma once

#include <QStyledItemDelegate>

#include <optional>

class QListView;

// Paints the lines of a LyricDocument in a list view.
//
// The line playing now (the document's PlayingRole) gets a warm tint under
// its text and a bar at its left edge; the bar stays visible when that row is
// also the selected one. Where it is timed word by word, a thin line along its
// foot shows how much of it has been sung.
//
// Every row has the same size, taken from a sample text and never from the
// line itself: the view uses uniform item sizes so that an edit in a long
// list measures no row, and a Latin or empty line must not make the rows too
// short for the Japanese ones, whose fallback font stands taller. A row is
// narrow on purpose, so that it spans the view and a long line ends in an
// ellipsis at the view's edge instead of a horizontal scroll.
//
// Only a bounded prefix of a line is ever laid out: a line of megabytes
// (a file without line breaks) costs a paint what a short line costs. The
// edit field below the list shows the whole line.
class LyricLineDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    // More characters than any row shows at any width.
    static constexpr qsizetype SHOWN_PREFIX = 1000;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Makes a delegate owned by the view, sets it and the uniform row size.
    static LyricLineDelegate* install(QListView* view);

    // The tint and the bar for a palette: the accent mixed into the base
    // colour, so the text colour of the palette stays readable on it in light
    // and dark palettes alike.
    static QColor tint_for(const QPalette& palette);
    static QColor bar_colour();

    // Where playback is, for the sung part of the playing line.
    void set_sung_position(std::optional<qint64> ms) { sung_position = ms; }

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    void paint_sung_share(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const;

    std::optional<qint64> sung_position;
};
