#pragma once

#include "app/lyric_edits.h"
#include "lyrics/draft_file.h"
#include "lyrics/lrc_text.h"
#include "lyrics/word_line.h"
#include "lyrics/word_line_format.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Autosave;
class LineTimeIndex;
class LyricDocument;
class QUndoStack;
class RubyLines;
class QWidget;

// The lyric being worked on and everything that keeps it: the document, the
// undo stack of its edits, the index of its tag times, the name of the file
// it came from, and the drafts that keep unsaved work safe. Every change of
// the lines goes through here, as one undo step.
//
// Rows come from the caller (the list's current or selected row); where an
// edit puts the selection afterwards is asked for with select_requested.
// What the user should read comes out as status().
class LyricSession : public QObject {
    Q_OBJECT

  public:
    // Questions (overwrite, clear, shift) are asked over `window`; null asks
    // them as top-level boxes. Drafts go to `drafts_folder`.
    explicit LyricSession(QWidget* window = nullptr,
                          const QString& drafts_folder = DraftStore::default_folder());
    ~LyricSession() override;

    // The model the line list shows.
    LyricDocument* document() const { return lines; }
    const LineTimeIndex& line_times() const { return *times; }
    const LrcHeader& header() const;
    // The lyric file the lines came from or were last saved to; empty for
    // none (or lines from the clipboard).
    const QString& file_name() const { return lyrics_name; }
    bool unsaved() const;

    // Where a draft reads the list's current row (-1 for none).
    void set_row_source(std::function<int()> current_row);
    // The open track: where the LRC file is saved, and what a draft names.
    void set_track_path(const QString& path);

    // Header fields typed in: no undo step (the field has its own undo), but
    // unsaved work.
    void set_header(const LrcHeader& header);

    // Line edits. A row is the list's row; no current row is a negative one.
    void stamp(int row, qint64 ms);
    void stamp_gap(int current, qint64 ms);
    void insert_line(int current);
    void delete_line(int row);
    void apply_text(int row, const QString& text);
    void clear_all(int current);
    void import_clipboard(int current);
    // Lines from elsewhere (the lyrics database) replace the document's as one
    // undo step; asks first when there are lines to lose, unless `ask` is
    // false (a fix of the document's own lines). False when not taken.
    bool import_lines(const QStringList& new_lines, int current, bool ask = true);
    void undo();
    void redo();
    // Moves the row's first tag; the new time when the row has a tag.
    std::optional<qint64> nudge(int row, qint64 delta_ms);
    void shift_from(int row);
    // Word timing: a line timed unit by unit. Enter stamps the next unit of
    // the row (after its last unit, the first of the next row), Shift+Enter
    // ends the unit being sung, Backspace takes the last stamp back, and a
    // nudge moves the last stamped unit. Each is one undo step.
    bool word_mode() const { return words_on; }
    void set_word_mode(bool on);
    WordLine words_of(int row) const;
    // The row stamped, or none when nothing was.
    std::optional<int> stamp_word(int row, qint64 ms);
    void end_word(int row, qint64 ms);
    void unstamp_word(int row);
    std::optional<qint64> nudge_word(int row, qint64 delta_ms);
    // The unit to stamp next (the last when all are stamped) cut after its
    // first character, or joined with the unit after it.
    void split_word(int row);
    void merge_word(int row);
    // Japanese lines by their readings, mora by mora under their ruby, and
    // the @Ruby lines of files (ruby_lines.h). Without it a line is split
    // into units as split_into_units does. The caller keeps it alive.
    void set_ruby_lines(RubyLines* readings);
    // A tag dragged to a new time, as one undo step: the row's first tag
    // (its units go along), or a unit's start or end (`unit` >= 0). The
    // time it now has; none when there was no such tag.
    std::optional<qint64> move_line_tag(int row, qint64 ms);
    std::optional<qint64> move_unit_time(int row, qsizetype unit, bool end, qint64 ms);

    // The line playing now, as the list paints it; false when it already was.
    bool show_playing_row(std::optional<int> row);

    // Lyric files.
    void open_file(const QString& path);
    // Writes the LRC file beside the track; false when it was not written
    // (asked, refused or failed), the user having been told why.
    bool save();
    // The user threw the work away: its draft goes.
    void discard();

    // Offers the work of an earlier run that ended without saving it (a
    // crash, a killed process).
    void offer_recovery();

  signals:
    void status(const QString& message);
    // An edit puts the list's selection on this row (no value: none).
    void select_requested(std::optional<int> row);
    // The file name shown in the title changed.
    void file_name_changed();
    void unsaved_changed(bool unsaved);
    // The header changed other than by set_header (undo, a file opened).
    void header_changed(const LrcHeader& header);
    // Tag times or lines changed, so marks drawn from them are out of date.
    void lines_changed();
    void word_mode_changed(bool on);
    // A unit's end waits for the next unit's start (words_of shows it).
    void words_changed();
    // A restored draft names the track it was timed against.
    void track_wanted(const QString& path);

  private:
    void push_edit(std::unique_ptr<LyricEdit> edit);
    // Text typed in word mode with '|' between units: the line without the
    // bars, cut into units where they stood.
    void apply_marked_text(int row, const QString& marked);
    // The unit split or merge act on: the framed one, else the last.
    qsizetype current_unit(const WordLine& line) const;
    void recut(LyricEdit::Kind kind, int row, const WordLine& cut, const QString& message);
    SelectRow select_row();
    Draft current_draft() const;
    bool asked_yes(const QString& title, const QString& text) const;
    // A line's units written back as the line's text.
    QString written_units(const WordLine& line) const;

    QWidget* window;
    QSettings settings;
    LyricDocument* lines = nullptr;
    QUndoStack* edits = nullptr;
    LineTimeIndex* times = nullptr;
    QString lyrics_name;
    QString track_path;
    std::function<int()> current_row;
    // Drafts of unsaved work beside the user's data, never beside the files.
    std::unique_ptr<DraftStore> drafts;
    Autosave* autosave = nullptr;
    bool words_on = false;
    // An end stamped before the next unit has a start: no word tag format can
    // write "ended, and the rest not yet timed", so it is kept here and
    // written with the next start. Any change of the lines drops it.
    struct PendingEnd {
        int row;
        qsizetype unit;
        qint64 ms;
    };
    std::optional<PendingEnd> pending_end;
    // How unit edits write a line: the file's own word tags, else compact.
    WordTagStyle word_style = default_word_tag_style(WordTagDialect::compact);
    RubyLines* ruby = nullptr;
};
