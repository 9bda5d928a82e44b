/*
 * A flat list model over the line texts, with the header and unit cuts held beside it and
 * announced by their own signals. Row edits go through the begin/end insert and remove calls or
 * report_changed, so listeners get exact ranges; replace_all resets the model. The playing row is
 * announced with PlayingRole only, so listeners that filter on DisplayRole can skip it.
 */
#include "lyrics/lyric_document.h"

LyricDocument::LyricDocument(QObject* parent) : QAbstractListModel(parent) {}

int LyricDocument::rowCount(const QModelIndex& parent) const {
    // A valid parent has no children: the model is a flat list.
    return parent.isValid() ? 0 : line_count();
}

QVariant LyricDocument::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !holds_row(index.row()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return texts.at(index.row());
    case PlayingRole:
        // Comparing the optional with the row gives false when nothing is playing.
        return playing == index.row();
    default:
        return {};
    }
}

Qt::ItemFlags LyricDocument::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Lines are edited through the field below the list, never in place.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void LyricDocument::report_changed(int first, int last, const QList<int>& roles) {
    emit dataChanged(index(first), index(last), roles);
}

void LyricDocument::set_line(int row, const QString& text) {
    Q_ASSERT(holds_row(row));
    texts[row] = text;
    report_changed(row, row, {Qt::DisplayRole, Qt::EditRole});
}

void LyricDocument::insert_line(int row, const QString& text) {
    Q_ASSERT(row >= 0 && row <= line_count());
    beginInsertRows({}, row, row);
    texts.insert(row, text);
    endInsertRows();
}

QString LyricDocument::take_line(int row) {
    Q_ASSERT(holds_row(row));
    beginRemoveRows({}, row, row);
    QString text = texts.takeAt(row);
    // A playing row now past the end is cleared before endRemoveRows: with three lines and row 2
    // playing, removing row 0 leaves two lines and no playing row.
    if (playing && *playing >= line_count())
        playing.reset();
    endRemoveRows();
    return text;
}

void LyricDocument::set_lines(int first, const QStringList& replacement) {
    const int count = int(replacement.size());
    Q_ASSERT(first >= 0 && first + count <= line_count());
    int changed_first = -1;
    int changed_last = -1;
    for (int i = 0; i < count; ++i) {
        QString& text = texts[first + i];
        // Shared text is the same text: no need to read it.
        if (text.constData() == replacement[i].constData() && text.size() == replacement[i].size())
            continue;
        if (text == replacement[i])
            continue;
        text = replacement[i];
        // A single dataChanged spans from the first to the last changed row, with unchanged rows
        // in between: if rows 3 and 7 change, rows 3..7 are reported.
        if (changed_first < 0)
            changed_first = first + i;
        changed_last = first + i;
    }
    if (changed_first >= 0)
        report_changed(changed_first, changed_last, {Qt::DisplayRole, Qt::EditRole});
}

void LyricDocument::replace_all(const LrcHeader& header, const QStringList& lines) {
    beginResetModel();
    texts = lines;
    playing.reset();
    endResetModel();
    // The header is set after the reset, and header_changed is emitted only if the header differs.
    set_header(header);
}

void LyricDocument::set_header(const LrcHeader& header) {
    if (header == fields)
        return;
    fields = header;
    emit header_changed();
}

void LyricDocument::set_unit_cuts(const QString& text, const QStringList& units) {
    // value() gives an empty list for an unknown text, so clearing cuts that were never set emits
    // nothing.
    if (units == cuts.value(text))
        return;
    if (units.isEmpty())
        cuts.remove(text);
    else
        cuts.insert(text, units);
    emit unit_cuts_changed();
}

void LyricDocument::set_playing_row(std::optional<int> row) {
    if (row && !holds_row(*row))
        row.reset();
    // The row is checked after being brought into range, so an out-of-range row while nothing is
    // playing emits nothing.
    if (row == playing)
        return;
    const std::optional<int> previous = playing;
    playing = row;
    // The old row is repainted first to clear its mark, then the new one.
    if (previous)
        report_changed(*previous, *previous, {PlayingRole});
    if (playing)
        report_changed(*playing, *playing, {PlayingRole});
}
