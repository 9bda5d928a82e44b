/*
 * Builds what a publication sends from the document and the track: the track's identity from its
 * tags, the lyric header and the file name, the synced text in either tag form, and the plain
 * words.
 */
#include "app/lrclib_payload.h"

#include "app/lrclib_lint.h"
#include "lyrics/lrc_text.h"
#include "lyrics/word_line_format.h"
#include "waveform/track_tags.h"

#include <QFileInfo>

LrclibQuery identify_track(const TrackTags& tags, const LrcHeader& header,
                           const QString& track_path) {
    // A field of spaces counts as empty; the value chosen comes back trimmed.
    const auto first = [](const QString& a, const QString& b) {
        return a.trimmed().isEmpty() ? b.trimmed() : a.trimmed();
    };
    LrclibQuery query;
    query.track_name =
        first(first(tags.title, header.ti), QFileInfo(track_path).completeBaseName());
    query.artist_name = first(tags.artist, header.ar);
    query.album_name = first(tags.album, header.al);
    query.duration = tags.duration;
    return query;
}

QString synced_text(const QStringList& lines, SyncedForm form) {
    QStringList sent;
    for (const QString& line : lines) {
        // In word_tags form nothing is parsed, so each line goes out unchanged; lines that
        // parse_word_line rejects also pass through as they are.
        const auto parsed = form == SyncedForm::line_lrc ? parse_word_line(line) : std::nullopt;
        if (!parsed) {
            sent << line;
            continue;
        }
        WordTagStyle style = parsed->style;
        style.dialect = WordTagDialect::line_tags_only;
        sent << write_word_line(parsed->line, style);
    }
    return sent.join(u'\n');
}

QString plain_text(const QStringList& lines) {
    QStringList words;
    for (const QString& line : lines)
        words << lyric_words(line);
    // Trailing empty lines, such as the closing timed line once its tag is gone, are dropped.
    while (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words.join(u'\n');
}
