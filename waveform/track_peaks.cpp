/*
 * Tells whether the peaks' source file is still unchanged on disk.
 */
#include "waveform/track_peaks.h"

#include <QFileInfo>

bool TrackPeaks::matches_file() const {
    const QFileInfo info(path);
    return info.isFile() && info.size() == file_size && info.lastModified() == modified;
}
