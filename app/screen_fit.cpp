#include "app/screen_fit.h"

namespace {

// The part of the top edge that must be on one screen: enough to see the
// window is there and to drag it by the title bar just above.
constexpr int GRAB_WIDTH = 100;
constexpr int GRAB_HEIGHT = 24;

} // namespace

bool geometry_fits_a_screen(const QRect& window, const QList<QRect>& screens) {
    if (!window.isValid())
        return false;
    for (const QRect& screen : screens) {
        if (window.width() > screen.width() || window.height() > screen.height())
            continue;
        const QRect top_edge(window.left(), window.top(), window.width(), GRAB_HEIGHT);
        const QRect shown = top_edge.intersected(screen);
        if (shown.width() >= GRAB_WIDTH && shown.height() >= GRAB_HEIGHT)
            return true;
    }
    return false;
}
