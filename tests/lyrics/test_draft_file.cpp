#include "lyrics/draft_file.h"
#include "tests/support/blocked_folder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

Draft sample() {
    Draft draft;
    draft.header = {"曲名", "歌手", "", "作成者", "+150"};
    draft.lines = {"[00:01.00]一行目", "", "  spaces kept  ", "[00:03.5]tenths"};
    draft.selected_row = 2;
    draft.track_path = "/music/曲.flac";
    return draft;
}

} // namespace

Q_DECLARE_METATYPE(Draft)

class TestDraftFile : public QObject {
    Q_OBJECT

  private slots:
    void kept_exactly_data();
    void kept_exactly();
    void damage_is_found_never_trusted();
    void newer_format_is_told_apart();
    void editors_keep_to_their_own_drafts();
    void draft_of_a_killed_editor_is_offered();
    void unwritable_folder_is_reported();
    void full_disk_is_named_and_its_draft_offered();
};

void TestDraftFile::kept_exactly_data() {
    QTest::addColumn<Draft>("draft");
    QTest::newRow("typical") << sample();
    QTest::newRow("empty") << Draft{};
    Draft odd = sample();
    // Texts a clipboard can bring: a lone surrogate, NUL, a carriage return.
    odd.lines = {QString(QChar(0xD800)) + "x", QString(QChar(0)) + "nul", "cr\rinside",
                 QString::fromUtf8("😀")};
    odd.selected_row = std::nullopt;
    QTest::newRow("odd texts, no selection") << odd;
    Draft big = sample();
    big.lines = QStringList(10000, QString(200, u'歌'));
    big.selected_row = 9999;
    QTest::newRow("10,000 lines, last selected") << big;
}

void TestDraftFile::kept_exactly() {
    QFETCH(Draft, draft);
    const auto back = parse_draft(draft_bytes(draft));
    QVERIFY(back.has_value());
    QCOMPARE(back->lines, draft.lines);
    QCOMPARE(back->selected_row, draft.selected_row);
    QVERIFY(*back == draft);
}

// Every cut and every flipped byte of a draft is an error, not a crash, a
// wrong draft or an allocation sized by garbage.
void TestDraftFile::damage_is_found_never_trusted() {
    const QByteArray bytes = draft_bytes(sample());
    for (qsizetype size = 0; size < bytes.size(); ++size)
        QVERIFY2(!parse_draft(bytes.first(size)), qPrintable(QString::number(size)));
    QVERIFY(!parse_draft(bytes + "x"));
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray damaged = bytes;
        damaged[at] = char(damaged[at] ^ 0x5A);
        QVERIFY2(!parse_draft(damaged), qPrintable(QString::number(at)));
    }
    QCOMPARE(parse_draft("plain text, not a draft").error(), DraftError::corrupt);
}

void TestDraftFile::newer_format_is_told_apart() {
    QByteArray bytes = draft_bytes(sample());
    const qsizetype version_at = QByteArray("KANTREL-DRAFT\n").size();
    bytes[version_at + 3] = 2;
    QCOMPARE(parse_draft(bytes).error(), DraftError::newer_format);
}

void TestDraftFile::editors_keep_to_their_own_drafts() {
    QTemporaryDir dir;
    DraftStore first(dir.path());
    DraftStore second(dir.path());
    QVERIFY(first.save(sample()).has_value());
    Draft other = sample();
    other.lines << "second editor";
    QVERIFY(second.save(other).has_value());
    QVERIFY(first.draft_path() != second.draft_path());
    // Both are alive: neither draft is anyone's to restore.
    QVERIFY(first.orphans().empty());
    QVERIFY(DraftStore(dir.path()).orphans().empty());

    first.remove();
    QVERIFY(!QFile::exists(first.draft_path()));
    QVERIFY(QFile::exists(second.draft_path()));
}

void TestDraftFile::draft_of_a_killed_editor_is_offered() {
    QTemporaryDir dir;
    Draft draft = sample();
    const pid_t child = fork();
    if (child == 0) {
        DraftStore store(dir.path());
        const bool saved = store.save(draft).has_value();
        if (saved)
            raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    DraftStore next(dir.path());
    auto orphans = next.orphans();
    QCOMPARE(orphans.size(), std::size_t(1));
    const auto read = DraftStore::read(orphans.front());
    QVERIFY(read.has_value());
    QVERIFY(*read == draft);
    // Claimed while offered: an editor starting now does not offer it too.
    QVERIFY(DraftStore(dir.path()).orphans().empty());

    DraftStore::drop(orphans.front());
    QVERIFY(!QFile::exists(orphans.front().path));
    QVERIFY(next.orphans().empty());
}

void TestDraftFile::unwritable_folder_is_reported() {
    QTemporaryDir dir;
    DraftStore store(blocked_folder(dir));
    const auto saved = store.save(sample());
    QVERIFY(!saved.has_value());
    QCOMPARE(saved.error().code, FileError::Code::MissingFolder);
}

namespace {

// A small file system of the test's own that can be filled up: a tmpfs,
// where the machine lets the test mount one (root), else none.
struct SmallDisk {
    explicit SmallDisk(const QString& path) : path(path) {
        QDir().mkpath(path);
        mounted = ::mount("tmpfs", qPrintable(path), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        if (mounted)
            ::umount2(qPrintable(path), MNT_DETACH);
    }
    void fill() const {
        QFile filler(path + "/filler");
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QString path;
    bool mounted = false;
};

} // namespace

// On a full disk the reason is the disk, whether it fills before the first
// draft or after one exists, and a draft left before it filled is offered
// though no lock can be written beside it.
void TestDraftFile::full_disk_is_named_and_its_draft_offered() {
    QTemporaryDir dir;
    const SmallDisk disk(dir.filePath("disk"));
    if (!disk.mounted)
        QSKIP("mounting a small tmpfs needs root");
    const Draft draft = sample();
    {
        DraftStore left(disk.path + "/drafts");
        QVERIFY(left.save(draft).has_value());
    } // let go as a killed editor lets go: the draft stays
    disk.fill();

    DraftStore next(disk.path + "/drafts");
    const auto saved = next.save(draft);
    QVERIFY(!saved.has_value());
    QCOMPARE(saved.error().code, FileError::Code::DiskFull);
    const auto orphans = next.orphans();
    QCOMPARE(orphans.size(), std::size_t(1));
    const auto read = DraftStore::read(orphans.front());
    QVERIFY(read.has_value());
    QVERIFY(*read == draft);

    DraftStore first(disk.path + "/new folder");
    const auto first_saved = first.save(draft);
    QVERIFY(!first_saved.has_value());
    QCOMPARE(first_saved.error().code, FileError::Code::DiskFull);
}

QTEST_GUILESS_MAIN(TestDraftFile)
#include "test_draft_file.moc"
