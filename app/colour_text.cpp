/*
 * Returns the text when is_colour_text accepts it, otherwise the fallback.
 */
#include "app/colour_text.h"

#include "waveform/waveform_renderer.h"

QString colour_or(const QString& text, const QString& fallback) {
    return is_colour_text(text) ? text : fallback;
}
