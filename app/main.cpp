#include "app/main_window.h"
#include "playback/startup_instance.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

int main(int argc, char* argv[]) {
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
