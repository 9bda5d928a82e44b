#pragma once

#include <QImage>

// Rows of a column of the picture that are not background: a loud track
// fills most of them, silence one flat line through the middle.
inline int stroke_rows(const QImage& picture, int x) {
    const QRgb background = picture.pixel(0, 0);
    int rows = 0;
    for (int y = 0; y < picture.height(); ++y)
        rows += picture.pixel(x, y) != background;
    return rows;
}
