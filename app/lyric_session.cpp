/*
 * Holds the editing state behind the window: the LyricDocument of lines and header, the undo stack
 * every change is pushed on, a LineTimeIndex over the lines, and the draft store with its
 * autosave. Each command checks its row, builds a LyricEdit from the document as it is, pushes it
 * (which applies it), and reports through status; selection moves go out as select_requested. Word
 * timing reads a row through words_of, which combines the stored cuts, the ruby readings and a
 * held unit end. Files enter through open_file, drafts through offer_recovery, and both leave
 * through save.
 */
#include "app/lyric_session.h"

#include "app/autosave.h"
#include "app/commands.h"
#include "app/error_text.h"
#include "app/overwrite_question.h"
#include "app/ruby_lines.h"
#include "app/settings_keys.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lrc_file.h"
#include "lyrics/lyric_document.h"
#include "lyrics/tag_shift.h"
#include "lyrics/text_rules.h"
#include "lyrics/time_tag.h"
#include "lyrics/unit_split.h"
#include "lyrics/word_timing.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QUndoStack>
#include <QWidget>

#include <algorithm>

namespace {

// How a status message names a unit: its text, or for a mora inside a kanji
// (which has none of its own) its reading.
QString unit_name(const WordUnit& unit) {
    // A unit whose text is empty or only whitespace is named by its ruby instead.
    const QString text = unit.text.trimmed();
    return text.isEmpty() ? unit.ruby : text;
}

// The largest shift typed in: longer than any track.
constexpr int LARGEST_SHIFT_MS = 24 * 3600 * 1000;

// 83460 -> "01:23.46": the time as the tag writes it, without brackets.
QString tag_time_text(qint64 ms) {
    // ms_to_tag returns the bracketed form, so the first and the last character are cut off.
    const QString tag = ms_to_tag(ms);
    return tag.mid(1, tag.size() - 2);
}

// Settings values of the word tag format, matched in save. A stored value that is not in this
// table leaves each line's own tags as they are.
const std::pair<const char*, WordTagDialect> WORD_TAG_DIALECTS[] = {
    {"a2", WordTagDialect::a2},
    {"compact", WordTagDialect::compact},
    {"line_tag_first", WordTagDialect::line_tag_first},
    {"square_inline", WordTagDialect::square_inline},
    {"line_tags_only", WordTagDialect::line_tags_only},
};

// The line tag of a line whose unit times are all gone, or nothing.
QString ms_to_tag_or_nothing(const WordLine& line) {
    return line.line_tags_ms.empty() ? QString() : ms_to_tag(line.line_tags_ms.front());
}

// The pane's -1 for no row becomes no value, which is how drafts store the selection.
std::optional<int> row_or_none(int row) {
    return row >= 0 ? std::optional(row) : std::nullopt;
}

} // namespace

// current_row answers -1 (no row) until set_row_source gives it the pane's row. Drafts and edits
// made before then record no selection.
LyricSession::LyricSession(QWidget* window, const QString& drafts_folder)
    : QObject(window), window(window),
      settings(settings_keys::ORGANISATION, settings_keys::APPLICATION),
      current_row([] { return -1; }) {
    // The document is made first, because the time index and every connection below need it.
    lines = new LyricDocument(this);
    edits = new QUndoStack(this);
    times = new LineTimeIndex(lines, this);

    // Marks drawn from the lines are made again only after the lines changed;
    // the playing row moving is no such change.
    const auto report_lines_changed = [this] { emit lines_changed(); };
    // An empty role list means every role changed, which counts as a change of the text.
    connect(lines, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    emit lines_changed();
            });
    connect(lines, &QAbstractItemModel::rowsInserted, this, report_lines_changed);
    connect(lines, &QAbstractItemModel::rowsRemoved, this, report_lines_changed);
    connect(lines, &QAbstractItemModel::modelReset, this, report_lines_changed);
    // Any insert, removal, reset or text change drops the held unit end, because its row and unit
    // index may no longer point at the same unit. A dataChanged that carries only non-display
    // roles keeps it.
    for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(lines, changed, this, [this] { pending_end.reset(); });
    connect(lines, &QAbstractItemModel::modelReset, this, [this] { pending_end.reset(); });
    connect(lines, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    pending_end.reset();
            });
    connect(lines, &LyricDocument::header_changed, this,
            [this] { emit header_changed(lines->header()); });

    // Autosave holds the store and the undo stack, so both must exist before it is made. It reads
    // the state to save through current_draft.
    drafts = std::make_unique<DraftStore>(drafts_folder);
    autosave = new Autosave(
        *drafts, *edits, [this] { return current_draft(); }, this);
    connect(autosave, &Autosave::unsaved_changed, this, &LyricSession::unsaved_changed);
    connect(autosave, &Autosave::failed, this, [this](const QString& reason) {
        emit status(QStringLiteral("作業の下書きを保存できませんでした: %1").arg(reason));
    });
}

LyricSession::~LyricSession() {
    // The undo stack empties itself as it goes, which would count as edits
    // of a document that is already gone; the draft stays for the next start.
    edits->blockSignals(true);
}

const LrcHeader& LyricSession::header() const {
    return lines->header();
}

bool LyricSession::unsaved() const {
    return autosave->unsaved();
}

void LyricSession::set_row_source(std::function<int()> row) {
    current_row = std::move(row);
}

void LyricSession::set_track_path(const QString& path) {
    track_path = path;
}

// A header change goes around the undo stack, so autosave is told directly. An identical header is
// skipped, so setting it again does not mark the work unsaved.
void LyricSession::set_header(const LrcHeader& header) {
    if (header == lines->header())
        return;
    lines->set_header(header);
    autosave->changed();
}

// push runs the edit's redo, so the document changes here. The stack takes ownership of the edit.
void LyricSession::push_edit(std::unique_ptr<LyricEdit> edit) {
    edits->push(edit.release());
}

// Each edit keeps this function to move the list's selection on redo and undo. The window answers
// select_requested.
SelectRow LyricSession::select_row() {
    return [this](std::optional<int> row) { emit select_requested(row); };
}

bool LyricSession::asked_yes(const QString& title, const QString& text) const {
    return QMessageBox::question(window, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// A negative row means there is no current row, so nothing is stamped.
void LyricSession::stamp(int row, qint64 ms) {
    if (row < 0)
        return;
    push_edit(stamp_edit(*lines, select_row(), row, ms_to_tag(ms)));
}

// A current of -1 passes through as a value. The edit reads a negative row as no row, so the gap
// line then goes to the top.
void LyricSession::stamp_gap(int current, qint64 ms) {
    push_edit(gap_stamp_edit(*lines, select_row(), current, ms_to_tag(ms)));
}

void LyricSession::insert_line(int current) {
    push_edit(insert_line_edit(*lines, select_row(), current));
    emit status(QStringLiteral("新規行を挿入しました"));
}

void LyricSession::delete_line(int row) {
    if (row < 0)
        return;
    push_edit(delete_line_edit(*lines, select_row(), row));
    emit status(QStringLiteral("行を削除しました (%1で戻せます)")
                    .arg(key_name(command_entry(u"undo").keys)));
}

void LyricSession::apply_text(int row, const QString& text) {
    // With word timing on, bars in the text mark unit cuts and the text takes the marked path.
    // Otherwise the text is applied as typed, bars included.
    if (row >= 0 && words_on && text.contains(u'|')) {
        apply_marked_text(row, text);
        return;
    }
    // An apply that changes nothing is no step to undo.
    if (row < 0 || text == lines->lines().at(row))
        return;
    push_edit(apply_edit(*lines, select_row(), row, text));
}

void LyricSession::apply_marked_text(int row, const QString& marked) {
    // Tags hold no bars, so the whole line can be read for them; the units'
    // text is what the bars cut.
    QString text;
    // A run of n bars leaves n/2 literal bars in the line text, so "ab|cd||e" becomes "abcd|e".
    // The units are read from the marked text itself.
    for (qsizetype i = 0; i < marked.size();) {
        if (marked[i] != u'|') {
            text += marked[i++];
            continue;
        }
        qsizetype bars = 0;
        for (; i < marked.size() && marked[i] == u'|'; ++i)
            ++bars;
        text += QString(bars / 2, u'|');
    }
    QStringList units;
    for (const WordUnit& unit : units_from_marked_text(unit_text_of(marked)))
        units << unit.text;
    const QString cut_text = unit_text_of(text);
    // Nothing is pushed when the line text and its stored cut are both already as marked.
    if (text == lines->lines().at(row) && units == lines->unit_cuts(cut_text))
        return;
    push_edit(
        unit_cut_edit(LyricEdit::Kind::apply, *lines, select_row(), row, text, cut_text, units));
}

void LyricSession::clear_all(int current) {
    if (lines->line_count() == 0) {
        emit status(QStringLiteral("削除する行がありません"));
        return;
    }
    if (!asked_yes(QStringLiteral("確認"),
                   QStringLiteral("歌詞行をすべて削除してよろしいですか？")))
        return;
    // -1 for current reaches the edit as a value, which it reads as no row, as in stamp_gap.
    push_edit(clear_all_edit(*lines, select_row(), current));
    emit status(QStringLiteral("すべての歌詞行を削除しました"));
}

void LyricSession::import_clipboard(int current) {
    const QString text = QGuiApplication::clipboard()->text();
    // Blank clipboard text is refused before any question. The overwrite question is asked only
    // when lines already exist.
    if (is_blank(text)) {
        emit status(QStringLiteral("クリップボードにテキストがありません"));
        return;
    }
    if (lines->line_count() > 0 &&
        !asked_yes(
            QStringLiteral("上書き確認"),
            QStringLiteral("既に歌詞データがあります。クリップボードの内容で上書きしますか？"))) {
        emit status(QStringLiteral("取り込みをキャンセルしました"));
        return;
    }
    push_edit(import_edit(*lines, select_row(), current, split_lines(text)));
    // The lines no longer come from a file, so the shown file name is cleared.
    lyrics_name.clear();
    emit file_name_changed();
    // A fresh start from the clipboard, which still holds the text.
    autosave->saved();
    emit status(QStringLiteral("クリップボードから歌詞を取り込みました"));
}

// Unlike import_clipboard, this leaves the file name and the autosave state alone, and asks only
// when told to. It returns false when the user declined.
bool LyricSession::import_lines(const QStringList& new_lines, int current, bool ask) {
    if (ask && lines->line_count() > 0 &&
        !asked_yes(QStringLiteral("上書き確認"),
                   QStringLiteral("既に歌詞データがあります。取り込んだ歌詞で上書きしますか？"))) {
        emit status(QStringLiteral("取り込みをキャンセルしました"));
        return false;
    }
    push_edit(import_edit(*lines, select_row(), current, new_lines));
    return true;
}

void LyricSession::undo() {
    if (!edits->canUndo()) {
        emit status(QStringLiteral("元に戻す操作はありません"));
        return;
    }
    // The message is taken before undo moves the stack's index; command(index() - 1) is the edit
    // about to be undone.
    const QString message = undone_message(*edits->command(edits->index() - 1));
    edits->undo();
    emit status(message);
}

void LyricSession::redo() {
    if (!edits->canRedo()) {
        emit status(QStringLiteral("やり直す操作はありません"));
        return;
    }
    // command(index()) is the next edit to redo; its message is read before redo advances the
    // index.
    const QString message = redone_message(*edits->command(edits->index()));
    edits->redo();
    emit status(message);
}

std::optional<qint64> LyricSession::nudge(int row, qint64 delta_ms) {
    if (row < 0)
        return std::nullopt;
    // nudge_first_tag moves only the first tag. A line with no tag cannot be nudged.
    const std::optional<NudgedLine> nudged = nudge_first_tag(lines->lines().at(row), delta_ms);
    if (!nudged) {
        emit status(QStringLiteral("タイムタグのない行は調整できません"));
        return std::nullopt;
    }
    QString text = nudged->text;
    // A line timed by units moves as a whole: its units go with its tag.
    if (const auto words = parse_word_line(lines->lines().at(row));
        words && !words->line.line_tags_ms.empty()) {
        // For example, a unit-timed line tagged 12.00 s and nudged by +100 ms has every unit time
        // moved by the same 100 ms. Its first line tag is then set exactly to the nudged value.
        WordLine moved =
            shift_unit_times(words->line, nudged->ms - words->line.line_tags_ms.front());
        moved.line_tags_ms.front() = nudged->ms;
        text = write_word_line(moved, words->style);
        // The ruby readings are told the old text, the new text and the distance moved before the
        // edit is pushed.
        if (ruby)
            ruby->moved(lines->lines().at(row), text,
                        nudged->ms - words->line.line_tags_ms.front());
    }
    // A nudge held at its limit can leave the text unchanged. Then no edit is pushed, but the
    // status still reports the time.
    if (text != lines->lines().at(row))
        push_edit(nudge_edit(*lines, select_row(), row, text));
    const QString limit = nudged->clamped ? QStringLiteral(" (これ以上は動かせません)") : QString();
    emit status(QStringLiteral("タイムを %1 にしました (%2%3 ms)%4")
                    .arg(tag_time_text(nudged->ms), delta_ms > 0 ? "+" : "")
                    .arg(delta_ms)
                    .arg(limit));
    return nudged->ms;
}

void LyricSession::shift_from(int row) {
    if (row < 0)
        return;
    bool ok = false;
    // The range is ±24 h in steps of 10 ms. Cancel or a zero shift changes nothing.
    const int delta_ms = QInputDialog::getInt(
        window, QStringLiteral("タイムをずらす"),
        QStringLiteral("%1 行目から最後までのタイムタグをずらす量 (ミリ秒、マイナスで早く):")
            .arg(row + 1),
        0, -LARGEST_SHIFT_MS, LARGEST_SHIFT_MS, 10, &ok);
    if (!ok || delta_ms == 0)
        return;
    push_edit(shift_edit(*lines, select_row(), row, delta_ms));
    emit status(QStringLiteral("%1 行目から後ろのタイムを %2%3 ms ずらしました")
                    .arg(row + 1)
                    .arg(delta_ms > 0 ? "+" : "")
                    .arg(delta_ms));
}

void LyricSession::set_word_mode(bool on) {
    if (on == words_on)
        return;
    words_on = on;
    emit word_mode_changed(on);
    emit status(
        on ? QStringLiteral("単語タイミング: オン (Enter で次の単語、Shift+Enter で単語の終わり)")
           : QStringLiteral("単語タイミング: オフ"));
}

void LyricSession::set_ruby_lines(RubyLines* readings) {
    ruby = readings;
    emit words_changed();
}

QString LyricSession::written_units(const WordLine& line) const {
    // With ruby readings the line is written through them; otherwise it is written directly in
    // word_style.
    return ruby ? ruby->written(line, word_style) : write_word_line(line, word_style);
}

WordLine LyricSession::words_of(int row) const {
    // A row out of range gives an empty line, with no units.
    if (row < 0 || row >= lines->line_count())
        return {};
    // A cut the user made wins over the readings' split of the same text.
    const QString& text = lines->lines().at(row);
    const QStringList cuts = lines->unit_cuts(unit_text_of(text));
    WordLine line = ruby && cuts.isEmpty() ? ruby->units_of(text) : units_for_timing(text, cuts);
    // A held end is laid on only while its unit index still exists in the line, so a stale index
    // is ignored.
    if (pending_end && pending_end->row == row && pending_end->unit < line.units.size())
        line = stamp_unit_end(std::move(line), pending_end->unit, pending_end->ms);
    return line;
}

std::optional<int> LyricSession::stamp_word(int row, qint64 ms) {
    if (row < 0 || row >= lines->line_count())
        return std::nullopt;
    WordLine line = words_of(row);
    qsizetype unit = next_unit_to_stamp(line);
    // For example, on a 3-unit line a next unit of 3 is past the end. The stamp then goes to unit
    // 0 of row + 1, and on the last row nothing is stamped.
    if (unit >= line.units.size()) {
        // The row is done: Enter goes on with the first unit of the next.
        if (row + 1 >= lines->line_count()) {
            emit status(QStringLiteral("最後の行の単語はすべてスタンプ済みです"));
            return std::nullopt;
        }
        row += 1;
        line = words_of(row);
        unit = 0;
    }
    if (line.units.isEmpty()) {
        emit status(QStringLiteral("%1 行目にはスタンプする単語がありません").arg(row + 1));
        return std::nullopt;
    }
    line = stamp_unit_start(std::move(line), unit, ms);
    // The first unit's start and the line tag agree.
    if (unit == 0) {
        // For example, stamping unit 0 at 12340 ms on a line tagged [00:10.00] sets that first
        // line tag to 12340 ms. A line with no tag gets one.
        if (line.line_tags_ms.empty())
            line.line_tags_ms = {line.units.first().start_ms.value_or(ms)};
        else
            line.line_tags_ms.front() = line.units.first().start_ms.value_or(ms);
    }
    push_edit(
        word_edit(LyricEdit::Kind::word_stamp, *lines, select_row(), row, written_units(line)));
    emit status(QStringLiteral("「%1」を %2 にしました")
                    .arg(unit_name(line.units[unit]), tag_time_text(ms)));
    // The row stamped is returned. It is row + 1 when the stamp ran on to the next line, so the
    // caller can follow it there.
    return row;
}

void LyricSession::end_word(int row, qint64 ms) {
    if (row < 0 || row >= lines->line_count())
        return;
    WordLine line = words_of(row);
    // The unit to end is the one before the next to stamp. A value of -1 means nothing on the row
    // has been started.
    const qsizetype unit = next_unit_to_stamp(line) - 1;
    if (unit < 0) {
        emit status(QStringLiteral("先に単語の始まりをスタンプしてください"));
        return;
    }
    line = stamp_unit_end(std::move(line), unit, ms);
    // When the next unit has no start yet, the end is held in pending_end instead of being
    // written, and words_of lays it onto the row until the lines next change. Otherwise the end is
    // pushed at once as an undoable edit.
    if (unit + 1 < line.units.size() && !line.units[unit + 1].start_ms) {
        pending_end = PendingEnd{row, unit, ms};
        emit words_changed();
    } else {
        push_edit(
            word_edit(LyricEdit::Kind::word_end, *lines, select_row(), row, written_units(line)));
    }
    emit status(QStringLiteral("「%1」の終わりを %2 にしました")
                    .arg(unit_name(line.units[unit]), tag_time_text(ms)));
}

void LyricSession::unstamp_word(int row) {
    if (row < 0 || row >= lines->line_count())
        return;
    WordLine line = words_of(row);
    const qsizetype unit = next_unit_to_stamp(line) - 1;
    if (unit < 0) {
        emit status(QStringLiteral("取り消す単語のスタンプがありません"));
        return;
    }
    // A held end on this row is the latest step. Taking back drops only that end, and no edit is
    // pushed.
    if (pending_end && pending_end->row == row) {
        pending_end.reset();
        emit words_changed();
        emit status(
            QStringLiteral("「%1」の終わりを取り消しました").arg(unit_name(line.units[unit])));
        return;
    }
    // This takes back one step: the unit's end if it has one, otherwise its start. Taking back the
    // start of the first unit clears every unit time.
    if (line.units[unit].end_ms)
        line = clear_unit_end(std::move(line), unit);
    else if (unit == 0)
        // The line as it was before unit timing, under its line tag.
        line = clear_unit_times(std::move(line));
    else
        line.units[unit].start_ms.reset();
    // With no unit time left, the line is written as plain text under its first line tag, or with
    // no tag if it had none.
    const QString text =
        has_unit_times(line) ? written_units(line) : ms_to_tag_or_nothing(line) + line_text(line);
    push_edit(word_edit(LyricEdit::Kind::word_unstamp, *lines, select_row(), row, text));
    emit status(
        QStringLiteral("「%1」のスタンプを取り消しました").arg(unit_name(line.units[unit])));
}

qsizetype LyricSession::current_unit(const WordLine& line) const {
    // Clamped to the last unit, so on a fully stamped line the last unit is used. A line with no
    // units gives -1, which split and merge take as nothing to do.
    return std::min(next_unit_to_stamp(line), line.units.size() - 1);
}

void LyricSession::recut(LyricEdit::Kind kind, int row, const WordLine& cut,
                         const QString& message) {
    // Only the unit texts of the new cut are kept. The document stores them as the cut of the
    // line's unit text.
    QStringList units;
    for (const WordUnit& unit : cut.units)
        units << unit.text;
    // The line's text stays: the cut is kept beside it, as no tag can mark
    // where an untimed unit begins.
    const QString& text = lines->lines().at(row);
    push_edit(unit_cut_edit(kind, *lines, select_row(), row, text, unit_text_of(text), units));
    emit status(message);
}

void LyricSession::split_word(int row) {
    // A row out of range gives an empty line here, so current_unit returns -1 and the call ends.
    const WordLine line = words_of(row);
    const qsizetype unit = current_unit(line);
    if (unit < 0)
        return;
    const QString whole = unit_name(line.units[unit]);
    const std::optional<WordLine> split = split_unit_after_first_character(line, unit);
    if (!split) {
        emit status(QStringLiteral("「%1」はこれ以上分けられません").arg(whole));
        return;
    }
    recut(LyricEdit::Kind::word_split, row, *split,
          QStringLiteral("「%1」を「%2」と「%3」に分けました")
              .arg(whole, unit_name(split->units[unit]), unit_name(split->units[unit + 1])));
}

void LyricSession::merge_word(int row) {
    // As in split_word, an empty line ends the call through current_unit's -1.
    const WordLine line = words_of(row);
    const qsizetype unit = current_unit(line);
    if (unit < 0)
        return;
    const std::optional<WordLine> merged = merge_unit_with_next(line, unit);
    if (!merged) {
        emit status(QStringLiteral("「%1」の後に結合する単語がありません")
                        .arg(unit_name(line.units[unit])));
        return;
    }
    recut(LyricEdit::Kind::word_merge, row, *merged,
          QStringLiteral("「%1」と「%2」を結合しました")
              .arg(unit_name(line.units[unit]), unit_name(line.units[unit + 1])));
}

std::optional<qint64> LyricSession::nudge_word(int row, qint64 delta_ms) {
    if (row < 0 || row >= lines->line_count())
        return std::nullopt;
    WordLine line = words_of(row);
    const qsizetype unit = next_unit_to_stamp(line) - 1;
    if (unit < 0) {
        emit status(QStringLiteral("スタンプした単語がありません"));
        return std::nullopt;
    }
    // The new start is clamped to 0..LAST_WORD_TIME_MS. For example, a start at 50 ms nudged by
    // -100 ms lands on 0.
    const qint64 moved =
        std::clamp<qint64>(*line.units[unit].start_ms + delta_ms, 0, LAST_WORD_TIME_MS);
    line = stamp_unit_start(std::move(line), unit, moved);
    // Moving the first unit moves the first line tag with it, as a stamp does.
    if (unit == 0 && !line.line_tags_ms.empty())
        line.line_tags_ms.front() = moved;
    push_edit(
        word_edit(LyricEdit::Kind::word_nudge, *lines, select_row(), row, written_units(line)));
    emit status(QStringLiteral("「%1」を %2 にしました (%3%4 ms)")
                    .arg(unit_name(line.units[unit]), tag_time_text(moved), delta_ms > 0 ? "+" : "")
                    .arg(delta_ms));
    return moved;
}

std::optional<qint64> LyricSession::move_line_tag(int row, qint64 ms) {
    if (row < 0 || row >= lines->line_count())
        return std::nullopt;
    // A line with no tag cannot be moved. No value is returned, and no status is shown.
    const std::optional<qint64> now = first_tag_to_ms(lines->lines().at(row));
    if (!now)
        return std::nullopt;
    // A nudge by the distance dragged: the same edit, units and all.
    return nudge(row, ms - *now);
}

std::optional<qint64> LyricSession::move_unit_time(int row, qsizetype unit, bool end, qint64 ms) {
    if (row < 0 || row >= lines->line_count())
        return std::nullopt;
    WordLine line = words_of(row);
    if (unit < 0 || unit >= line.units.size())
        return std::nullopt;
    // Only a time that already exists can be dragged. An unstamped start or end gives no value.
    const std::optional<qint64> now = end ? line.units[unit].end_ms : line.units[unit].start_ms;
    if (!now)
        return std::nullopt;
    // The status reports the distance actually moved. For example, dragging a start at 1000 ms to
    // -500 clamps it to 0 and reports -1000 ms.
    const qint64 moved = std::clamp<qint64>(ms, 0, LAST_WORD_TIME_MS);
    line = end ? stamp_unit_end(std::move(line), unit, moved)
               : stamp_unit_start(std::move(line), unit, moved);
    // The first unit's start and the line tag agree.
    if (unit == 0 && !end && !line.line_tags_ms.empty())
        line.line_tags_ms.front() = moved;
    push_edit(word_edit(LyricEdit::Kind::word_nudge, *lines, select_row(), row,
                        write_word_line(line, word_style)));
    emit status(QStringLiteral("「%1」の%2を %3 にしました (%4%5 ms)")
                    .arg(line.units[unit].text.trimmed(),
                         end ? QStringLiteral("終わり") : QStringLiteral("始まり"),
                         tag_time_text(moved), moved > *now ? "+" : "")
                    .arg(moved - *now));
    return moved;
}

bool LyricSession::show_playing_row(std::optional<int> row) {
    // Returns false and sets nothing when the row is already the playing one.
    if (row == lines->playing_row())
        return false;
    lines->set_playing_row(row);
    return true;
}

void LyricSession::open_file(const QString& path) {
    const QFileInfo chosen(path);
    const auto read = parse_lrc_or_txt(path);
    if (!read) {
        emit status(QStringLiteral("歌詞ファイルを読み込めませんでした: %1 (%2)")
                        .arg(chosen.fileName(), error_text(read.error())));
        return;
    }
    QStringList clean_lines;
    clean_lines.reserve(read->lines.size());
    // Leading whitespace is removed from every line before the readings or the edit see it.
    for (const QString& line : read->lines)
        clean_lines.append(trim_leading_whitespace(line));
    if (ruby)
        clean_lines = ruby->take_ruby_tags(clean_lines);

    // The open is a single undoable edit. autosave->saved() afterwards makes the opened state the
    // point from which unsaved changes count.
    push_edit(open_file_edit(*lines, select_row(), current_row(), read->header, clean_lines));
    // Unit edits write a line in the word tags the file came with.
    word_style =
        word_tag_style_of(clean_lines).value_or(default_word_tag_style(WordTagDialect::compact));
    lyrics_name = chosen.fileName();
    // What is shown is what the file holds: nothing to lose yet.
    autosave->saved();
    emit file_name_changed();
    // Bytes that fit no encoding are gone, and a save would write the loss
    // back, so the user is told at once; a converted file is saved as UTF-8,
    // which the user should know before the original program opens it again.
    if (read->dropped_bytes > 0 && read->encoding.isEmpty())
        emit status(
            QStringLiteral(
                "%1 には UTF-8 として読めないバイトがありました (%2 バイトを除いて読み込みました)")
                .arg(chosen.fileName())
                .arg(read->dropped_bytes));
    else if (read->dropped_bytes > 0)
        emit status(
            QStringLiteral(
                "%1 を %2 として読み込みました (読めない %3 バイトを除きました)。保存は UTF-8 です")
                .arg(chosen.fileName(), read->encoding)
                .arg(read->dropped_bytes));
    else if (!read->encoding.isEmpty())
        emit status(QStringLiteral("%1 を %2 として読み込みました。保存は UTF-8 です")
                        .arg(chosen.fileName(), read->encoding));
}

bool LyricSession::save() {
    if (track_path.isEmpty()) {
        emit status(QStringLiteral("先に音声ファイルを開いてください"));
        return false;
    }
    const QString target = lrc_path_for(track_path);
    // may_replace decides whether an existing file at the target may be replaced. A refusal
    // cancels the save.
    if (!may_replace(window, target)) {
        emit status(QStringLiteral("保存をキャンセルしました"));
        return false;
    }
    // Lines end in CRLF unless the stored newline setting equals the LF value.
    const bool crlf = stored_text(settings, settings_keys::NEWLINE) != settings_keys::NEWLINE_LF;
    // Nothing is asked on closing, so a save that failed must be told
    // plainly, or the user leaves believing the lyrics are on disk.
    // The word tags the user picked, else each line's own.
    QStringList saved = lines->lines();
    const QString word_tags = stored_text(settings, settings_keys::WORD_TAG_FORMAT);
    // The rewrite applies only to the copy being written; the document keeps its own tags.
    for (const auto& [value, dialect] : WORD_TAG_DIALECTS)
        if (word_tags == QLatin1StringView(value))
            saved = rewrite_word_lines(saved, dialect);
    // The readings and the mora inside each kanji, after the lyrics.
    if (const QStringList tags = ruby ? ruby->ruby_tag_lines_for(lines->lines()) : QStringList();
        !tags.isEmpty())
        saved << QString() << tags;
    // On failure a dialog names the target and the error, and the work stays marked unsaved.
    if (auto written = write_file_atomically(target, lrc_bytes(lines->header(), saved, crlf));
        !written) {
        QMessageBox::warning(window, QStringLiteral("保存に失敗しました"),
                             QStringLiteral("%1 を保存できませんでした。\n%2")
                                 .arg(target, error_text(written.error())));
        return false;
    }
    // After a successful write the shown name becomes the written file's, and autosave marks the
    // state saved.
    lyrics_name = QFileInfo(target).fileName();
    autosave->saved();
    emit file_name_changed();
    // Written as they are, but named: a unit out of order is the user's to see.
    if (const auto faulty = first_row_with_unit_faults(saved, std::nullopt))
        emit status(QStringLiteral("保存しました: %1 (%2 行目の単語の時間が前後しています)")
                        .arg(target)
                        .arg(*faulty + 1));
    else
        emit status(QStringLiteral("保存しました: %1").arg(target));
    return true;
}

void LyricSession::discard() {
    autosave->discarded();
}

Draft LyricSession::current_draft() const {
    // A draft keeps the header, the lines, the selected row (no value for -1) and the track path,
    // so a restore can reopen the track.
    return {lines->header(), lines->lines(), row_or_none(current_row()), track_path};
}

void LyricSession::offer_recovery() {
    for (const DraftStore::Orphan& orphan : drafts->orphans()) {
        const QString name = QDir::toNativeSeparators(orphan.path);
        const auto draft = DraftStore::read(orphan);
        if (!draft) {
            // Drafts that cannot be read are handled by cause. A newer format or an unreadable
            // file is left in place, while a corrupt or oversize one is set aside.
            switch (draft.error()) {
            case DraftError::newer_format:
                // A later version can still read it: left where it is.
                emit status(QStringLiteral(
                    "新しい版の Kantrel が残した下書きのため、復元できませんでした"));
                break;
            case DraftError::corrupt:
                DraftStore::set_aside(orphan);
                emit status(
                    QStringLiteral("前回の作業の下書きが壊れていたため、復元できませんでした"));
                break;
            case DraftError::too_large:
                DraftStore::set_aside(orphan);
                emit status(QStringLiteral("前回の作業の下書きが大きすぎるため (%1 MB 超)、"
                                           "読み込みませんでした: %2.unreadable")
                                .arg(largest_draft_bytes() / (1024 * 1024))
                                .arg(name));
                break;
            case DraftError::unreadable:
                emit status(
                    QStringLiteral("前回の作業の下書きを読み込めませんでした: %1").arg(name));
                break;
            }
            continue;
        }
        const auto answer = QMessageBox::question(
            window, QStringLiteral("作業の復元"),
            QStringLiteral("前回保存されなかった作業があります。復元しますか？\n(%1 行)")
                .arg(draft->lines.size()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Declining drops this draft; the next orphan is still offered.
        if (answer != QMessageBox::Yes) {
            DraftStore::drop(orphan);
            continue;
        }
        // The track is requested only when its file still exists.
        if (!draft->track_path.isEmpty() && QFileInfo(draft->track_path).isFile())
            emit track_wanted(draft->track_path);
        // At most one draft is restored per call. After a restore the loop ends, whether or not
        // the new draft could be written.
        push_edit(restore_edit(*lines, select_row(), current_row(), draft->header, draft->lines,
                               draft->selected_row));
        // Kept as this run's own draft before the old one goes: a crash now
        // must not lose what was just brought back. Where it cannot be
        // written (a full disk), the old one stays.
        if (!autosave->save_now()) {
            emit status(QStringLiteral("前回の作業を復元しました (新しい下書きを書けないため、"
                                       "元の下書きを残しています: %1)")
                            .arg(name));
            return;
        }
        DraftStore::drop(orphan);
        emit status(QStringLiteral("前回の作業を復元しました"));
        return;
    }
}
