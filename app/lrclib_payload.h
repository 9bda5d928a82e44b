#pragma once

#include "app/lrclib_client.h"

#include <QStringList>

struct LrcHeader;
struct TrackTags;

// The track as the database should know it: the track's own tags first, then
// the lyric header's fields, then the file name as the title.
LrclibQuery identify_track(const TrackTags& tags, const LrcHeader& header,
                           const QString& track_path);

enum class SyncedForm {
    line_lrc,  // word tags dropped: most players show them as text
    word_tags, // lines sent as they are
};

// The synced text as sent, one line per document line.
QString synced_text(const QStringList& lines, SyncedForm form);
// The words alone, tags gone; the closing empty lines left out.
QString plain_text(const QStringList& lines);
