#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the lyrics database's users expect of synced lyrics, checked before
// anything is sent, so that nothing half-timed goes out under the user's name.

struct LrclibLintInput {
    QStringList lines; // the document's lines, as stored
    QString title;
    QString artist;
    double duration = 0; // seconds
};

struct LintProblem {
    enum class Kind {
        untimed_line,      // a lyric line without a time tag at its start
        bad_ending,        // a line ending in '.' (not "...") or ','
        mixed_time_format, // tags written two ways ([00:01.00] and [00:01.000])
        double_empty,      // two empty lines in a row
        no_end_line,       // the last line is not an empty timed line
        no_title,
        no_artist,
        no_duration,
    };
    Kind kind;
    int row = -1; // the line concerned, -1 for the whole document
    bool operator==(const LintProblem&) const = default;
};

QList<LintProblem> lint_for_lrclib(const LrclibLintInput& input);

// The line's words: its time tags, word tags included, taken away.
QString lyric_words(const QString& line);

// The lines with an empty line timed at end_ms added, which is what fixes
// no_end_line.
QStringList with_end_line(const QStringList& lines, qint64 end_ms);

// A Japanese sentence for the problem, naming the line (from 1).
QString lint_text(const LintProblem& problem);

// Where the closing line goes: the playhead when it is past the last tag
// (the user has just heard the last line end), else a few seconds after the
// last tag, never past the track's end when that is known.
qint64 suggested_end_ms(const QStringList& lines, qint64 playhead_ms, qint64 duration_ms);
