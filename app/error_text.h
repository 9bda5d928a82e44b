#pragma once

#include <QString>

struct AnalyserProblem;
struct FileError;
struct LrclibError;
struct PlaybackError;
struct TrackError;

// The Japanese sentences for the libraries' typed errors, kept in one place.
// The operating system's own text appears only for causes without a
// sentence of their own.

QString error_text(const FileError& error);

// Why a track could not be read or drawn: a short reason, no longer than a
// status bar line.
QString error_text(const TrackError& error);

// Why a track could not be opened for playback, or why playback stopped.
QString error_text(const PlaybackError& error);

// Why a request to the lyrics database came to nothing, with the server's
// own words where it gave any.
QString error_text(const LrclibError& error);

// Why Japanese lines are split by character instead of by their readings.
QString error_text(const AnalyserProblem& problem);
