#pragma once

#include <QtGlobal>

class QString;

// The engine's demuxer for a track, chosen from the file's first bytes; no
// demuxer when the file is not one of the plain audio formats played here.
// Only a regular file is looked into: a FIFO or a device is refused from its
// metadata, so the caller never waits on it.
//
// The engine is given exactly this demuxer: left to choose, it would also
// read playlists, streaming manifests and lists of files to join, and go on
// to fetch the URLs and open the files they name.
struct AudioDemux {
    const char* demux = nullptr;
    // For the FFmpeg demuxer: the one format it may read the file as, so
    // that its own probing cannot pick a playlist or manifest format either.
    const char* avformat_format = nullptr;
    // The samples an MP3 encoder put before the music, in milliseconds, as the
    // same bytes tell them: FFmpeg skips them and starts the track's time after
    // them. 0 for other files.
    qint64 priming_ms = 0;
    // How far libVLC's position runs ahead of the moments it dates the audio
    // for, in track milliseconds at 1.0x: its own readers report where they
    // have read to, FFmpeg's the time of what they hand over (measured through
    // a sound server with bench/heard_offset).
    double reads_ahead_ms = 49;
};
AudioDemux audio_demux_for_file(const QString& path);
