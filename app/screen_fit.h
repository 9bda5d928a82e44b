#pragma once

#include <QList>
#include <QRect>

// Whether a window rectangle stored in an earlier run still suits the
// screens there are now (their available areas): one screen must be large
// enough for it and show enough of its top edge to grab it by. A monitor
// unplugged or a resolution lowered since makes the stored place useless.
bool geometry_fits_a_screen(const QRect& window, const QList<QRect>& screens);
