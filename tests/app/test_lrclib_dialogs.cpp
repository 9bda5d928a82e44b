// The two lrclib dialogs against the stand-in server, and the lyric
// session's import of what they bring back.

#include "app/lrclib_publish_dialog.h"
#include "app/lrclib_search_dialog.h"
#include "app/lyric_session.h"
#include "lyrics/lyric_document.h"
#include "support/lrclib_stand_in.h"
#include "tests/support/window_harness.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// The 201.0 is the duration that the publish body is later checked to carry.
LrclibQuery dawn() {
    return {QStringLiteral("夜明けの歌"), QStringLiteral("テスト歌手"), QStringLiteral("はじまり"),
            201.0};
}

// qFatal stops the whole run when a widget name is wrong, so a typo fails loudly instead of
// crashing on a null pointer.
template <typename T> T* child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// The first line carries word tags, and the song has no timed closing line, so the publish dialog
// offers a fix built from end_ms. Here that is 7000, which becomes "[00:07.00]". The path and size
// together decide whether this track counts as already published.
PublishSource timed_song() {
    PublishSource source;
    source.track = dawn();
    source.lines = {"[00:01.00]<00:01.00>夜<00:01.50>明け", "[00:04.00]二行目"};
    source.track_path = QStringLiteral("/music/dawn.flac");
    source.track_size = 12345;
    source.end_ms = 7000;
    return source;
}

} // namespace

class TestLrclibDialogs : public QObject {
    Q_OBJECT

  private slots:
    void search_lists_marks_and_takes();
    void search_failure_is_told_in_the_dialog();
    void publish_fixes_confirms_solves_and_remembers();
    void publish_can_be_cancelled_while_solving();
    void import_is_one_undo_step_and_asks_first();
};

void TestLrclibDialogs::search_lists_marks_and_takes() {
    LrclibStandIn server;
    QVERIFY(server.running());
    LrclibSearchDialog dialog(dawn(), server.url(), 5000);
    dialog.show();
    // Nothing goes out before the user asks.
    QTest::qWait(100);
    QVERIFY(server.requests().isEmpty());

    child<QPushButton>(dialog, "lrclib_find")->click();
    auto* results = child<QTreeWidget>(dialog, "lrclib_results");
    // QTRY_COMPARE keeps polling while the event loop runs, until the reply has filled both rows
    // or the default timeout passes.
    QTRY_COMPARE(results->topLevelItemCount(), 2);
    QCOMPARE(results->topLevelItem(0)->text(3), "3:20");
    QCOMPARE(results->topLevelItem(0)->text(4), "あり");
    // 3:20 is 200 s and is shown plainly against the query's 201 s; 3:50 is 230 s and carries the
    // mark.
    QCOMPARE(results->topLevelItem(1)->text(3), "3:50 ※長さ違い");
    QCOMPARE(results->topLevelItem(1)->text(4), "なし");
    // The preview already shows the first entry's lines, which are the same lines the window test
    // receives when it takes without choosing a row.
    QCOMPARE(child<QPlainTextEdit>(dialog, "lrclib_preview")->toPlainText(),
             "[00:01.00]一行目\n[00:05.00]二行目\n[00:09.00]");

    // An entry without timing comes in as untimed lines.
    results->setCurrentItem(results->topLevelItem(1));
    child<QPushButton>(dialog, "lrclib_take")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosen_lines(), (QStringList{"ライブの一行目", "ライブの二行目"}));
}

void TestLrclibDialogs::search_failure_is_told_in_the_dialog() {
    LrclibStandIn server;
    QVERIFY(server.running());
    LrclibSearchDialog dialog(dawn(), server.url("hang"), 400);
    dialog.show();
    auto* find = child<QPushButton>(dialog, "lrclib_find");
    find->click();
    // Find stays disabled while the request is out and comes back once the wait has run out.
    QVERIFY(!find->isEnabled());
    QTRY_VERIFY(find->isEnabled());
    QVERIFY(child<QLabel>(dialog, "lrclib_status")->text().contains("時間内に応答"));
    // With no results there is nothing to take, so take stays disabled.
    QVERIFY(!child<QPushButton>(dialog, "lrclib_take")->isEnabled());
}

void TestLrclibDialogs::publish_fixes_confirms_solves_and_remembers() {
    LrclibStandIn server;
    QVERIFY(server.running());
    QTemporaryDir records;
    PublishOptions options;
    options.server = server.url();
    // The published record is written into a temporary folder, and the later dialogs in this test
    // read it back from there.
    options.records_folder = records.path();
    const PublishSource source = timed_song();
    LrclibPublishDialog dialog(source, options);
    dialog.show();

    auto* send = child<QPushButton>(dialog, "lrclib_send");
    auto* fix = child<QPushButton>(dialog, "lrclib_fix_end");
    // Without a timed closing line, send is held back and the fix button is offered.
    QVERIFY(!send->isEnabled());
    QVERIFY(fix->isVisible());
    QCOMPARE(child<QLabel>(dialog, "lrclib_published")->text(), "この曲はまだ公開していません");

    // Fixing only emits the corrected list; the dialog's lines change only when set_lines gives
    // that list back.
    QSignalSpy fixes(&dialog, &LrclibPublishDialog::fix_requested);
    fix->click();
    QCOMPARE(fixes.size(), 1);
    const QStringList fixed = fixes[0][0].toStringList();
    QCOMPARE(fixed.last(), "[00:07.00]");
    dialog.set_lines(fixed);
    QVERIFY(send->isEnabled());
    QVERIFY(!fix->isVisible());
    // What is shown is what goes: word tags are left out by default.
    const QString shown = child<QPlainTextEdit>(dialog, "lrclib_payload")->toPlainText();
    QVERIFY(shown.contains("[00:01.00]夜明け\n[00:04.00]二行目\n[00:07.00]"));

    QString confirmation;
    // The confirmation box must name the artist and show the text that will be sent, and the
    // handler answers Yes.
    answer_next_modal([&confirmation](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        confirmation = box->informativeText() + box->detailedText();
        box->button(QMessageBox::Yes)->click();
    });
    send->click();
    QVERIFY(confirmation.contains("テスト歌手"));
    QVERIFY(confirmation.contains("[00:01.00]夜明け"));
    // The wait is longer because sending passes through a computing step, which the cancel test
    // watches, before the request goes out.
    QTRY_VERIFY_WITH_TIMEOUT(
        child<QLabel>(dialog, "lrclib_status")->text().contains("公開しました"), 20000);

    const QJsonObject body =
        QJsonDocument::fromJson(server.requests().last().value("body").toString().toUtf8())
            .object();
    QCOMPARE(body.value("syncedLyrics").toString(), dialog.publication().synced_lyrics);
    // The plain text drops both the time tags and the empty closing line.
    QCOMPARE(body.value("plainLyrics").toString(), "夜明け\n二行目");
    QCOMPARE(body.value("duration").toDouble(), 201.0);

    // The next dialog for the same file tells it was published; another
    // file of the same path but another size is another track.
    LrclibPublishDialog again(source, options);
    QVERIFY(child<QLabel>(again, "lrclib_published")->text().contains("公開済み"));
    // Copying the source and changing only its size is enough to make a different track.
    PublishSource other = source;
    other.track_size += 1;
    LrclibPublishDialog other_dialog(other, options);
    QCOMPARE(child<QLabel>(other_dialog, "lrclib_published")->text(),
             "この曲はまだ公開していません");
}

void TestLrclibDialogs::publish_can_be_cancelled_while_solving() {
    // A target no hash meets: the search runs until cancelled.
    LrclibStandIn server(QString(64, u'0'));
    QVERIFY(server.running());
    QTemporaryDir records;
    PublishOptions options;
    options.server = server.url();
    options.records_folder = records.path();
    PublishSource source = timed_song();
    // Adding the closing line makes send usable at once, with no fix needed.
    source.lines << "[00:07.00]";
    LrclibPublishDialog dialog(source, options);
    dialog.show();

    // The Yes answer is queued before the click that raises the confirmation.
    press_next_box_button(QMessageBox::Yes);
    child<QPushButton>(dialog, "lrclib_send")->click();
    auto* progress = child<QProgressBar>(dialog, "lrclib_progress");
    auto* cancel = child<QPushButton>(dialog, "lrclib_cancel");
    QTRY_VERIFY(progress->isVisible());
    QTRY_VERIFY(child<QLabel>(dialog, "lrclib_status")->text().contains("計算"));
    QVERIFY(cancel->isVisible());
    cancel->click();
    QTRY_VERIFY(child<QLabel>(dialog, "lrclib_status")->text().contains("中止"));
    QVERIFY(!cancel->isVisible());
    // Once cancelled, the dialog returns to its ready state and can send again.
    QVERIFY(child<QPushButton>(dialog, "lrclib_send")->isEnabled());
    // Nothing was published.
    for (const QJsonObject& request : server.requests())
        QVERIFY(!request.value("path").toString().contains("publish"));
}

void TestLrclibDialogs::import_is_one_undo_step_and_asks_first() {
    QTemporaryDir drafts;
    LyricSession session(nullptr, drafts.path());
    // No box answer is queued here, so importing into the empty document must succeed without
    // asking.
    QVERIFY(session.import_lines({"[00:01.00]a", "b"}, -1));
    const QStringList first = session.document()->lines();

    // Lines there: a refusal keeps them.
    press_next_box_button(QMessageBox::No);
    // A refusal makes import_lines return false and leave the lines untouched.
    QVERIFY(!session.import_lines({"x"}, 0));
    QCOMPARE(session.document()->lines(), first);

    press_next_box_button(QMessageBox::Yes);
    QVERIFY(session.import_lines({"x", "y", "z"}, 0));
    QCOMPARE(session.document()->lines(), (QStringList{"x", "y", "z"}));
    // One undo restores the whole earlier list, not just one line.
    session.undo();
    QCOMPARE(session.document()->lines(), first);
}

QTEST_MAIN(TestLrclibDialogs)
#include "test_lrclib_dialogs.moc"
