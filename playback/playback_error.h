#pragma once

#include <QString>

// Why a track cannot be played, as the player reports it; the window turns it
// into a sentence for the user.
struct PlaybackError {
    enum class Code {
        FileUnreadable, // missing, a folder, or not readable by this user
        NotPlayable,    // the engine opened it and found no sound to play
        PlaybackFailed, // the engine gave up while the track was open
    };
    Code code;
    QString detail; // the file's path
};
