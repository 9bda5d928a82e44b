/*
 * Checks the undoable lyric edits. Each factory builds a LyricEdit from the document, a callback
 * that moves the list's selection, and the edit's arguments. Pushing it on a QUndoStack applies
 * it, undo must give back the same bytes, lines and header, and each step must move the selection.
 * One table covers every edit kind and walks it forward, back and forward again. A seeded random
 * run of several hundred mixed edits is then undone and redone in full, and the status messages
 * are checked last.
 */
#include "app/lyric_edits.h"

#include "lyrics/lyric_document.h"

#include <QRandomGenerator>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Every case starts from this header, so an edit that replaces the header shows up as a change.
const LrcHeader HEADER{"曲名", "歌手", "アルバム", "作成者", "+150"};
// The song mixes a leading-space untimed line, one-digit and three-digit fractions and an empty
// line, so every edit must keep these forms exactly.
const QStringList SONG{"[00:01.00]一行目", "  二行目", "[00:03.5]三行目", "", "[00:05.000]五行目"};

// The document as the file would be written, and its lines: a list that
// joined to the same bytes but split differently is not the same document.
struct Snapshot {
    QByteArray bytes;
    QStringList lines;
    LrcHeader header;
    // The defaulted comparison needs bytes, lines and header to all match.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const LyricDocument& document) {
    return {lrc_bytes(document.header(), document.lines(), false), document.lines(),
            document.header()};
}

// QTest releases the string returned by toString with delete[], and qstrdup allocates it that way.
char* describe(const Snapshot& s) {
    return qstrdup(s.bytes.constData());
}

// What the edits ask of the list's selection, last request first.
struct Selection {
    std::optional<int> row;
    int requests = 0;
    // The lambda captures this, so the Selection must outlive every edit that holds the callback;
    // each call keeps only the latest row and adds one to the count.
    SelectRow sink() {
        return [this](std::optional<int> r) {
            row = r;
            ++requests;
        };
    }
};

using MakeEdit = std::function<std::unique_ptr<LyricEdit>(LyricDocument&, SelectRow)>;

struct Case {
    QStringList lines; // before; the header is always HEADER
    MakeEdit make;
    QStringList edited;
    LrcHeader edited_header;
    // An empty optional means the edit asks for no row to be selected.
    std::optional<int> selected_after;
    std::optional<int> selected_after_undo;
};

} // namespace

// Case must be a registered metatype so QFETCH can take it from the table.
Q_DECLARE_METATYPE(Case)

namespace QTest {
// With this specialisation, a failed QCOMPARE on two snapshots prints their file bytes.
template <> char* toString(const Snapshot& s) {
    return describe(s);
}
} // namespace QTest

class TestLyricEdits : public QObject {
    Q_OBJECT

  private slots:
    void undo_gives_back_every_byte_data();
    void undo_gives_back_every_byte();
    void long_history_walks_back_and_forth();
    void status_names_what_was_undone();
};

void TestLyricEdits::undo_gives_back_every_byte_data() {
    QTest::addColumn<Case>("edit");
    const std::optional<int> none;
    const LrcHeader other{"別の曲", "", "", "", ""};
    const QStringList opened{"[00:00.50]読み込んだ行"};

    // Stamping drops the leading spaces of "  二行目" and then selects the next row; undo selects the
    // stamped row again.
    QTest::newRow("stamp") << Case{
        SONG,
        [](auto& d, auto s) { return stamp_edit(d, s, 1, "[00:02.00]"); },
        {SONG[0], "[00:02.00]二行目", SONG[2], SONG[3], SONG[4]},
        HEADER,
        2,
        1};
    // Both old tags and the spaces after them give way to the single new tag. This is the last
    // row, so the selection stays on it.
    QTest::newRow("stamp over two tags on the last line")
        << Case{{"a", "[00:01.00][00:02.00]  b"},
                [](auto& d, auto s) { return stamp_edit(d, s, 1, "[00:09.00]"); },
                {"a", "[00:09.00]b"},
                HEADER,
                1,
                1};
    // A timed empty line goes in before row 2 and is selected; the old row 2 moves down to 3.
    QTest::newRow("gap stamp") << Case{
        SONG,
        [](auto& d, auto s) { return gap_stamp_edit(d, s, 2, "[00:02.50]"); },
        {SONG[0], SONG[1], "[00:02.50]", SONG[2], SONG[3], SONG[4]},
        HEADER,
        2,
        2};
    // With no row and no lines, the stamp becomes the first line; undo leaves nothing to select.
    QTest::newRow("gap stamp into an empty list")
        << Case{{},
                [none](auto& d, auto s) { return gap_stamp_edit(d, s, none, "[00:00.00]"); },
                {"[00:00.00]"},
                HEADER,
                0,
                none};
    QTest::newRow("insert at the top with no current row")
        << Case{SONG,
                [none](auto& d, auto s) { return insert_line_edit(d, s, none); },
                {"", SONG[0], SONG[1], SONG[2], SONG[3], SONG[4]},
                HEADER,
                0,
                none};
    // After a deletion the next line moves up into row 1 and stays selected.
    QTest::newRow("delete") << Case{SONG,
                                    [](auto& d, auto s) { return delete_line_edit(d, s, 1); },
                                    {SONG[0], SONG[2], SONG[3], SONG[4]},
                                    HEADER,
                                    1,
                                    1};
    // Deleting the last row selects the new last row, 3; undo selects 4 again.
    QTest::newRow("delete the last line")
        << Case{SONG,
                [](auto& d, auto s) { return delete_line_edit(d, s, 4); },
                {SONG[0], SONG[1], SONG[2], SONG[3]},
                HEADER,
                3,
                4};
    QTest::newRow("delete the only line") << Case{
        {"x"}, [](auto& d, auto s) { return delete_line_edit(d, s, 0); }, {}, HEADER, none, 0};
    // Applied text is stored as typed, with its spaces kept, unlike a stamp.
    QTest::newRow("apply") << Case{SONG,
                                   [](auto& d, auto s) { return apply_edit(d, s, 3, "  typed "); },
                                   {SONG[0], SONG[1], SONG[2], "  typed ", SONG[4]},
                                   HEADER,
                                   3,
                                   3};
    // A null string is stored as an empty line.
    QTest::newRow("apply an empty text")
        << Case{SONG,
                [](auto& d, auto s) { return apply_edit(d, s, 0, QString()); },
                {"", SONG[1], SONG[2], SONG[3], SONG[4]},
                HEADER,
                0,
                0};
    QTest::newRow("clear all keeps the header")
        << Case{SONG, [](auto& d, auto s) { return clear_all_edit(d, s, 2); }, {}, HEADER, none, 2};
    QTest::newRow("import keeps the header")
        << Case{SONG,
                [](auto& d, auto s) {
                    return import_edit(d, s, 4, {" a", "", "b"});
                },
                {" a", "", "b"},
                HEADER,
                0,
                4};
    QTest::newRow("open a file replaces the header") << Case{
        SONG,   [other, opened](auto& d, auto s) { return open_file_edit(d, s, 1, other, opened); },
        opened, other,
        none,   1};
    QTest::newRow("nudge") << Case{
        SONG,
        [](auto& d, auto s) { return nudge_edit(d, s, 2, "[00:03.6]三行目"); },
        {SONG[0], SONG[1], "[00:03.6]三行目", SONG[3], SONG[4]},
        HEADER,
        2,
        2};
    // The shift applies from row 2 down and keeps each line's digit count. 3.5 s minus 4 s falls
    // below zero and ends at "00:00.0", and 5.000 s becomes "00:01.000". The empty line has no
    // time and stays as it is.
    QTest::newRow("shift from a row")
        << Case{SONG,
                [](auto& d, auto s) { return shift_edit(d, s, 2, -4000); },
                {SONG[0], SONG[1], "[00:00.0]三行目", SONG[3], "[00:01.000]五行目"},
                HEADER,
                2,
                2};
}

// Each edit, pushed, gives the edited document; undone, the document back
// byte for byte with the selection where it was; redone, the edited one again.
void TestLyricEdits::undo_gives_back_every_byte() {
    QFETCH(Case, edit);
    LyricDocument document;
    document.replace_all(HEADER, edit.lines);
    const Snapshot before = snapshot(document);
    Selection selection;
    QUndoStack stack;

    // push takes ownership of the released edit and calls its redo, which applies it.
    stack.push(edit.make(document, selection.sink()).release());
    // The expected state is built with the same lrc_bytes call, so only real differences fail the
    // comparison.
    const Snapshot after{lrc_bytes(edit.edited_header, edit.edited, false), edit.edited,
                         edit.edited_header};
    QCOMPARE(snapshot(document), after);
    QCOMPARE(selection.row, edit.selected_after);

    stack.undo();
    QCOMPARE(snapshot(document), before);
    QCOMPARE(selection.row, edit.selected_after_undo);

    stack.redo();
    QCOMPARE(snapshot(document), after);
    QCOMPARE(selection.row, edit.selected_after);
    // Push, undo and redo each ask for a selection exactly once.
    QCOMPARE(selection.requests, 3);
}

// Hundreds of mixed edits, then every one undone and redone: each step
// must land on exactly the document seen at that point on the way.
void TestLyricEdits::long_history_walks_back_and_forth() {
    LyricDocument document;
    document.replace_all(HEADER, SONG);
    Selection selection;
    QUndoStack stack;
    // The fixed seed makes the same 300 steps happen on every run.
    QRandomGenerator random(17);
    QList<Snapshot> seen{snapshot(document)};
    for (int step = 0; step < 300; ++step) {
        const int count = document.line_count();
        // Row 0 is used when the document is empty, so insert, import, open and clear still get a
        // row.
        const int row = count > 0 ? int(random.bounded(count)) : 0;
        // For example, step 75 gives 75 % 60 = 15, which becomes "[00:15.00]".
        const QString tag = QString("[00:%1.00]").arg(step % 60, 2, 10, QChar('0'));
        std::unique_ptr<LyricEdit> edit;
        switch (random.bounded(10)) {
        case 0:
            if (count > 0)
                edit = stamp_edit(document, selection.sink(), row, tag);
            break;
        case 1:
            edit = gap_stamp_edit(document, selection.sink(),
                                  count > 0 ? std::optional(row) : std::nullopt, tag);
            break;
        case 2:
            edit = insert_line_edit(document, selection.sink(), row);
            break;
        case 3:
            if (count > 0)
                edit = delete_line_edit(document, selection.sink(), row);
            break;
        case 4:
            if (count > 0)
                edit = apply_edit(document, selection.sink(), row, QString("typed %1").arg(step));
            break;
        case 5:
            // Clearing is drawn only one time in ten within its case, so the document is rarely
            // emptied.
            if (random.bounded(10) == 0)
                edit = clear_all_edit(document, selection.sink(), row);
            break;
        case 6:
            edit = import_edit(document, selection.sink(), row, {tag + "x", "y"});
            break;
        case 7:
            edit = open_file_edit(document, selection.sink(), row,
                                  {QString::number(step), "", "", "", ""}, SONG);
            break;
        case 8:
            if (count > 0)
                edit = nudge_edit(document, selection.sink(), row, tag + "nudged");
            break;
        default:
            if (count > 0)
                edit = shift_edit(document, selection.sink(), row, step % 2 ? 250 : -700);
            break;
        }
        // A skipped step pushes nothing and records no snapshot, so each entry of seen stays
        // matched to one stack position.
        if (!edit)
            continue;
        stack.push(edit.release());
        seen << snapshot(document);
    }
    // Most of the 300 steps must really push an edit for this check to pass.
    QVERIFY(stack.count() > 200);
    // Each state is compared before undoing past it, walking back to the first snapshot.
    for (qsizetype i = seen.size() - 1; i > 0; --i) {
        QCOMPARE(snapshot(document), seen[i]);
        stack.undo();
    }
    QCOMPARE(snapshot(document), seen.first());
    QVERIFY(!stack.canUndo());
    for (qsizetype i = 1; i < seen.size(); ++i) {
        stack.redo();
        QCOMPARE(snapshot(document), seen[i]);
    }
}

void TestLyricEdits::status_names_what_was_undone() {
    LyricDocument document;
    document.replace_all(HEADER, SONG);
    // The edits are built with an empty selection callback and never pushed; only their messages
    // are read.
    const auto removal = delete_line_edit(document, {}, 0);
    QCOMPARE(undone_message(*removal), "削除を元に戻しました");
    const auto stamp = stamp_edit(document, {}, 0, "[00:00.00]");
    QCOMPARE(undone_message(*stamp), "タイムスタンプを元に戻しました");
    QCOMPARE(redone_message(*stamp), "タイムスタンプをやり直しました");
}

QTEST_MAIN(TestLyricEdits)
#include "test_lyric_edits.moc"
