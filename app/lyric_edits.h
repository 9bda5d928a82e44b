#pragma once

#include "lyrics/lrc_text.h"

#include <QStringList>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <optional>

class LyricDocument;

// Puts the list's selection on a row, or clears it (no value).
using SelectRow = std::function<void(std::optional<int> row)>;

// One edit of the lyric document, undoable. Each keeps exactly what it needs
// to put the document back as it was, lines and header alike, and the row
// to select on either side: undoing a stamp selects the stamped line again,
// so that it can be stamped again at once. Edits never touch playback.
//
// An edit is made by one of the functions below from the document as it is
// now, and does its change when pushed (QUndoStack::push runs redo()). A
// current row that is negative is no current row, as the list reports it.
class LyricEdit : public QUndoCommand {
  public:
    enum class Kind {
        stamp,
        gap_stamp,
        insert,
        remove,
        apply,
        clear_all,
        import,
        open_file,
        nudge,
        shift,
        restore,
        word_stamp,
        word_end,
        word_unstamp,
        word_nudge,
        word_split,
        word_merge
    };

    void redo() final;
    void undo() final;

  protected:
    LyricEdit(Kind kind, LyricDocument& document, SelectRow select, std::optional<int> row_before,
              std::optional<int> row_after);
    virtual void forward(LyricDocument& document) = 0;
    virtual void backward(LyricDocument& document) = 0;

  private:
    void select(std::optional<int> row) const;

    LyricDocument& document;
    SelectRow select_row;
    std::optional<int> row_before;
    std::optional<int> row_after;
};

// The status text after an undo or a redo of the edit: "削除を元に戻しました".
QString undone_message(const QUndoCommand& edit);
QString redone_message(const QUndoCommand& edit);

// The row's tags replaced by `tag`; the next row (or the last) is selected.
std::unique_ptr<LyricEdit> stamp_edit(LyricDocument& document, SelectRow select, int row,
                                      const QString& tag);
// A line holding only `tag`, before the current row (the top when none).
std::unique_ptr<LyricEdit> gap_stamp_edit(LyricDocument& document, SelectRow select,
                                          std::optional<int> current, const QString& tag);
// An empty line before the current row (the top when none).
std::unique_ptr<LyricEdit> insert_line_edit(LyricDocument& document, SelectRow select,
                                            std::optional<int> current);
// The row removed; the line that followed it is selected, else the new last.
std::unique_ptr<LyricEdit> delete_line_edit(LyricDocument& document, SelectRow select, int row);
// The row's text replaced as typed in the edit field.
std::unique_ptr<LyricEdit> apply_edit(LyricDocument& document, SelectRow select, int row,
                                      const QString& text);
// Every line removed; the header stays.
std::unique_ptr<LyricEdit> clear_all_edit(LyricDocument& document, SelectRow select,
                                          std::optional<int> current);
// Every line replaced by `lines`; the header stays; the first row is selected.
std::unique_ptr<LyricEdit> import_edit(LyricDocument& document, SelectRow select,
                                       std::optional<int> current, const QStringList& lines);
// Lines and header replaced by a file's; nothing is selected.
std::unique_ptr<LyricEdit> open_file_edit(LyricDocument& document, SelectRow select,
                                          std::optional<int> current, const LrcHeader& header,
                                          const QStringList& lines);
// Lines and header replaced by a draft's; its row is selected.
std::unique_ptr<LyricEdit> restore_edit(LyricDocument& document, SelectRow select,
                                        std::optional<int> current, const LrcHeader& header,
                                        const QStringList& lines, std::optional<int> selected);
// The row's text replaced by its nudged form (nudge_first_tag).
std::unique_ptr<LyricEdit> nudge_edit(LyricDocument& document, SelectRow select, int row,
                                      const QString& nudged);
// The row's text replaced by its form after a unit edit (stamp, end, take
// back, nudge); `row_after` is selected.
std::unique_ptr<LyricEdit> word_edit(LyricEdit::Kind kind, LyricDocument& document,
                                     SelectRow select, int row, const QString& text);
// The row's text replaced by `text`, and `cut_text` cut into `units`
// (LyricDocument::unit_cuts); the row stays selected.
std::unique_ptr<LyricEdit> unit_cut_edit(LyricEdit::Kind kind, LyricDocument& document,
                                         SelectRow select, int row, const QString& text,
                                         const QString& cut_text, const QStringList& units);
// Every tag from `from_row` to the end moved by delta_ms (shift_tags_from).
std::unique_ptr<LyricEdit> shift_edit(LyricDocument& document, SelectRow select, int from_row,
                                      qint64 delta_ms);
