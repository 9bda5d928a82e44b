#include "app/autosave.h"
#include "app/lyric_edits.h"

#include "lyrics/lyric_document.h"
#include "tests/support/blocked_folder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// A document with an undo stack, an autosave over a store in a fresh folder,
// and the draft as the store would read it back.
struct Editing {
    explicit Editing(const QString& folder)
        : store(folder), autosave(store, stack, [this] {
              return Draft{document.header(), document.lines(), std::nullopt, "/music/a.wav"};
          }) {
        document.replace_all({}, {"a", "b", "c"});
        // Only the tests' own calls and the change count write drafts.
        autosave.set_interval(24 * 3600 * 1000);
    }
    void apply(int times) {
        for (int i = 0; i < times; ++i)
            stack.push(apply_edit(document, {}, 0, QString("edit %1").arg(edits++)).release());
    }
    std::optional<Draft> on_disk() const {
        QFile file(store.draft_path());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const auto draft = parse_draft(file.readAll());
        return draft ? std::optional(*draft) : std::nullopt;
    }

    int edits = 0;
    LyricDocument document;
    QUndoStack stack;
    DraftStore store;
    Autosave autosave;
};

} // namespace

class TestAutosave : public QObject {
    Q_OBJECT

  private slots:
    void every_tenth_change_is_kept();
    void timer_keeps_fewer_changes();
    void nothing_unsaved_means_no_draft();
    void failure_is_told_once();
};

void TestAutosave::every_tenth_change_is_kept() {
    QTemporaryDir dir;
    Editing e(dir.path());
    e.apply(9);
    QCOMPARE(e.on_disk(), std::nullopt);
    e.apply(1);
    QTRY_VERIFY(e.on_disk());
    QCOMPARE(e.on_disk()->lines, (QStringList{"edit 9", "b", "c"}));
    QCOMPARE(e.on_disk()->track_path, "/music/a.wav");

    // Written on a worker: what changes while it writes is written after it.
    e.apply(30);
    QTRY_COMPARE(e.on_disk()->lines.first(), "edit 39");
    for (int i = 0; i < 30; ++i)
        e.stack.undo();

    // Undos count as changes too: they change what a crash would lose.
    for (int i = 0; i < 10; ++i)
        e.stack.undo();
    QCOMPARE(e.document.lines().first(), "a");
    QCOMPARE(e.on_disk(), std::nullopt); // back at the clean state
}

void TestAutosave::timer_keeps_fewer_changes() {
    QTemporaryDir dir;
    Editing e(dir.path());
    e.apply(1);
    e.autosave.set_interval(20);
    QTRY_VERIFY(e.on_disk().has_value());
    QCOMPARE(e.on_disk()->lines.first(), "edit 0");
    e.apply(1);
    QTRY_COMPARE(e.on_disk()->lines.first(), "edit 1");
}

void TestAutosave::nothing_unsaved_means_no_draft() {
    QTemporaryDir dir;
    Editing e(dir.path());
    QSignalSpy unsaved(&e.autosave, &Autosave::unsaved_changed);
    e.autosave.save_now();
    QCOMPARE(e.on_disk(), std::nullopt);

    e.apply(1);
    QVERIFY(e.autosave.unsaved());
    e.autosave.save_now();
    QVERIFY(e.on_disk());
    e.autosave.saved();
    QVERIFY(!e.autosave.unsaved());
    QCOMPARE(e.on_disk(), std::nullopt);

    // A header typed in is unsaved work although no undo step holds it.
    e.autosave.changed();
    QVERIFY(e.autosave.unsaved());
    e.autosave.save_now();
    QVERIFY(e.on_disk());
    e.autosave.discarded();
    QCOMPARE(e.on_disk(), std::nullopt);
    QCOMPARE(unsaved.count(), 3);
    QCOMPARE(unsaved.last().first().toBool(), true);
}

void TestAutosave::failure_is_told_once() {
    QTemporaryDir dir;
    Editing e(blocked_folder(dir));
    QSignalSpy failed(&e.autosave, &Autosave::failed);
    e.apply(35);
    e.autosave.save_now();
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.first().first().toString().isEmpty());
    // The work itself is untouched by the failed writes.
    QCOMPARE(e.document.lines().first(), "edit 34");
    QVERIFY(e.autosave.unsaved());
}

QTEST_GUILESS_MAIN(TestAutosave)
#include "test_autosave.moc"
