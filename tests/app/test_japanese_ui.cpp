// The window speaks Japanese throughout: Qt's own buttons and dialogs, one
// Japanese face for every line, input methods only where text is typed, and
// lyric files in the encodings Japanese programs save.

#include "app/japanese_ui.h"
#include "tests/support/iconv_encode.h"
#include "tests/support/window_harness.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextLayout>
#include <QTranslator>

namespace {

// "はい(&Y)" -> "はい": the mnemonic is the platform's business.
QString without_mnemonic(QString text) {
    // The alternation tries the bracketed form first, so "(&Y)" goes as a whole instead of leaving
    // "(Y)" behind.
    return text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
}

// Looks for Qt's Japanese catalogue in Qt's own translations folder; the tests that need it skip
// when the file is absent.
bool qt_japanese_installed() {
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_ja.qm"));
}

// The overwrite question's buttons, as the window shows them.
QStringList overwrite_question_buttons(WindowUnderTest& t, const QString& folder) {
    // An empty song.lrc beside song.mp3 makes the save meet an existing file and ask whether to
    // overwrite. The handler is registered before the save is triggered because the question is
    // modal. It records the Yes and No texts, then clicks No so nothing is overwritten. A
    // non-QMessageBox modal leaves the list empty.
    const QString track = folder + QStringLiteral("/song.mp3");
    QFile existing(folder + QStringLiteral("/song.lrc"));
    if (!existing.open(QIODevice::WriteOnly))
        return {QStringLiteral("<could not make the existing file>")};
    existing.close();
    t.open_track(track);
    QStringList texts;
    answer_next_modal([&texts](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No})
            texts << without_mnemonic(box->button(b)->text());
        box->button(QMessageBox::No)->click();
    });
    t.trigger(QStringLiteral("save_lrc"));
    return texts;
}

// Width of the time tag at the start of the line, drawn in `font`.
qreal tag_width(const QString& line, const QFont& font) {
    // Lays out the whole line as one text line. The x position just past the first ']' is where
    // the lyric begins, so equal widths mean the tag was drawn in the same face whatever follows
    // it.
    QTextLayout layout(line, font);
    layout.beginLayout();
    const QTextLine text_line = layout.createLine();
    layout.endLayout();
    return text_line.cursorToX(line.indexOf(u']') + 1);
}

} // namespace

class TestJapaneseUi : public QObject {
    Q_OBJECT

  private slots:
    // Each test gets fresh settings, dropped again in cleanup.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void without_the_translation_qt_stays_english() {
        QTemporaryDir empty;
        // Installing from a folder without the catalogue must yield no translator, and Qt's
        // buttons keep their English texts.
        QVERIFY(!install_qt_japanese(empty.path()));
        WindowUnderTest t;
        QCOMPARE(overwrite_question_buttons(t, empty.path()), (QStringList{"Yes", "No"}));
    }

    void question_buttons_are_japanese() {
        if (!qt_japanese_installed())
            QSKIP("qt6-translations-l10n is not installed");
        // The translator stays installed only while `japanese` lives, which is to the end of the
        // test.
        const std::unique_ptr<QTranslator> japanese = install_qt_japanese();
        QVERIFY(japanese);
        WindowUnderTest t;
        QTemporaryDir dir;
        QCOMPARE(overwrite_question_buttons(t, dir.path()), (QStringList{"はい", "いいえ"}));
    }

    void file_dialog_is_japanese() {
        if (!qt_japanese_installed())
            QSKIP("qt6-translations-l10n is not installed");
        const std::unique_ptr<QTranslator> japanese = install_qt_japanese();
        QVERIFY(japanese);
        QFileDialog dialog(nullptr, QStringLiteral("歌詞ファイルを選択"));
        // Forces Qt's widget dialog, so its QDialogButtonBox exists as a child and can be read. A
        // native dialog has no such child.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(without_mnemonic(buttons->button(QDialogButtonBox::Open)->text()),
                 QStringLiteral("開く"));
        QCOMPARE(without_mnemonic(buttons->button(QDialogButtonBox::Cancel)->text()),
                 QStringLiteral("キャンセル"));
    }

    // A tag before kana and a tag before Latin text used to come out in two
    // faces, so the lyrics after them started at different places.
    void every_line_is_drawn_in_one_face_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("kana") << QStringLiteral(u"[00:04.11]ひかりが満ちて");
        QTest::newRow("kanji") << QStringLiteral(u"[00:09.52]遠い海");
        QTest::newRow("full-width space") << QStringLiteral(u"[00:15.03]　きみの名前");
        QTest::newRow("Latin and kana") << QStringLiteral(u"[00:20.40]Love の歌");
    }

    void every_line_is_drawn_in_one_face() {
        QFETCH(QString, line);
        if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP")))
            QSKIP("fonts-noto-cjk is not installed");
        WindowUnderTest t;
        const QFont font = t.list()->font();
        // QFontInfo reports the face actually resolved, so this fails if the list or the field
        // fell back to another family.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Noto Sans CJK JP"));
        QCOMPARE(QFontInfo(t.edit_field()->font()).family(), QStringLiteral("Noto Sans CJK JP"));
        // Every data row is measured against a Latin-only line in the same font. A difference
        // means the tag was shaped in another face.
        QCOMPARE(tag_width(line, font), tag_width(QStringLiteral("[00:00.00]Morning light"), font));
    }

    // The line list takes Enter and Space as commands; an input method must
    // not turn them into composition. Where text is typed it stays on.
    void input_methods_only_where_text_is_typed_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("line list") << "line_list" << false;
        QTest::newRow("edit field") << "line_edit" << true;
        // All four header fields take typed text, so each one keeps input methods on.
        for (const char* field : {"header_ti", "header_ar", "header_al", "header_by"})
            QTest::newRow(field) << field << true;
    }

    void input_methods_only_where_text_is_typed() {
        QFETCH(QString, widget);
        QFETCH(bool, enabled);
        WindowUnderTest t;
        // The window is shown and exposed before focus is set, so focus moves as it does in use.
        t.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
        QWidget* w = t.find<QWidget>(widget);
        w->setFocus();
        QCOMPARE(w->testAttribute(Qt::WA_InputMethodEnabled), enabled);
    }

    void a_shift_jis_file_opens_with_its_words() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("歌.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // CP932 bytes put no UTF-8 in the file, so the window must detect the encoding itself. The
        // [ti:] header must land in the title field, not in the list.
        file.write(iconv_encode(
            QStringLiteral(u"[ti:朝の光]\n[00:04.11]ひかりが満ちて\n遠くの海\n"), "CP932"));
        file.close();
        WindowUnderTest t;
        t.choose_next(path);
        t.trigger(QStringLiteral("open_lyrics"));
        QCOMPARE(t.shown_lines(), (QStringList{QStringLiteral(u"[00:04.11]ひかりが満ちて"),
                                               QStringLiteral(u"遠くの海")}));
        QCOMPARE(t.find<QLineEdit>(QStringLiteral("header_ti"))->text(), QStringLiteral(u"朝の光"));
        QVERIFY2(t.status().contains(QStringLiteral("Shift_JIS として読み込みました")),
                 qPrintable(t.status()));
    }

  private:
    // Created in init and reset in cleanup, so no test reads settings another one wrote.
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(TestJapaneseUi)
#include "test_japanese_ui.moc"
