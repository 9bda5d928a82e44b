#pragma once

#include "waveform/track_error.h"

#include <QImage>
#include <QString>

#include <expected>

struct TrackPeaks;

// True for the colour texts the picture accepts: a CSS colour name other than
// "transparent", or #rrggbb.
bool is_colour_text(const QString& text);

// Draws the polyline through every sample of the track, normalised by its
// peak, on a plain background, with no margin and no decorations. Fails on a
// colour that is not one, and on peaks that hold no sample.
std::expected<QImage, TrackError> render_peaks(const TrackPeaks& peaks, int width_px, int height_px,
                                               const QString& wave_color, const QString& bg_color);

// render_peaks written as a PNG; a file already at out_png is replaced only
// by a complete new picture, and left untouched on failure.
std::expected<void, TrackError> write_peaks_png(const TrackPeaks& peaks, const QString& out_png,
                                                int width_px, int height_px,
                                                const QString& wave_color, const QString& bg_color);

// The whole track at audio_path drawn into out_png: read_track_peaks followed
// by write_peaks_png.
std::expected<void, TrackError> render_waveform_background(const QString& audio_path,
                                                           const QString& out_png,
                                                           int width_px = 1200, int height_px = 220,
                                                           const QString& wave_color = "lime",
                                                           const QString& bg_color = "black");
