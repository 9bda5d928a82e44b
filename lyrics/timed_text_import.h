#pragma once

#include "lyrics/lrc_text.h"

#include <QString>

#include <optional>

// Files in the exported formats read back into lines as the editor stores
// them: TTML and ASS karaoke with their word times (as compact word tags),
// SRT and WebVTT as timed lines. A cue that ends before the next begins
// gets a gap line, so the line keeps its end.

enum class TimedTextKind { ttml, ass, srt, vtt };

// By the file name's extension; no value for any other file.
std::optional<TimedTextKind> timed_text_kind(const QString& path);

// No value when the text is not a file of that kind (a TTML file that is not
// XML, an ASS script without events).
std::optional<LyricsDocument> import_timed_text(TimedTextKind kind, const QString& text);
