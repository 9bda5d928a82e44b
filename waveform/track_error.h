#pragma once

#include <QString>

// Why a track could not be read or drawn. The window turns the code into a
// sentence for the user; detail is what the code alone does not say (a
// colour text, a file name, FFmpeg's own words) and may be empty.
struct TrackError {
    enum class Code {
        NotFound,          // nothing at the path
        IsFolder,          // a folder, not a file
        NotRegularFile,    // a pipe, device or socket: reading it might never end
        EmptyFile,         // zero bytes
        CannotOpen,        // the file exists but could not be opened for reading
        UnknownFormat,     // no demuxer recognises the bytes
        UnsupportedFormat, // recognised, but not a plain audio file (a playlist, a video...)
        NoAudioStream,     // a container without sound
        DecodeFailed,      // the audio codec is unknown or would not start
        NoSamples,         // read to the end without one sample
        OutOfMemory,
        Cancelled,   // the caller asked the read to stop
        BadColour,   // a colour text that is not one (detail: the text)
        CannotWrite, // the picture could not be written (detail: the path)
    };
    Code code;
    QString detail;
};
