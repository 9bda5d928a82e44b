#include "app/main_window.h"
#include "playback/startup_instance.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    // The engine must be able to start before any window is shown.
    try {
        create_startup_instance();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Kantrel: %s\n", error.what());
        return 1;
    }
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
