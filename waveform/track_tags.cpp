/*
 * Opens a track through AudioSource and reads its title, artist, album, duration and file size
 * from the metadata without decoding samples. Each tag is looked up in the container's dictionary
 * first and then in the audio stream's.
 */
#include "waveform/track_tags.h"

#include "waveform/audio_source.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace {

// Keys are matched without regard to case (AV_DICT_MATCH_CASE is not set),
// so TITLE in a Vorbis comment is found as well as title in ID3.
QString dictionary_tag(const AVDictionary* container, const AVDictionary* stream, const char* key) {
    // An entry that is blank after trimming falls through to the stream's dictionary; if both are
    // blank, the result is an empty string.
    for (const AVDictionary* dictionary : {container, stream}) {
        if (const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0);
            entry && entry->value) {
            const QString value = QString::fromUtf8(entry->value).trimmed();
            if (!value.isEmpty())
                return value;
        }
    }
    return {};
}

} // namespace

std::expected<TrackTags, TrackError> read_track_tags(const QString& path) {
    auto source = AudioSource::open(path);
    if (!source)
        return std::unexpected(source.error());
    const AVFormatContext* format = source->format();
    const AVStream* stream = source->audio_stream();
    TrackTags tags;
    tags.title = dictionary_tag(format->metadata, stream->metadata, "title");
    tags.artist = dictionary_tag(format->metadata, stream->metadata, "artist");
    // album_artist is used only when no artist tag has text.
    if (tags.artist.isEmpty())
        tags.artist = dictionary_tag(format->metadata, stream->metadata, "album_artist");
    tags.album = dictionary_tag(format->metadata, stream->metadata, "album");
    // The container's duration, in AV_TIME_BASE units, is preferred. The stream's duration is in
    // its own time base, so 88200 ticks at 1/44100 give 2.0 seconds.
    if (format->duration > 0)
        tags.duration = double(format->duration) / AV_TIME_BASE;
    else if (stream->duration > 0)
        tags.duration = double(stream->duration) * av_q2d(stream->time_base);
    tags.file_size = source->file_size();
    return tags;
}
