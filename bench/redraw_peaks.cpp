// Redraws the peaks of one track in other colours, as the settings dialog
// does: redraw_peaks IN OUT.png [ROUNDS]. Prints the median time per redraw.
#include "app/error_text.h"
#include "waveform/track_peaks.h"
#include "waveform/waveform_renderer.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s IN OUT.png [ROUNDS]\n", argv[0]);
        return 2;
    }
    // At least one round, 15 by default; a non-numeric count reads as 0 and so gives 1.
    const int rounds = argc == 4 ? std::max(1, std::atoi(argv[3])) : 15;
    // Peaks are read once, outside the timer, so each round times only the drawing and writing.
    const auto peaks = read_track_peaks(QString::fromLocal8Bit(argv[1]));
    if (!peaks) {
        std::fprintf(stderr, "%s\n", error_text(peaks.error()).toUtf8().constData());
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString colours[][2] = {{"#ff8800", "#101820"}, {"white", "navy"}, {"#00ffcc", "black"}};
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto& pair = colours[i % 3];
        QElapsedTimer timer;
        timer.start();
        // Every round writes over the same OUT file, cycling through the three colour pairs.
        const auto result = write_peaks_png(*peaks, out, 1000, 220, pair[0], pair[1]);
        // The time is kept before the result is checked, and a failed round ends the run at once.
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!result) {
            std::fprintf(stderr, "%s\n", error_text(result.error()).toUtf8().constData());
            return 1;
        }
    }
    // After sorting, ms[size/2] is the middle value: index 7 of 15 by default, and the upper
    // middle for an even count.
    std::sort(ms.begin(), ms.end());
    std::printf("redraw 1000x220 from peaks: median %.2f ms (min %.2f, max %.2f, %d rounds)\n",
                ms[ms.size() / 2], ms.front(), ms.back(), rounds);
    return 0;
}
