// What makes the window a desktop citizen: files handed over on the command
// line or by a drop, the title, and the size and place the user left it in.

#include "app/main_window.h"

#include "app/handed_files.h"
#include "app/screen_fit.h"
#include "app/settings_keys.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>

QStringList MainWindow::open_files(const QStringList& paths) {
    const HandedFiles handed = sort_handed_files(paths);
    // The track first, whatever the order given: opening lyrics looks for the
    // track's folder.
    if (handed.audio)
        open_audio_file(*handed.audio);
    if (handed.lyrics)
        open_lyrics_file(*handed.lyrics);
    if (!handed.problems.isEmpty()) {
        // What the opening itself said (an encoding, a track it could not
        // draw) stays readable after the problems.
        QStringList shown = handed.problems;
        if (const QString said = status->currentMessage(); !said.isEmpty())
            shown << said;
        show_status(shown.join(QStringLiteral("　")));
    }
    return handed.problems;
}

void MainWindow::update_title() {
    QStringList names;
    if (!lyrics_name.isEmpty())
        names << lyrics_name;
    if (audio_path && !audio_path->isEmpty())
        names << QFileInfo(*audio_path).fileName();
    // Qt reads "[*]" as the place of the unsaved mark; doubled, a name
    // keeps those letters.
    for (QString& name : names)
        name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    const QString program = QStringLiteral("Kantrel");
    // While work is unsaved (setWindowModified), Qt shows the mark in front
    // as editors do, or the platform's own sign where it has one.
    setWindowTitle(QStringLiteral("[*]") + (names.isEmpty() ? program
                                                            : names.join(QStringLiteral(" / ")) +
                                                                  QStringLiteral(" — ") + program));
}

void MainWindow::restore_window_layout() {
    const QRect stored = settings.value(settings_keys::WINDOW_RECT).toRect();
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    if (geometry_fits_a_screen(stored, screens))
        restoreGeometry(settings.value(settings_keys::WINDOW_GEOMETRY).toByteArray());
    // A state from another layout of panes is refused by the splitter itself.
    panes->restoreState(settings.value(settings_keys::PANES_STATE).toByteArray());
}

void MainWindow::save_window_layout() {
    settings.setValue(settings_keys::WINDOW_GEOMETRY, saveGeometry());
    settings.setValue(settings_keys::WINDOW_RECT, normalGeometry());
    settings.setValue(settings_keys::PANES_STATE, panes->saveState());
}

namespace {

QStringList local_files(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Anything may be dropped: what is not a file is told in the status bar
    // rather than refused without a word.
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = local_files(event->mimeData());
    event->acceptProposedAction();
    if (paths.isEmpty()) {
        show_status(QStringLiteral("開けるのは音声ファイルと歌詞ファイル (.lrc / .txt) です"));
        return;
    }
    open_files(paths);
}
