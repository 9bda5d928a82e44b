// Japanese lines in word mode: one unit per mora under the kanji's ruby,
// stamped with Enter, undone with the line, and saved with @Ruby lines that
// bring the same mora back when the file is opened again.

#include "app/reading_dialog.h"
#include "app/word_lane.h"
#include "lyrics/reading_analyser.h"
#include "tests/support/window_harness.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString shown(const WordLine& line) {
    QStringList parts;
    for (const WordUnit& u : line.units)
        parts << (u.continues_base ? u'+' + u.text : u.text) +
                     (u.ruby.isEmpty() ? QString() : u'(' + u.ruby + u')');
    return parts.join(u'|');
}

} // namespace

class TestRubyMode : public QObject {
    Q_OBJECT

    IsolatedSettings isolated;

  private slots:
    void init() {
        if (!ReadingAnalyser::open())
            QSKIP("no MeCab dictionary installed");
    }
    void cleanup() { IsolatedSettings::store().clear(); }

    void mora_stamped_saved_and_read_back() {
        QTemporaryDir folder;
        WindowUnderTest t;
        QVERIFY(show_and_activate(*t.window));
        t.open_track(folder.filePath("歌.mp3"));
        t.engine->length = 60000;
        t.put_lines({"東京の今日"});
        set_current_row(*t.list(), 0);
        t.trigger("word_mode");
        auto* lane = t.find<WordLane>("word_lane");
        QCOMPARE(shown(lane->line()), "東(と)|+(う)|京(きょ)|+(う)|の|今日(きょ)|+(う)");

        qint64 ms = 1000;
        for (int unit = 0; unit < 7; ++unit, ms += 250) {
            t.engine->time = ms;
            QTest::keyClick(t.window.get(), Qt::Key_Return);
        }
        // The list shows the line as a player without ruby reads it.
        QCOMPARE(t.shown_lines().at(0),
                 "[00:01.00]<00:01.00>東<00:01.50>京<00:02.00>の<00:02.25>今日");
        QCOMPARE(lane->line().units[3].start_ms, 1750);
        // Taking the last stamp back keeps the mora of the kanji before it.
        QTest::keyClick(t.window.get(), Qt::Key_Backspace);
        QCOMPARE(lane->line().units[3].start_ms, 1750);
        QCOMPARE(lane->line().units[6].start_ms, std::nullopt);
        t.engine->time = 2500;
        QTest::keyClick(t.window.get(), Qt::Key_Return);

        t.trigger("save_lrc");
        QFile saved(folder.filePath("歌.lrc"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        QVERIFY2(text.endsWith("\n@Ruby1=東,と[00:00:25]う\n@Ruby2=京,きょ[00:00:25]う\n"
                               "@Ruby3=今日,きょ[00:00:25]う\n"),
                 qPrintable(text));

        t.put_lines({"別の行"});
        // A line the file gives no ruby is split by its readings as always.
        const QByteArray with_plain = text.toUtf8().replace("\n\n@Ruby1", "\n夜明け\n\n@Ruby1");
        saved.close();
        QVERIFY(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
        saved.write(with_plain);
        saved.close();
        t.choose_next(saved.fileName());
        t.trigger("open_lyrics");
        QCOMPARE(t.shown_lines(), (QStringList{"[00:01.00]<00:01.00>東<00:01.50>京<00:02.00>の"
                                               "<00:02.25>今日",
                                               "夜明け"}));
        set_current_row(*t.list(), 1);
        QCOMPARE(shown(lane->line()), "夜(よ)|明(あ)|け");
        set_current_row(*t.list(), 0);
        QCOMPARE(shown(lane->line()), "東(と)|+(う)|京(きょ)|+(う)|の|今日(きょ)|+(う)");
        QCOMPARE(lane->line().units[6].start_ms, 2500);

        // Moving the whole line moves its mora with it.
        t.trigger("word_mode");
        t.trigger("nudge_later");
        t.trigger("word_mode");
        QCOMPARE(shown(lane->line()), "東(と)|+(う)|京(きょ)|+(う)|の|今日(きょ)|+(う)");
        QCOMPARE(lane->line().units[1].start_ms, 1260);
    }

    // A kanji sung over several mora is wiped in proportion: by each mora's
    // share of the reading's width, as far as that mora is sung.
    void kanji_wiped_by_its_mora() {
        WordLane lane;
        WordLine line;
        WordUnit first;
        first.text = "今日";
        first.ruby = "きょ";
        first.start_ms = 1000;
        WordUnit second;
        second.ruby = "う";
        second.continues_base = true;
        second.start_ms = 1400;
        second.end_ms = 1800;
        line.units = {first, second};
        lane.show_line(line, 2, {});
        const QFontMetrics metrics(lane.font());
        const double kyo = metrics.horizontalAdvance("きょ");
        const double u = metrics.horizontalAdvance("う");
        const QList<std::pair<qint64, double>> expected{
            {900, 0.0}, {1200, kyo * 0.5 / (kyo + u)}, {1400, kyo / (kyo + u)}, {1800, 1.0}};
        for (const auto& [ms, share] : expected) {
            lane.show_position(ms);
            QVERIFY2(qAbs(lane.wiped_base(0) - share) < 1e-9, qPrintable(QString::number(ms)));
        }
    }

    // A click on a unit asks for its word's reading; the answer holds for
    // the lines after it and for the next start, which reads it back from
    // the user's data folder. A reading that is no kana is refused.
    void corrected_reading_is_kept() {
        {
            WindowUnderTest t;
            QVERIFY(show_and_activate(*t.window));
            t.put_lines({"今日の空", "今日も"});
            set_current_row(*t.list(), 0);
            t.trigger("word_mode");
            auto* lane = t.find<WordLane>("word_lane");
            QCOMPARE(shown(lane->line()), "今日(きょ)|+(う)|の|空(そ)|+(ら)");
            lane->repaint();
            bool refused = false;
            answer_next_modal([&refused](QWidget* modal) {
                auto* dialog = qobject_cast<ReadingDialog*>(modal);
                QVERIFY(dialog);
                auto* choice = named<QComboBox>(*dialog, "reading");
                QVERIFY(choice->findText("こんにち") >= 0);
                choice->setEditText("kyou");
                dialog->accept();
                refused =
                    dialog->isVisible() && named<QLabel>(*dialog, "reading_problem")->isVisible();
                choice->setEditText("コンニチ");
                dialog->accept();
            });
            QTest::mouseClick(lane, Qt::LeftButton, {}, QPoint(14, 20));
            QVERIFY(refused);
            QCOMPARE(shown(lane->line()), "今(こ)|+(ん)|日(に)|+(ち)|の|空(そ)|+(ら)");
            set_current_row(*t.list(), 1);
            QCOMPARE(shown(lane->line()), "今(こ)|+(ん)|日(に)|+(ち)|も");
        }
        WindowUnderTest next_start;
        next_start.put_lines({"今日は"});
        set_current_row(*next_start.list(), 0);
        next_start.trigger("word_mode");
        QCOMPARE(shown(next_start.find<WordLane>("word_lane")->line()),
                 "今(こ)|+(ん)|日(に)|+(ち)|は");
    }
};

QTEST_MAIN(TestRubyMode)
#include "test_ruby_mode.moc"
