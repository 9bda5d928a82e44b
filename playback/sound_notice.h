#pragma once

// News about where the sound goes, for the window to tell the user: the
// clock and the stamps go on either way, so nothing else shows it.
enum class SoundNotice {
    ServerUnanswered, // the sound server did not answer: libVLC's own output plays
    SoundLost,        // the sound server went away or dropped the stream: nothing is heard
    SoundBack,        // a server answered again and the sound goes to it
};
