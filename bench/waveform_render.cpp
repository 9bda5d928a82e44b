// Renders one audio file with the real renderer: waveform_render IN OUT.png [W H]
#include "app/error_text.h"
#include "waveform/waveform_renderer.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s IN OUT.png [W H]\n", argv[0]);
        return 2;
    }
    // Width and height are either both given or both default to 1200 x 220; an argc of 4 was
    // refused above.
    const int width = argc == 5 ? std::atoi(argv[3]) : 1200;
    const int height = argc == 5 ? std::atoi(argv[4]) : 220;
    // Reads IN and writes the picture to OUT; a failure is printed through error_text and exits
    // with 1.
    const auto result = render_waveform_background(QString::fromLocal8Bit(argv[1]),
                                                   QString::fromLocal8Bit(argv[2]), width, height);
    if (!result) {
        std::fprintf(stderr, "%s\n", error_text(result.error()).toUtf8().constData());
        return 1;
    }
    return 0;
}
