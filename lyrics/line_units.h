#pragma once

#include "lyrics/mora_units.h"
#include "lyrics/reading_analyser.h"
#include "lyrics/user_readings.h"

#include <QList>
#include <QString>

#include <memory>

// A line's text made into the units the user times: Japanese lines by the
// readings of the analyser, corrected by the readings lyrics are usually
// sung with and then by the user's own; every other line, and every line
// when no dictionary is installed, as split_into_units cuts it.
//
// Used by one thread at a time (the analyser is); a worker makes its own.
class LineUnits {
  public:
    // A null analyser gives the split without readings.
    LineUnits(std::unique_ptr<ReadingAnalyser> analyser, UserReadings user);

    bool has_readings() const { return analyser != nullptr; }
    ReadingAnalyser* reading_analyser() const { return analyser.get(); }
    UserReadings& user_readings() { return user; }

    // The words with their readings after every correction.
    QList<AnalysedWord>
    words(const QString& text,
          ReadingAnalyser::Alternatives alternatives = ReadingAnalyser::Alternatives::find);
    QList<WordUnit> units(const QString& text, UnitSplit split, const MoraRules& rules = {});

  private:
    std::unique_ptr<ReadingAnalyser> analyser;
    // Lyric readings the dictionaries get wrong as a rule (一人 is いちにん
    // in them, ひとり in every song); below the user's own corrections.
    UserReadings lyric;
    UserReadings user;
};

// The readings songs use where the dictionaries have another.
UserReadings lyric_readings();
