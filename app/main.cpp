#include "app/commands.h"
#include "app/export_command.h"
#include "app/help_text.h"
#include "app/japanese_ui.h"
#include "app/kantrel_version.h"
#include "app/main_window.h"
#include "app/settings_keys.h"
#include "playback/startup_instance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTranslator>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace {

// Who the program is: what --version prints, and the desktop entry a
// Wayland compositor takes the window's icon and name from.
void set_identity() {
    QCoreApplication::setApplicationName(QStringLiteral("Kantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KANTREL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KANTREL_APP_ID));
}

// Qt's own --help and --version describe themselves in English only; these
// say the same in Japanese. The headings come from Qt's translation.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption help{{"h", "help"}, QStringLiteral("このヘルプを表示します。")};
    QCommandLineOption version{{"v", "version"}, QStringLiteral("バージョンを表示します。")};

    const QString DESCRIPTION = QStringLiteral(
        "時刻同期歌詞 (LRC) のエディター。渡されたファイルのうち、音声ファイルを曲として、"
        "歌詞ファイルを歌詞として開きます。");
    const QString FILES_NAME = QStringLiteral("ファイル");
    const QString FILES_DESCRIPTION =
        QStringLiteral("音声ファイル (mp3, wav, ogg, flac, m4a) と歌詞ファイル (.lrc, "
                       ".txt)。順序は問いません。");
    const QString FILES_SYNTAX = QStringLiteral("[ファイル...]");
    const QString EXPORT_DESCRIPTION =
        QStringLiteral(
            "ウィンドウを開かずに書き出します: %1。形式は ttml, ass, srt, vtt, yaml, "
            "lrc, lrc-lines。出力の既定は歌詞ファイルの拡張子を替えたもの、- は標準出力。")
            .arg(export_command_usage());

    CommandLine() {
        parser.setApplicationDescription(DESCRIPTION);
        parser.addOption(help);
        parser.addOption(version);
        parser.addPositionalArgument(FILES_NAME, FILES_DESCRIPTION, FILES_SYNTAX);
    }

    QString help_text() const {
        const QString usage = QCoreApplication::arguments().value(0) + u' ' +
                              QCoreApplication::translate("QCommandLineParser", "[options]") +
                              u' ' + FILES_SYNTAX;
        return command_line_help(usage, DESCRIPTION,
                                 {{QStringLiteral("-h, --help"), help.description()},
                                  {QStringLiteral("-v, --version"), version.description()},
                                  {QStringLiteral("--export"), EXPORT_DESCRIPTION}},
                                 {{FILES_NAME, FILES_DESCRIPTION}});
    }

    // Reads the arguments; an unknown option ends the program with Qt's
    // message, --help and --version with their text.
    void process(const QCoreApplication& app) {
        parser.process(app);
        if (parser.isSet(help)) {
            std::fputs(help_text().toUtf8().constData(), stdout);
            std::exit(0);
        }
        if (parser.isSet(version))
            parser.showVersion();
    }
};

// --help and --version need neither a display nor the engine.
bool asks_for_information(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    // The README's key table is this output, so the keys are written down in
    // the program only. Needs neither a display nor the engine, but the
    // platform's key names need a GUI application object.
    if (argc == 2 && std::strcmp(argv[1], "--print-keys") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication keys_only(argc, argv);
        std::fputs(key_table_markdown().toUtf8().constData(), stdout);
        return 0;
    }
    // An export runs without a window, so without a display or the engine.
    if (argc >= 2 && std::strcmp(argv[1], "--export") == 0) {
        QCoreApplication console(argc, argv);
        set_identity();
        return run_export_command(console.arguments().mid(2));
    }
    if (asks_for_information(argc, argv)) {
        QCoreApplication console(argc, argv);
        set_identity();
        const std::unique_ptr<QTranslator> japanese = install_qt_japanese();
        CommandLine().process(console);
    }
    // The engine comes up before the application object; if it cannot, the
    // window is never built and the reason is told below.
    std::optional<std::string> failure;
    try {
        create_startup_instance();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    QApplication app(argc, argv);
    // Drafts of unsaved work go under the program's own data folder.
    QCoreApplication::setOrganizationName(settings_keys::ORGANISATION);
    set_identity();
    // Missing translations leave Qt's buttons in English; nothing else.
    const std::unique_ptr<QTranslator> japanese = install_qt_japanese();
    CommandLine command_line;
    command_line.process(app);
    std::optional<MainWindow> window;
    if (!failure) {
        try {
            window.emplace();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (failure) {
        // Started from a desktop menu nobody reads standard error: a box too.
        std::fprintf(stderr, "Kantrel: %s\n", failure->c_str());
        QMessageBox::critical(nullptr, "Kantrel",
                              QString("再生エンジン (libVLC) を起動できませんでした。\n%1")
                                  .arg(QString::fromStdString(*failure)));
        return 1;
    }
    window->show();
    // The window opens whatever was handed over; what it could not open is
    // said on the terminal too, for whoever started it from one.
    for (const QString& problem : window->open_files(command_line.parser.positionalArguments()))
        std::fprintf(stderr, "Kantrel: %s\n", problem.toLocal8Bit().constData());
    QTimer::singleShot(0, &*window, &MainWindow::offer_recovery);
    return app.exec();
}
