#pragma once

#include "waveform/track_error.h"

#include <QString>

#include <expected>

// What a track says about itself in its tags. Fields the file does not carry
// are empty; duration is 0 when the container does not know it.
struct TrackTags {
    QString title;
    QString artist;
    QString album;
    double duration = 0; // seconds
    qint64 file_size = 0;
};

// Reads the container's tags and the audio stream's (Ogg and FLAC keep them
// there). Opens the file as the waveform reader does, so only plain audio
// files are read; no samples are decoded.
std::expected<TrackTags, TrackError> read_track_tags(const QString& path);
