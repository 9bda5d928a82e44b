#include "app/commands.h"
#include "app/main_window.h"
#include "playback/startup_instance.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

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
    // The engine comes up before the application object; if it cannot, the
    // window is never built and the reason is told below.
    std::optional<std::string> failure;
    try {
        create_startup_instance();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    QApplication app(argc, argv);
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
    return app.exec();
}
