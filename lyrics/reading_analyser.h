#pragma once

#include "lyrics/mecab_handles.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>

// Readings of Japanese lyric lines from the morphological analyser MeCab,
// in hiragana, with the other readings it finds possible for the same
// characters. An analyser is used by one thread at a time; a worker makes
// its own.

struct AnalysedWord {
    // As written in the line. The words' texts joined are the line: spaces
    // the analyser skips are words of their own, without reading.
    QString text;
    // In hiragana; empty where the analyser knows none (marks, Latin
    // letters, words not in its dictionary).
    QString reading;
    // Further readings, likeliest first, `reading` not among them.
    QStringList alternatives;
    bool operator==(const AnalysedWord&) const = default;
};

struct AnalyserProblem {
    enum class Code {
        // No dictionary folder found or given: the program goes on without
        // readings.
        no_dictionary,
        // MeCab refused the folder (a damaged or foreign dictionary).
        dictionary_refused,
    };
    Code code;
    QString detail; // the folder, and MeCab's own words when it gave any
};

class ReadingAnalyser {
  public:
    // The folders looked in when none is given, the preferred first.
    static QStringList default_dictionary_folders();

    // MeCab over the dictionary in `folder`; an empty folder takes the first
    // of default_dictionary_folders() that holds a dictionary.
    static std::expected<std::unique_ptr<ReadingAnalyser>, AnalyserProblem>
    open(const QString& folder = {});

    // The folder of the dictionary in use.
    const QString& dictionary_folder() const { return folder; }

    // Looking for other readings costs about as much again as the analysis:
    // units for timing need the first reading only, the reading editor the
    // others too.
    enum class Alternatives { none, find };
    QList<AnalysedWord> analyse(const QString& line,
                                Alternatives alternatives = Alternatives::find);

    // The readings a single kanji has in the dictionary, in hiragana, as
    // assign_ruby wants them. Kept once asked.
    QStringList kanji_readings(char32_t kanji);

  private:
    ReadingAnalyser(MecabModel model, MecabTagger tagger, MecabLattice lattice, QString folder);

    MecabModel model;
    MecabTagger tagger;
    MecabLattice lattice;
    QString folder;
    QHash<char32_t, QStringList> kanji_cache;
};
