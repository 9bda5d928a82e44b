/*
 * Builds the undo commands for editing lyrics. Each LyricEdit subclass reads the old state from
 * the document when it is constructed and stores the new state it is given. forward and backward
 * apply one or the other; redo and undo then select a row through the caller's callback, dropping
 * rows out of range. Factory functions choose the subclass, the row to select after redo and the
 * Kind, whose name becomes the undo text. Because the old state is read at construction, a command
 * must be built against the document as it stands just before the change.
 */
#include "app/lyric_edits.h"

#include "lyrics/lyric_document.h"
#include "lyrics/tag_shift.h"
#include "lyrics/time_tag.h"

#include <algorithm>

namespace {

using Kind = LyricEdit::Kind;

// The returned text is the command's undo text, which undone_message and redone_message quote. The
// final return covers only a value outside the listed kinds.
QString name_of(Kind kind) {
    switch (kind) {
    case Kind::stamp:
        return QStringLiteral("タイムスタンプ");
    case Kind::gap_stamp:
        return QStringLiteral("間奏タイムスタンプ");
    case Kind::insert:
        return QStringLiteral("行の挿入");
    case Kind::remove:
        // "削除を元に戻しました" is the message users already know.
        return QStringLiteral("削除");
    case Kind::apply:
        return QStringLiteral("選択行の編集");
    case Kind::clear_all:
        return QStringLiteral("全行削除");
    case Kind::import:
        return QStringLiteral("クリップボード取込");
    case Kind::open_file:
        return QStringLiteral("歌詞ファイルの読み込み");
    case Kind::nudge:
        return QStringLiteral("時間の微調整");
    case Kind::shift:
        return QStringLiteral("以降の時間シフト");
    case Kind::restore:
        return QStringLiteral("下書きの復元");
    case Kind::word_stamp:
        return QStringLiteral("単語のタイムスタンプ");
    case Kind::word_end:
        return QStringLiteral("単語の終わりのタイムスタンプ");
    case Kind::word_unstamp:
        return QStringLiteral("単語のタイムスタンプの取り消し");
    case Kind::word_nudge:
        return QStringLiteral("単語の時間の微調整");
    case Kind::word_split:
        return QStringLiteral("単語の分割");
    case Kind::word_merge:
        return QStringLiteral("単語の結合");
    }
    return {};
}

// One row's text and the user's cut of a text into units, before and after.
class UnitCutChange final : public LyricEdit {
  public:
    // old_units reads the cuts through this->cut_text, the member already moved into, because the
    // parameter has been moved from by then. This works only because cut_text is declared before
    // old_units.
    UnitCutChange(Kind kind, LyricDocument& document, SelectRow select, int row, QString text,
                  QString cut_text, QStringList units)
        : LyricEdit(kind, document, std::move(select), row, row), row(row),
          old_text(document.lines().at(row)), new_text(std::move(text)),
          cut_text(std::move(cut_text)), old_units(document.unit_cuts(this->cut_text)),
          new_units(std::move(units)) {}

  private:
    void forward(LyricDocument& document) override {
        // Cuts and line change together in each direction, so undo puts back the cuts the text had
        // before.
        document.set_unit_cuts(cut_text, new_units);
        document.set_line(row, new_text);
    }
    void backward(LyricDocument& document) override {
        document.set_unit_cuts(cut_text, old_units);
        document.set_line(row, old_text);
    }

    int row;
    QString old_text;
    QString new_text;
    QString cut_text;
    QStringList old_units;
    QStringList new_units;
};

// One row's text, before and after.
class LineChange final : public LyricEdit {
  public:
    LineChange(Kind kind, LyricDocument& document, SelectRow select, int row, QString text,
               std::optional<int> row_after)
        : LyricEdit(kind, document, std::move(select), row, row_after), row(row),
          old_text(document.lines().at(row)), new_text(std::move(text)) {}

  private:
    void forward(LyricDocument& document) override { document.set_line(row, new_text); }
    void backward(LyricDocument& document) override { document.set_line(row, old_text); }

    int row;
    QString old_text;
    QString new_text;
};

class LineInsertion final : public LyricEdit {
  public:
    LineInsertion(Kind kind, LyricDocument& document, SelectRow select, std::optional<int> current,
                  QString text)
        : LyricEdit(kind, document, std::move(select), current, std::max(current.value_or(0), 0)),
          row(std::max(current.value_or(0), 0)), text(std::move(text)) {}

  private:
    void forward(LyricDocument& document) override { document.insert_line(row, text); }
    // Undo takes back out the row this command inserted.
    void backward(LyricDocument& document) override { document.take_line(row); }

    int row;
    QString text;
};

// Gives the row to select once one row is gone. With 5 rows, removing row 2 keeps 2 selected,
// removing row 4 selects 3, and removing the only row selects nothing.
std::optional<int> row_after_removal(int row, int count_before) {
    const int count = count_before - 1;
    if (row < count)
        return row;
    if (count > 0)
        return count - 1;
    return std::nullopt;
}

class LineRemoval final : public LyricEdit {
  public:
    LineRemoval(LyricDocument& document, SelectRow select, int row)
        : LyricEdit(Kind::remove, document, std::move(select), row,
                    row_after_removal(row, document.line_count())),
          row(row), text(document.lines().at(row)) {}

  private:
    void forward(LyricDocument& document) override { document.take_line(row); }
    void backward(LyricDocument& document) override { document.insert_line(row, text); }

    int row;
    QString text;
};

// The whole document, before and after. Both copies share their text with
// the document, so keeping them costs a list of pointers, not the text.
class WholeReplacement final : public LyricEdit {
  public:
    WholeReplacement(Kind kind, LyricDocument& document, SelectRow select,
                     std::optional<int> current, LrcHeader header, QStringList lines,
                     std::optional<int> selected)
        : LyricEdit(kind, document, std::move(select), current, selected),
          old_header(document.header()), old_lines(document.lines()), new_header(std::move(header)),
          new_lines(std::move(lines)) {}

  private:
    void forward(LyricDocument& document) override { document.replace_all(new_header, new_lines); }
    void backward(LyricDocument& document) override { document.replace_all(old_header, old_lines); }

    LrcHeader old_header;
    QStringList old_lines;
    LrcHeader new_header;
    QStringList new_lines;
};

// A stretch of rows to the end of the document, before and after.
class TailChange final : public LyricEdit {
  public:
    TailChange(Kind kind, LyricDocument& document, SelectRow select, int first, QStringList texts)
        : LyricEdit(kind, document, std::move(select), first, first), first(first),
          old_texts(document.lines().mid(first)), new_texts(std::move(texts)) {}

  private:
    void forward(LyricDocument& document) override { document.set_lines(first, new_texts); }
    void backward(LyricDocument& document) override { document.set_lines(first, old_texts); }

    int first;
    QStringList old_texts;
    QStringList new_texts;
};

} // namespace

// The kind becomes the undo text once, here. The command keeps a reference to the document, which
// must outlive it.
LyricEdit::LyricEdit(Kind kind, LyricDocument& document, SelectRow select,
                     std::optional<int> row_before, std::optional<int> row_after)
    : QUndoCommand(name_of(kind)), document(document), select_row(std::move(select)),
      row_before(row_before), row_after(row_after) {}

// Building a command changes nothing; the document changes only when redo runs.
void LyricEdit::redo() {
    forward(document);
    select(row_after);
}

void LyricEdit::undo() {
    backward(document);
    select(row_before);
}

void LyricEdit::select(std::optional<int> row) const {
    // A row out of range for the document as it is now becomes no selection; a stale row 3 after
    // every row was cleared selects nothing. With no callback, nothing is selected at all.
    if (row && (*row < 0 || *row >= document.line_count()))
        row.reset();
    if (select_row)
        select_row(row);
}

QString undone_message(const QUndoCommand& edit) {
    return QStringLiteral("%1を元に戻しました").arg(edit.text());
}

QString redone_message(const QUndoCommand& edit) {
    return QStringLiteral("%1をやり直しました").arg(edit.text());
}

std::unique_ptr<LyricEdit> stamp_edit(LyricDocument& document, SelectRow select, int row,
                                      const QString& tag) {
    // Every tag already on the line is stripped, and the new tag is put in front of the bare text.
    const QString text = tag + remove_all_tags(document.lines().at(row));
    // The selection moves to the next row, clamped to the last. In a 10-row document, stamping row
    // 9 keeps row 9 selected.
    const int next = std::min(row + 1, document.line_count() - 1);
    return std::make_unique<LineChange>(Kind::stamp, document, std::move(select), row, text, next);
}

std::unique_ptr<LyricEdit> gap_stamp_edit(LyricDocument& document, SelectRow select,
                                          std::optional<int> current, const QString& tag) {
    // A gap stamp inserts a new line holding only the tag.
    return std::make_unique<LineInsertion>(Kind::gap_stamp, document, std::move(select), current,
                                           tag);
}

std::unique_ptr<LyricEdit> insert_line_edit(LyricDocument& document, SelectRow select,
                                            std::optional<int> current) {
    return std::make_unique<LineInsertion>(Kind::insert, document, std::move(select), current,
                                           QString());
}

std::unique_ptr<LyricEdit> delete_line_edit(LyricDocument& document, SelectRow select, int row) {
    return std::make_unique<LineRemoval>(document, std::move(select), row);
}

std::unique_ptr<LyricEdit> apply_edit(LyricDocument& document, SelectRow select, int row,
                                      const QString& text) {
    return std::make_unique<LineChange>(Kind::apply, document, std::move(select), row, text, row);
}

std::unique_ptr<LyricEdit> clear_all_edit(LyricDocument& document, SelectRow select,
                                          std::optional<int> current) {
    // Clearing keeps the current header and leaves nothing selected after redo.
    return std::make_unique<WholeReplacement>(Kind::clear_all, document, std::move(select), current,
                                              document.header(), QStringList(), std::nullopt);
}

std::unique_ptr<LyricEdit> import_edit(LyricDocument& document, SelectRow select,
                                       std::optional<int> current, const QStringList& lines) {
    // Imported lines keep the current header. Row 0 is selected unless the import is empty.
    return std::make_unique<WholeReplacement>(Kind::import, document, std::move(select), current,
                                              document.header(), lines,
                                              lines.isEmpty() ? std::nullopt : std::optional(0));
}

std::unique_ptr<LyricEdit> open_file_edit(LyricDocument& document, SelectRow select,
                                          std::optional<int> current, const LrcHeader& header,
                                          const QStringList& lines) {
    // Opening a file replaces the header as well as the lines.
    return std::make_unique<WholeReplacement>(Kind::open_file, document, std::move(select), current,
                                              header, lines, std::nullopt);
}

std::unique_ptr<LyricEdit> restore_edit(LyricDocument& document, SelectRow select,
                                        std::optional<int> current, const LrcHeader& header,
                                        const QStringList& lines, std::optional<int> selected) {
    return std::make_unique<WholeReplacement>(Kind::restore, document, std::move(select), current,
                                              header, lines, selected);
}

std::unique_ptr<LyricEdit> nudge_edit(LyricDocument& document, SelectRow select, int row,
                                      const QString& nudged) {
    return std::make_unique<LineChange>(Kind::nudge, document, std::move(select), row, nudged, row);
}

std::unique_ptr<LyricEdit> word_edit(Kind kind, LyricDocument& document, SelectRow select, int row,
                                     const QString& text) {
    return std::make_unique<LineChange>(kind, document, std::move(select), row, text, row);
}

std::unique_ptr<LyricEdit> unit_cut_edit(Kind kind, LyricDocument& document, SelectRow select,
                                         int row, const QString& text, const QString& cut_text,
                                         const QStringList& units) {
    return std::make_unique<UnitCutChange>(kind, document, std::move(select), row, text, cut_text,
                                           units);
}

std::unique_ptr<LyricEdit> shift_edit(LyricDocument& document, SelectRow select, int from_row,
                                      qint64 delta_ms) {
    // The shifted text is computed once, here, so a redo after an undo applies the same text
    // rather than shifting again.
    return std::make_unique<TailChange>(Kind::shift, document, std::move(select), from_row,
                                        shift_tags_from(document.lines(), from_row, delta_ms));
}
