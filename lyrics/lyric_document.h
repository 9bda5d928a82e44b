#pragma once

#include "lyrics/lrc_text.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

#include <optional>

// The lyric being timed: its lines and its header fields, one model that the
// list shows and every command edits. Each change reports exactly the rows it
// touched (dataChanged, rowsInserted, rowsRemoved), so that a view or an
// index over the lines updates those rows only; only a replacement of the
// whole text resets the model.
//
// The row playing now is kept here too, as PlayingRole, so that the view
// paints it from the model and it can never point at a line the model no
// longer has. It is a row number: lines inserted or removed above it do not
// move it, the next tick does.
//
// Lives on the thread that created it; not thread-safe.
class LyricDocument : public QAbstractListModel {
    Q_OBJECT

  public:
    enum Role {
        // bool: the line playing now.
        PlayingRole = Qt::UserRole + 1,
    };

    explicit LyricDocument(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole and EditRole: the whole line; PlayingRole.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QStringList& lines() const { return texts; }
    const LrcHeader& header() const { return fields; }
    int line_count() const { return int(texts.size()); }

    // Edits of single rows. The row must exist (insert: 0 to line_count()).
    void set_line(int row, const QString& text);
    void insert_line(int row, const QString& text);
    QString take_line(int row);
    // Rewrites rows first .. first + texts.size() - 1, which must exist, and
    // reports only the stretch from the first to the last row that changed.
    void set_lines(int first, const QStringList& texts);
    // Everything at once: a file opened, an import, a clear. Resets the model.
    void replace_all(const LrcHeader& header, const QStringList& lines);
    void set_header(const LrcHeader& header);

    // How the user cut a line's text (its tags left out) into units where no
    // tag shows it, kept by the text so that a line sung again is cut the
    // same way. Not written to the file: no format holds an untimed unit.
    // Empty: cut by the usual rules.
    QStringList unit_cuts(const QString& text) const { return cuts.value(text); }
    void set_unit_cuts(const QString& text, const QStringList& units);

    std::optional<int> playing_row() const { return playing; }
    // Repaints the two rows involved; a row outside the lines is no row.
    void set_playing_row(std::optional<int> row);

  signals:
    void header_changed();
    void unit_cuts_changed();

  private:
    bool holds_row(int row) const { return row >= 0 && row < line_count(); }
    void report_changed(int first, int last, const QList<int>& roles);

    QStringList texts;
    LrcHeader fields;
    std::optional<int> playing;
    QHash<QString, QStringList> cuts;
};
