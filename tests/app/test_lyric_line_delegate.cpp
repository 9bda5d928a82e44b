#include "app/lyric_line_delegate.h"

#include "lyrics/lyric_document.h"

#include <QListView>
#include <QTest>

namespace {

// A list as the window shows it: the document under a list view with the
// delegate installed.
struct ShownList {
    explicit ShownList(const QStringList& lines) {
        document.replace_all({}, lines);
        view.setModel(&document);
        delegate = LyricLineDelegate::install(&view);
        view.resize(400, 300);
    }
    QStyleOptionViewItem option() const {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        return option;
    }
    QSize size_of(int row) const { return delegate->sizeHint(option(), document.index(row)); }

    LyricDocument document;
    QListView view;
    LyricLineDelegate* delegate = nullptr;
};

// The option the view paints from, as the view asks for it.
struct OpenDelegate : LyricLineDelegate {
    using LyricLineDelegate::initStyleOption;
};

} // namespace

class TestLyricLineDelegate : public QObject {
    Q_OBJECT

  private slots:
    void long_lines_are_cut_data();
    void long_lines_are_cut();
    void every_row_has_one_size();
    void playing_word_line_shows_its_sung_part();
};

void TestLyricLineDelegate::long_lines_are_cut_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    const qsizetype limit = LyricLineDelegate::SHOWN_PREFIX;
    const QString at_limit(limit, u'a');
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("short") << "歌詞"
                           << "歌詞";
    QTest::newRow("exactly the limit") << at_limit << at_limit;
    QTest::newRow("one past the limit") << at_limit + "b" << at_limit + ellipsis;
    QTest::newRow("ten megabytes")
        << QString(10 * 1024 * 1024, u'長') << QString(limit, u'長') + ellipsis;
    // A pair of surrogates across the cut goes whole or not at all.
    const QString face = QString::fromUtf8("😀");
    QTest::newRow("pair across the cut")
        << QString(limit - 1, u'a') + face + "tail" << QString(limit - 1, u'a') + ellipsis;
}

void TestLyricLineDelegate::long_lines_are_cut() {
    QFETCH(QString, line);
    QFETCH(QString, shown);
    ShownList list({line});
    QCOMPARE(list.delegate->displayText(line, QLocale()), shown);
    QStyleOptionViewItem option = list.option();
    OpenDelegate().initStyleOption(&option, list.document.index(0));
    QCOMPARE(option.text, shown);
}

// One height for all, tall enough for Japanese text whatever line the view
// happens to measure, and never the width of the line itself.
void TestLyricLineDelegate::every_row_has_one_size() {
    const QString japanese = "歌詞あア漢字";
    ShownList list({"", "Latin", japanese, QString(1024 * 1024, u'x')});
    const QSize size = list.size_of(0);
    for (int row = 1; row < 4; ++row)
        QCOMPARE(list.size_of(row), size);
    QStyledItemDelegate plain;
    QVERIFY(size.height() >= plain.sizeHint(list.option(), list.document.index(2)).height());
    QVERIFY(size.width() < 400);
}

// Half of a two-word line is sung at the second word's start: the foot of
// the playing row is marked to half its width, and no other row is.
void TestLyricLineDelegate::playing_word_line_shows_its_sung_part() {
    ShownList list({"[00:01.00]<00:01.00>la <00:02.00>la<00:03.00>", "[00:03.00]next"});
    list.view.show();
    list.document.set_playing_row(0);
    list.delegate->set_sung_position(2000);
    const QImage shot = list.view.viewport()->grab().toImage();
    const QRect row = list.view.visualRect(list.document.index(0));
    const QColor marked = list.view.palette().highlight().color();
    const int foot = row.bottom() - 3;
    const auto at = [&](double share) {
        return shot.pixelColor(row.left() + 4 + int((row.width() - 4) * share), foot);
    };
    QCOMPARE(at(0.1), marked);
    QCOMPARE(at(0.45), marked);
    QVERIFY(at(0.6) != marked);
    const QRect next = list.view.visualRect(list.document.index(1));
    QVERIFY(shot.pixelColor(next.left() + 10, next.bottom() - 3) != marked);
}

QTEST_MAIN(TestLyricLineDelegate)
#include "test_lyric_line_delegate.moc"
