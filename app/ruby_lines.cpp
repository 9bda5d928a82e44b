#include "app/ruby_lines.h"

#include "app/error_text.h"
#include "lyrics/time_tag.h"
#include "lyrics/word_timing.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

RubyLines::RubyLines(std::unique_ptr<LineUnits> units, QString problem)
    : units(std::move(units)), no_readings(std::move(problem)) {}

void RubyLines::set_split(UnitSplit split, const MoraRules& mora_rules) {
    if (split == how && mora_rules == rules)
        return;
    how = split;
    rules = mora_rules;
    split_lines.clear();
}

WordLine RubyLines::units_of(const QString& line) {
    if (const auto found = timed.constFind(line); found != timed.cend())
        return *found;
    if (const auto found = split_lines.constFind(line); found != split_lines.cend())
        return *found;
    WordLine result = units_for_timing(line);
    if (!has_unit_times(result) && units)
        result.units = units->units(line_text(result), how, rules);
    split_lines.insert(line, result);
    return result;
}

QString RubyLines::written(const WordLine& line, const WordTagStyle& style) {
    const QString text = write_word_line(base_units(line), style);
    timed.insert(text, line);
    return text;
}

void RubyLines::moved(const QString& from, const QString& to, qint64 delta_ms) {
    const auto found = timed.constFind(from);
    if (found == timed.cend())
        return;
    // As the session moves it: the units and the first line tag, which
    // they belong to; a repetition's tag stays.
    WordLine line = shift_unit_times(*found, delta_ms);
    if (!line.line_tags_ms.empty())
        line.line_tags_ms.front() += delta_ms;
    timed.insert(to, line);
}

QStringList RubyLines::take_ruby_tags(const QStringList& lines) {
    QStringList body;
    QList<RubyTag> tags;
    for (const QString& line : lines) {
        if (const std::optional<RubyTag> tag = parse_ruby_tag_line(line))
            tags.append(*tag);
        else
            body.append(line);
    }
    // Blank lines a writer puts between the lyrics and the tags go with them.
    while (!tags.isEmpty() && !body.isEmpty() && body.last().trimmed().isEmpty())
        body.removeLast();
    if (tags.isEmpty())
        return lines;
    QList<WordLine> words;
    words.reserve(body.size());
    for (const QString& line : body)
        words.append(units_for_timing(line));
    words = apply_ruby_tags(std::move(words), tags, rules);
    // Only lines the file gave ruby: the others are split by their readings
    // when shown, as in a file without ruby.
    for (qsizetype row = 0; row < body.size(); ++row) {
        const QList<WordUnit>& units = words[row].units;
        if (std::any_of(units.begin(), units.end(),
                        [](const WordUnit& unit) { return !unit.ruby.isEmpty(); }))
            timed.insert(body[row], words[row]);
    }
    return body;
}

QStringList RubyLines::ruby_tag_lines_for(const QStringList& lines) {
    QList<WordLine> words;
    for (const QString& line : lines) {
        // Only what the user timed or the file gave: ruby of a line never
        // timed is the program's guess, not the song's.
        if (const auto found = timed.constFind(line); found != timed.cend())
            words.append(*found);
    }
    return ruby_tag_lines(words);
}

std::optional<AnalysedWord> RubyLines::word_at(const QString& line, qsizetype unit) {
    if (!units || !units->has_readings())
        return std::nullopt;
    const WordLine shown = units_of(line);
    if (unit < 0 || unit >= shown.units.size())
        return std::nullopt;
    // The unit's place in the text: a mora continuing a base lies within
    // the base's first unit.
    while (unit > 0 && shown.units[unit].continues_base)
        --unit;
    qsizetype at = 0;
    for (qsizetype i = 0; i < unit; ++i)
        at += shown.units[i].text.size();
    const QList<AnalysedWord> words = units->words(line_text(shown));
    qsizetype from = 0;
    for (const AnalysedWord& word : words) {
        // The first word that ends past the unit's first letter.
        const qsizetype end = from + word.text.size();
        if (end > at && !word.text.trimmed().isEmpty() && is_japanese_text(word.text))
            return word;
        from = end;
    }
    return std::nullopt;
}

void RubyLines::correct_reading(const QString& text, const QString& reading) {
    if (!units)
        return;
    units->user_readings().set(text, reading);
    split_lines.clear();
}

const UserReadings& RubyLines::user_readings() const {
    static const UserReadings none;
    return units ? units->user_readings() : none;
}

QString user_readings_path() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("readings.tsv"));
}

std::unique_ptr<RubyLines> make_ruby_lines() {
    QString problem;
    UserReadings user = UserReadings::load(user_readings_path(), &problem).value_or(UserReadings());
    if (!problem.isEmpty())
        problem = QStringLiteral("読みの修正を読み込めませんでした: ") + problem;
    auto analyser = ReadingAnalyser::open();
    if (!analyser)
        return std::make_unique<RubyLines>(std::make_unique<LineUnits>(nullptr, std::move(user)),
                                           error_text(analyser.error()));
    return std::make_unique<RubyLines>(
        std::make_unique<LineUnits>(std::move(*analyser), std::move(user)), problem);
}
