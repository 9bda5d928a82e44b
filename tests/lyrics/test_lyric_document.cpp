/*
 * Tests LyricDocument as an item model and LineTimeIndex as a reader that follows it. A ChangeLog
 * connects to the document's model signals and to header_changed, and records each one as a short
 * string, so a test can compare exactly which rows an edit reported. QAbstractItemModelTester
 * checks the model's consistency alongside. The index tests build a LineTimeIndex over a filled
 * document and compare its answers with tags read from the text, both for fixed lines and across a
 * seeded random run of edits.
 */
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "lyrics/time_tag.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every change signal the document sends, in order, as "kind first last".
class ChangeLog {
  public:
    explicit ChangeLog(LyricDocument& document) {
        QObject::connect(
            &document, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                // A dataChanged whose role list is exactly PlayingRole is logged as "playing"; any
                // other list, including an empty one, is logged as "changed".
                const bool playing = roles == QList<int>{LyricDocument::PlayingRole};
                entries << QString("%1 %2 %3")
                               .arg(playing ? "playing" : "changed")
                               .arg(top.row())
                               .arg(bottom.row());
            });
        QObject::connect(&document, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             entries << QString("inserted %1 %2").arg(first).arg(last);
                         });
        QObject::connect(&document, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             entries << QString("removed %1 %2").arg(first).arg(last);
                         });
        QObject::connect(&document, &QAbstractItemModel::modelReset,
                         [this] { entries << "reset"; });
        QObject::connect(&document, &LyricDocument::header_changed,
                         [this] { entries << "header"; });
    }
    // Hands back everything logged so far and leaves the log empty, so each QCOMPARE sees only the
    // signals sent since the previous take.
    QStringList take() { return std::exchange(entries, {}); }

  private:
    QStringList entries;
};

QStringList numbered(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString("[00:%1.00]line %2").arg(i % 60, 2, 10, QChar('0')).arg(i);
    return lines;
}

} // namespace

class TestLyricDocument : public QObject {
    Q_OBJECT

  private slots:
    void each_edit_reports_only_its_rows();
    void shown_text_is_the_whole_line();
    void playing_row_is_a_role();
    void times_follow_every_edit();
    void next_tagged_line();
    void replay_span_data();
    void replay_span();
};

void TestLyricDocument::each_edit_reports_only_its_rows() {
    LyricDocument document;
    QAbstractItemModelTester tester(&document);
    ChangeLog log(document);

    // A whole replacement is reported as one model reset rather than as row removals and inserts.
    document.replace_all({"title", "", "", "", ""}, numbered(10));
    QCOMPARE(log.take(), (QStringList{"reset", "header"}));
    document.replace_all({"title", "", "", "", ""}, numbered(5));
    QCOMPARE(log.take(), QStringList{"reset"}); // the same header is no change

    document.set_line(3, "x");
    QCOMPARE(log.take(), QStringList{"changed 3 3"});
    document.insert_line(5, "end");
    QCOMPARE(log.take(), QStringList{"inserted 5 5"});
    // take_line returns the removed text as well as sending rowsRemoved.
    QCOMPARE(document.take_line(0), "[00:00.00]line 0");
    QCOMPARE(log.take(), QStringList{"removed 0 0"});

    // Only the stretch from the first to the last row that really changed.
    const QStringList before = document.lines();
    // Rows 1 and 3 get their own text back and rows 2 ("x") and 4 ("end") change, so the report
    // covers 2 to 4, including the unchanged row 3 between them.
    document.set_lines(1, {before[1], "new 2", before[3], "new 4"});
    QCOMPARE(log.take(), QStringList{"changed 2 4"});
    document.set_lines(0, {QString(before[0]), before[1]}); // equal text, other buffer
    // Equal text must send nothing at all, not even an empty dataChanged.
    QCOMPARE(log.take(), QStringList());

    QCOMPARE(document.lines(), (QStringList{"[00:01.00]line 1", "[00:02.00]line 2", "new 2",
                                            "[00:04.00]line 4", "new 4"}));
    // A header change sends header_changed alone, with no row signals.
    document.set_header({"title", "artist", "", "", "+100"});
    QCOMPARE(log.take(), QStringList{"header"});
    QCOMPARE(document.header().offset, "+100");
}

void TestLyricDocument::shown_text_is_the_whole_line() {
    LyricDocument document;
    // Both the display and the edit role must return all 100000 characters unshortened.
    const QString long_line(100000, QChar(u'あ'));
    document.replace_all({}, {"", long_line});
    QCOMPARE(document.rowCount(), 2);
    QCOMPARE(document.data(document.index(1)).toString(), long_line);
    QCOMPARE(document.data(document.index(1), Qt::EditRole).toString(), long_line);
    QCOMPARE(document.data(document.index(0)).toString(), QString());
    // Row 2 is past the end of two rows, so the data is an invalid QVariant.
    QVERIFY(!document.data(document.index(2)).isValid());
    QVERIFY(!(document.flags(document.index(0)) & Qt::ItemIsEditable));
}

void TestLyricDocument::playing_row_is_a_role() {
    LyricDocument document;
    document.replace_all({}, numbered(4));
    ChangeLog log(document);
    // Reads PlayingRole on every row, so the test checks what a view would see as well as
    // playing_row().
    const auto playing_rows = [&] {
        QList<int> rows;
        for (int row = 0; row < document.rowCount(); ++row)
            if (document.index(row).data(LyricDocument::PlayingRole).toBool())
                rows << row;
        return rows;
    };

    document.set_playing_row(1);
    QCOMPARE(playing_rows(), QList<int>{1});
    QCOMPARE(log.take(), QStringList{"playing 1 1"});
    document.set_playing_row(3);
    // A move from row 1 to row 3 sends a PlayingRole change for the old row, then one for the new
    // row.
    QCOMPARE(log.take(), (QStringList{"playing 1 1", "playing 3 3"}));
    document.set_playing_row(3);
    QCOMPARE(log.take(), QStringList());
    // Row 9 is out of range for four rows: the playing row is cleared and the old row 3 is
    // reported.
    document.set_playing_row(9);
    QCOMPARE(document.playing_row(), std::nullopt);
    QCOMPARE(log.take(), QStringList{"playing 3 3"});

    // Removing the playing last row leaves no row playing, not a row past
    // the end.
    document.set_playing_row(3);
    document.take_line(3);
    QCOMPARE(document.playing_row(), std::nullopt);
    QCOMPARE(playing_rows(), QList<int>());
    document.set_playing_row(0);
    // A whole replacement also clears the playing row.
    document.replace_all({}, numbered(2));
    QCOMPARE(document.playing_row(), std::nullopt);
}

// The index is kept by the signals alone: after any run of edits it must
// hold what reading every line afresh gives.
void TestLyricDocument::times_follow_every_edit() {
    LyricDocument document;
    QAbstractItemModelTester tester(&document);
    document.replace_all({}, numbered(40));
    LineTimeIndex index(&document);
    // A fixed seed makes the 500 steps the same on every run, so a failure repeats.
    QRandomGenerator random(14);
    const auto random_line = [&] {
        // Four kinds of line: untagged text, a tag with text, a bare tag in another form, and the
        // empty string.
        switch (random.bounded(4)) {
        case 0:
            return QString("plain");
        case 1:
            return QString("[00:%1.50]x").arg(random.bounded(60), 2, 10, QChar('0'));
        case 2:
            return QString("[0%1:00.5]").arg(random.bounded(10));
        default:
            return QString();
        }
    };
    for (int step = 0; step < 500; ++step) {
        const int count = document.line_count();
        // The default branch replaces everything only one time in 20, so most steps edit a
        // document that has already been changed.
        switch (random.bounded(6)) {
        case 0:
            document.insert_line(int(random.bounded(count + 1)), random_line());
            break;
        case 1:
            if (count > 0)
                document.take_line(int(random.bounded(count)));
            break;
        case 2:
            if (count > 0)
                document.set_line(int(random.bounded(count)), random_line());
            break;
        case 3:
            // first is at most count - 3, so both rows that set_lines writes, first and first + 1,
            // exist.
            if (count > 2) {
                const int first = int(random.bounded(count - 2));
                document.set_lines(first, {random_line(), random_line()});
            }
            break;
        case 4:
            if (count > 0)
                document.set_playing_row(int(random.bounded(count)));
            break;
        default:
            if (random.bounded(20) == 0)
                document.replace_all({}, numbered(int(random.bounded(30))));
            break;
        }
        for (int row = 0; row < document.line_count(); ++row)
            QCOMPARE(index.at(row), first_tag_to_ms(document.lines()[row]));
        QCOMPARE(index.at(document.line_count()), std::nullopt);
    }
}

void TestLyricDocument::next_tagged_line() {
    LyricDocument document;
    document.replace_all({}, {"[00:01.00]a", "b", "", "[00:04.00]d", "e"});
    LineTimeIndex index(&document);
    using Next = std::optional<std::pair<int, qint64>>;
    // From row 0 the search skips the untagged "b" and the empty row and stops at row 3, at 4000
    // ms; -1 starts the search at row 0.
    QCOMPARE(index.next_tagged_after(0), Next({3, 4000}));
    QCOMPARE(index.next_tagged_after(-1), Next({0, 1000}));
    QCOMPARE(index.next_tagged_after(3), Next());
    // Row 0 starts at 1000 ms, which is not after 3999, and row 3 starts at 4000, which is; 999 is
    // before every start.
    QCOMPARE(index.last_started_at(3999), std::optional<int>(0));
    QCOMPARE(index.last_started_at(999), std::nullopt);
}

using Span = LineTimeIndex::ReplaySpan;
// Registers the type so that optional<Span> can be a QTest data column.
Q_DECLARE_METATYPE(std::optional<Span>)

void TestLyricDocument::replay_span_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("row");
    QTest::addColumn<std::optional<Span>>("expected");
    // Row 3 is stamped at 12 s, earlier than row 2's 14.5 s; rows 1 and 5 carry no tag.
    const QStringList song{"[00:10.00]a", "gap text", "[00:14.50]b", "[00:12.00]out of order",
                           "[00:20.00]c", "untagged"};
    // 10000 ms minus the 500 ms lead-in gives 9500; the span ends at the next tagged row, row 2,
    // at 14500.
    QTest::newRow("until the next tagged line") << song << 0 << std::optional(Span{9500, 14500});
    // 14500 - 500 = 14000; row 3 at 12000 is earlier, so it is passed over and row 4 at 20000 ends
    // the span.
    QTest::newRow("passes a line stamped earlier")
        << song << 2 << std::optional(Span{14000, 20000});
    QTest::newRow("last tagged line plays to the end")
        << song << 4 << std::optional(Span{19500, std::nullopt});
    // 200 - 500 would be negative, so the start is held at 0.
    QTest::newRow("lead-in stops at 0")
        << QStringList{"[00:00.20]x", "[00:01.00]y"} << 0 << std::optional(Span{0, 1000});
    QTest::newRow("no tag") << song << 1 << std::optional<Span>();
    QTest::newRow("outside the list") << song << 6 << std::optional<Span>();
}

void TestLyricDocument::replay_span() {
    QFETCH(QStringList, lines);
    QFETCH(int, row);
    QFETCH(std::optional<Span>, expected);
    LyricDocument document;
    document.replace_all({}, lines);
    const LineTimeIndex index(&document);
    // 500 is the lead-in that is taken off the start time in each row above.
    QCOMPARE(index.replay_span(row, 500), expected);
}

QTEST_GUILESS_MAIN(TestLyricDocument)
#include "test_lyric_document.moc"
