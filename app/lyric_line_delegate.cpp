#include "app/lyric_line_delegate.h"

#include "lyrics/lyric_document.h"
#include "lyrics/word_line_format.h"
#include "lyrics/word_timing.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStyle>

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

bool is_playing(const QModelIndex& index) {
    return index.data(LyricDocument::PlayingRole).toBool();
}

} // namespace

LyricLineDelegate* LyricLineDelegate::install(QListView* view) {
    // Measuring rows costs tens of microseconds each, and Qt measures them
    // all again after each insertion or removal unless told they are alike.
    view->setUniformItemSizes(true);
    auto* delegate = new LyricLineDelegate(view);
    view->setItemDelegate(delegate);
    return delegate;
}

QColor LyricLineDelegate::tint_for(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    return QColor(mixed(base.red(), ACCENT.red()), mixed(base.green(), ACCENT.green()),
                  mixed(base.blue(), ACCENT.blue()));
}

QColor LyricLineDelegate::bar_colour() {
    return ACCENT;
}

QString LyricLineDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    if (value.typeId() != QMetaType::QString)
        return QStyledItemDelegate::displayText(value, locale);
    // Cut before the base class sees the text: it scans all of it for line
    // breaks, and the style would lay all of it out.
    QString text = value.toString();
    if (text.size() <= SHOWN_PREFIX)
        return QStyledItemDelegate::displayText(text, locale);
    qsizetype cut = SHOWN_PREFIX;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return QStyledItemDelegate::displayText(QString(text.first(cut) + QChar(0x2026)), locale);
}

void LyricLineDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (is_playing(index))
        option->backgroundBrush = tint_for(option->palette);
}

void LyricLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (is_playing(index)) {
        const QRect bar(option.rect.left(), option.rect.top(), BAR_WIDTH, option.rect.height());
        painter->fillRect(bar, ACCENT);
        if (option.state & QStyle::State_Selected) {
            const QRect r = option.rect;
            const int w = SELECTED_FRAME_WIDTH;
            painter->fillRect(QRect(r.left(), r.top(), r.width(), w), ACCENT);
            painter->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), ACCENT);
            painter->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), ACCENT);
        }
        paint_sung_share(painter, option, index);
    }
}

void LyricLineDelegate::paint_sung_share(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    if (!sung_position)
        return;
    // Painted at every tick: a line too long to show whole is not read for it.
    const QString line = index.data(Qt::DisplayRole).toString();
    if (line.size() > SHOWN_PREFIX)
        return;
    const std::optional<ParsedWordLine> words = parse_word_line(line);
    if (!words)
        return;
    // A line sung more than once plays the repetition that began last.
    qsizetype repetition = 0;
    const std::vector<qint64>& tags = words->line.line_tags_ms;
    for (qsizetype tag = 0; tag < qsizetype(tags.size()); ++tag) {
        if (tags[tag] <= *sung_position && tags[tag] >= tags[repetition])
            repetition = tag;
    }
    WordLine playing = words->line;
    playing.units = units_at_repetition(words->line, repetition);
    const double share = line_sung_share(playing, *sung_position);
    const QRect r = option.rect.adjusted(BAR_WIDTH, 0, 0, 0);
    const int height = 3;
    painter->fillRect(QRect(r.left(), r.bottom() - SELECTED_FRAME_WIDTH - height + 1,
                            int(r.width() * share), height),
                      // On the selected row the highlight is the row's own background.
                      option.state & QStyle::State_Selected ? option.palette.highlightedText()
                                                            : option.palette.highlight());
}

QSize LyricLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem sample = option;
    // The base class would read and measure the line; only its font and
    // decoration settings are wanted here.
    QStyledItemDelegate::initStyleOption(&sample, index);
    sample.text = QStringLiteral("Agjy歌詞あア");
    sample.features |= QStyleOptionViewItem::HasDisplay;
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, {}, widget);
}
