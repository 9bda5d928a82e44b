// The window as a desktop application: files handed over on the command
// line or dropped on it, its title, and the size and panes the user left.

#include "app/handed_files.h"
#include "app/screen_fit.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/window_harness.h"

#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>
#include <QUrl>

namespace {

// Returns true only if the file opened and every byte was written. A short write counts as a
// failure.
bool write_text(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder with one file of each kind the window meets.
struct HandedFolder {
    // ok is true only if every file and the subfolder were made. take1 is a WAV without a suffix,
    // notes.pdf is neither a track nor lyrics, and "folder" is a directory.
    HandedFolder() {
        ok = write_sine_wav(path("song.wav"), 0.2) && write_sine_wav(path("take1"), 0.2) &&
             write_text(path("song.txt"), "[00:01.00]ひかり\n[00:02.00]かぜ\n") &&
             write_text(path("old.lrc"), "[00:01.00]old\n") &&
             write_text(path("song.ass"), "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,,,,,,,"
                                          "{\\kf100}old\n") &&
             write_text(path("notes.pdf"), "%PDF-1.4\n") && QDir(dir.path()).mkdir("folder");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    bool ok = false;
};

// Returns the text of the label that shows the opened track's file name.
QString audio_name(const WindowUnderTest& t) {
    return t.find<QLabel>(QStringLiteral("audio_name"))->text();
}

// Sends a drag enter and then a drop at the widget's centre, directly as events, as a copy action.
// The caller keeps ownership of the data and deletes it afterwards.
void drop(QWidget* target, QMimeData* data) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

  private slots:
    // Each test gets fresh settings, which are dropped in cleanup, so a size stored by one test
    // does not reach the next.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Each row gives the names handed over, the expected audio and lyrics (empty means none), and
    // the start of each problem message, in order.
    void handed_files_are_sorted_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("track then lyrics") << QStringList{"song.wav", "song.txt"} << "song.wav"
                                           << "song.txt" << QStringList{};
        QTest::newRow("an exported karaoke script is lyrics")
            << QStringList{"song.ass", "song.wav"} << "song.wav"
            << "song.ass" << QStringList{};
        QTest::newRow("lyrics then track") << QStringList{"old.lrc", "song.wav"} << "song.wav"
                                           << "old.lrc" << QStringList{};
        QTest::newRow("a track without a suffix, by its content") << QStringList{"take1"} << "take1"
                                                                  << "" << QStringList{};
        // The first three paths each give their own problem in order, and song.txt still becomes
        // the lyrics.
        QTest::newRow("missing, a folder, neither kind")
            << QStringList{"gone.mp3", "folder", "notes.pdf", "song.txt"} << ""
            << "song.txt"
            << QStringList{"ファイルが見つかりません", "フォルダーは開けません",
                           "音声ファイルでも歌詞ファイル (.lrc / .txt / .ttml / .ass / .srt / "
                           ".vtt) でもありません"};
        // Only the first file of each kind is taken. The extra take1 and old.lrc each add a
        // problem.
        QTest::newRow("one of each kind opens")
            << QStringList{"song.wav", "song.txt", "take1", "old.lrc"} << "song.wav"
            << "song.txt" << QStringList{"音声ファイルは一つだけ", "歌詞ファイルは一つだけ"};
    }

    void handed_files_are_sorted() {
        QFETCH(QStringList, names);
        QFETCH(QString, audio);
        QFETCH(QString, lyrics);
        QFETCH(QStringList, problems);
        HandedFolder folder;
        QVERIFY(folder.ok);
        QStringList paths;
        for (const QString& name : names)
            paths << folder.path(name);
        // Problems are compared by their start only, since the messages go on after it. On a
        // failure the full message is printed.
        const HandedFiles sorted = sort_handed_files(paths);
        QCOMPARE(sorted.audio.value_or(QString()),
                 audio.isEmpty() ? QString() : folder.path(audio));
        QCOMPARE(sorted.lyrics.value_or(QString()),
                 lyrics.isEmpty() ? QString() : folder.path(lyrics));
        QCOMPARE(sorted.problems.size(), problems.size());
        for (qsizetype i = 0; i < problems.size(); ++i)
            QVERIFY2(sorted.problems[i].startsWith(problems[i]), qPrintable(sorted.problems[i]));
    }

    void handed_files_open_in_the_window() {
        HandedFolder folder;
        QVERIFY(folder.ok);
        WindowUnderTest t;
        QCOMPARE(t.shown_title(), QStringLiteral("Kantrel"));
        // A mixed hand-over of lyrics, a missing file and a track: both real files open, and the
        // one problem names the missing path and appears in the status.
        const QStringList problems = t.window->open_files(
            {folder.path("song.txt"), folder.path("gone.mp3"), folder.path("song.wav")});
        QCOMPARE(t.engine->media_path, folder.path("song.wav"));
        QCOMPARE(audio_name(t), QStringLiteral("song.wav"));
        QCOMPARE(t.shown_lines(), (QStringList{"[00:01.00]ひかり", "[00:02.00]かぜ"}));
        QCOMPARE(t.shown_title(), QStringLiteral("song.txt / song.wav — Kantrel"));
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems[0].contains(folder.path("gone.mp3")));
        QVERIFY2(t.status().contains(problems[0]), qPrintable(t.status()));
        // Still said once the track's picture is made, whose own message
        // takes the status bar; the next files handed over clear it.
        t.wait_for_waveform();
        QTRY_VERIFY(t.status().startsWith("波形を作成"));
        auto* unopened = t.find<QLabel>("unopened_files");
        QVERIFY(!unopened->isHidden());
        QVERIFY(unopened->text().contains(problems[0]));
        QCOMPARE(t.window->open_files({folder.path("song.wav")}), QStringList());
        QCOMPARE(unopened->text(), QString());
        QVERIFY(unopened->isHidden());
    }

    // The title is "lyrics / track" followed by the program's name, or just the track when no
    // lyrics file is open.
    void the_title_follows_the_lyrics() {
        HandedFolder folder;
        QVERIFY(folder.ok);
        WindowUnderTest t;
        t.window->open_files({folder.path("song.wav")});
        QCOMPARE(t.shown_title(), QStringLiteral("song.wav — Kantrel"));
        t.window->open_files({folder.path("old.lrc")});
        QCOMPARE(t.shown_title(), QStringLiteral("old.lrc / song.wav — Kantrel"));
        // Lines from the clipboard come from no file.
        t.put_lines({"[00:01.00]a"});
        QCOMPARE(t.shown_title(), QStringLiteral("song.wav — Kantrel"));
    }

    // Qt reads "[*]" in a title as the place of the unsaved mark; a file
    // named with it once lost those letters from the title.
    void the_title_shows_a_name_as_it_is() {
        HandedFolder folder;
        QVERIFY(folder.ok);
        const QString name = QStringLiteral("take[*]1.txt");
        QVERIFY(write_text(folder.path(name), "[00:01.00]a\nb\n"));
        WindowUnderTest t;
        // Any Qt warning that mentions "placeholder" fails the test from this point on.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("placeholder")));
        t.window->open_files({folder.path("song.wav"), folder.path(name)});
        QCOMPARE(t.shown_title(), QStringLiteral("take[*]1.txt / song.wav — Kantrel"));
        // Stamping row 1 marks the lyrics unsaved. The mark appears as a leading "*", while the
        // "[*]" in the name stays literal.
        set_current_row(*t.list(), 1);
        t.trigger(QStringLiteral("stamp_time"));
        QCOMPARE(t.shown_title(), QStringLiteral("*take[*]1.txt / song.wav — Kantrel"));
    }

    void a_dropped_track_opens() {
        HandedFolder folder;
        QVERIFY(folder.ok);
        WindowUnderTest t;
        t.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
        // Drop events reach the window only while acceptDrops is on.
        QVERIFY(t.window->acceptDrops());
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(folder.path("song.wav")),
                       QUrl::fromLocalFile(folder.path("old.lrc"))});
        // Dropping a track and an .lrc together opens both: the track goes to the engine and the
        // .lrc's line fills the list.
        drop(t.window.get(), data);
        QCOMPARE(t.engine->media_path, folder.path("song.wav"));
        QCOMPARE(audio_name(t), QStringLiteral("song.wav"));
        QCOMPARE(t.shown_lines(), QStringList{"[00:01.00]old"});
        delete data;
    }

    // A drop that carries only text and no URLs opens nothing, and the status bar explains what
    // can be opened.
    void a_drop_of_no_file_is_told() {
        WindowUnderTest t;
        auto* data = new QMimeData;
        data->setText(QStringLiteral("ただの文字"));
        drop(t.window.get(), data);
        QVERIFY(t.engine->media_path.isEmpty());
        QVERIFY(t.shown_lines().isEmpty());
        QVERIFY2(t.status().contains(QStringLiteral("開けるのは音声ファイルと歌詞ファイル")),
                 qPrintable(t.status()));
        delete data;
    }

    // The screens are given as rectangles. At x 1200 the 800-wide window reaches 2000, past the
    // laptop's 1366, but part of it is still on the screen. At x 1500 the window lies wholly right
    // of the laptop, so it fits only when the second monitor is there. 1600x900 exceeds 1366x740
    // even at the origin. A null rect never fits.
    void stored_geometry_must_fit_a_screen_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<bool>("fits");
        const QRect laptop(0, 0, 1366, 740);
        const QRect right_monitor(1366, 0, 1920, 1050);
        QTest::newRow("on the screen") << QRect(100, 100, 1200, 600) << QList{laptop} << true;
        QTest::newRow("partly off the right edge, still grabbable")
            << QRect(1200, 100, 800, 400) << QList{laptop} << true;
        QTest::newRow("on a monitor unplugged since")
            << QRect(1500, 100, 1200, 700) << QList{laptop} << false;
        QTest::newRow("on the second monitor")
            << QRect(1500, 100, 1200, 700) << QList{laptop, right_monitor} << true;
        QTest::newRow("larger than any screen") << QRect(0, 0, 1600, 900) << QList{laptop} << false;
        QTest::newRow("title bar above the screen")
            << QRect(100, -300, 800, 400) << QList{laptop} << false;
        QTest::newRow("no stored geometry") << QRect() << QList{laptop} << false;
    }

    void stored_geometry_must_fit_a_screen() {
        QFETCH(QRect, window);
        QFETCH(QList<QRect>, screens);
        QFETCH(bool, fits);
        QCOMPARE(geometry_fits_a_screen(window, screens), fits);
    }

    // Size and pane sizes are stored by the time the window closes. The size is checked before
    // showing, and the splitter after, once the layout has given the panes their sizes.
    void the_window_opens_as_it_was_left() {
        {
            WindowUnderTest t;
            t.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
            t.window->resize(1000, 900);
            t.find<QSplitter>(QStringLiteral("panes"))->setSizes({420, 260});
            const QList<int> left = t.find<QSplitter>(QStringLiteral("panes"))->sizes();
            t.window->close();
            WindowUnderTest again;
            QCOMPARE(again.window->size(), QSize(1000, 900));
            again.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(again.window.get()));
            QCOMPARE(again.find<QSplitter>(QStringLiteral("panes"))->sizes(), left);
        }
        // The same store, but the place is on no screen there is now.
        QSettings store = IsolatedSettings::store();
        // At 9000,9000 the stored rect lies on no screen, so the window falls back to 1200x760.
        store.setValue(settings_keys::WINDOW_RECT, QRect(9000, 9000, 1000, 900));
        store.sync();
        WindowUnderTest moved;
        QCOMPARE(moved.window->size(), QSize(1200, 760));
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

// The window is taller than the offscreen platform's default screen, so no
// stored size would fit it: the tests get a screen of a common size.
int main(int argc, char* argv[]) {
    // Writes a screen config for the offscreen platform and sets QT_QPA_PLATFORM before
    // QApplication is built, since the platform is chosen when the QApplication is constructed.
    // Returns 2 if the config cannot be written. The tests then run through qExec.
    QTemporaryDir config_dir;
    const QString config = config_dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1920, "height": 1080,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 2;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestDesktop test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_desktop.moc"
