#pragma once

#include "lyrics/line_units.h"
#include "lyrics/ruby_tags.h"
#include "lyrics/word_line.h"
#include "lyrics/word_line_format.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Japanese lines timed mora by mora under their ruby.
//
// The document keeps each line as a reader of enhanced LRC sees it: a kanji
// timed at its first mora only. The mora inside a kanji, and the readings,
// are kept here, keyed by that text: undo and redo bring a text back, and
// with it its mora. A line not yet timed is split afresh from its readings
// (lazily, when the line is shown), so the first line shows at once however
// long the file. Lives on the window's thread, like the analyser it holds.
class RubyLines {
  public:
    // `units` without an analyser splits by character and `problem` says why.
    explicit RubyLines(std::unique_ptr<LineUnits> units, QString problem = {});

    // The message for the status bar when readings are not available.
    const QString& problem() const { return no_readings; }

    void set_split(UnitSplit split, const MoraRules& rules);
    UnitSplit split() const { return how; }

    // The line's units, with ruby where it is Japanese.
    WordLine units_of(const QString& line);
    // The text a unit edit writes, remembered with its mora.
    QString written(const WordLine& line, const WordTagStyle& style);

    // The line `from` moved as a whole by `delta_ms` and written as `to`:
    // its mora go with it.
    void moved(const QString& from, const QString& to, qint64 delta_ms);

    // A file's lines without its @Ruby lines; the ruby they give the other
    // lines is remembered.
    QStringList take_ruby_tags(const QStringList& lines);
    // The @Ruby lines that go after the document's lines when it is saved.
    QStringList ruby_tag_lines_for(const QStringList& lines);

    // The analysed word of `line` under unit `unit` of units_of(line), with
    // the other readings the analyser finds for it; none for a unit that is
    // no Japanese word or without a dictionary.
    std::optional<AnalysedWord> word_at(const QString& line, qsizetype unit);
    // Remembers the user's reading of `text` for every later line; the lines
    // not yet timed are split again with it.
    void correct_reading(const QString& text, const QString& reading);
    const UserReadings& user_readings() const;

  private:
    std::unique_ptr<LineUnits> units;
    QString no_readings;
    UnitSplit how = UnitSplit::mora;
    MoraRules rules;
    // Lines the user timed (or a file gave ruby): kept until the session ends.
    QHash<QString, WordLine> timed;
    // Lines split from their readings: made again after a setting changes.
    QHash<QString, WordLine> split_lines;
};

// The analyser over the installed dictionary and the user's readings from
// the per-user data folder; without a dictionary, the character split and
// the reason in Japanese.
std::unique_ptr<RubyLines> make_ruby_lines();

// Where the user's corrected readings are kept between runs.
QString user_readings_path();
