#include "lyrics/ruby_assign.h"

#include "lyrics/kana.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

namespace {

struct Run {
    std::u32string text;
    bool kanji;
};

std::vector<Run> runs_of(const std::u32string& word) {
    std::vector<Run> runs;
    for (char32_t c : word) {
        const bool kanji = is_kanji(c);
        if (runs.empty() || runs.back().kanji != kanji)
            runs.push_back(Run{{}, kanji});
        runs.back().text.push_back(c);
    }
    return runs;
}

// A kana run of the word compared with the reading: katakana written in the
// word (or in the reading) matches its hiragana.
std::u32string folded(const std::u32string& text) {
    return code_points(to_hiragana(from_code_points(text)));
}

// Matches the runs against the reading: kana runs literally, each kanji run
// taking one mora or more. The first fit, with the kanji runs as short as
// the kana after them allow.
bool match_runs(const std::vector<Run>& runs, std::size_t run, const std::u32string& reading,
                std::size_t at, std::vector<std::u32string>& parts) {
    if (run == runs.size())
        return at == reading.size();
    const Run& r = runs[run];
    if (!r.kanji) {
        const std::u32string kana = folded(r.text);
        if (reading.compare(at, kana.size(), kana) != 0)
            return false;
        parts.push_back(kana);
        if (match_runs(runs, run + 1, reading, at + kana.size(), parts))
            return true;
        parts.pop_back();
        return false;
    }
    for (std::size_t length = 1; at + length <= reading.size(); ++length) {
        parts.push_back(reading.substr(at, length));
        if (match_runs(runs, run + 1, reading, at + length, parts))
            return true;
        parts.pop_back();
    }
    return false;
}

// The voiced twin of a plain kana of the か, さ, た and は rows (the plain
// one itself for any other).
char32_t voiced(char32_t c) {
    if (c >= U'か' && c <= U'ぢ' && (c - U'か') % 2 == 0)
        return c + 1;
    if (c >= U'つ' && c <= U'ど' && (c - U'つ') % 2 == 0)
        return c + 1;
    if (c >= U'は' && c <= U'ぽ' && (c - U'は') % 3 == 0)
        return c + 1;
    return c;
}

// A kanji's reading as it may sound inside a word: voiced at the start
// (人々 ひとびと), cut short to っ at the end (学校 がっこう), or only its
// stem where okurigana follows (明け: あ of あける).
bool reading_fits(const std::u32string& part, const std::u32string& reading,
                  bool before_okurigana) {
    if (reading.empty() || part.empty())
        return false;
    auto same_start = [&](const std::u32string& r) {
        if (part == r)
            return true;
        if (part.size() == r.size() && part.back() == U'っ' &&
            part.compare(0, part.size() - 1, r, 0, r.size() - 1) == 0)
            return true;
        return before_okurigana && part.size() < r.size() && r.compare(0, part.size(), part) == 0;
    };
    if (same_start(reading))
        return true;
    std::u32string voiced_reading = reading;
    voiced_reading.front() = voiced(reading.front());
    if (voiced_reading.front() != reading.front() && same_start(voiced_reading))
        return true;
    if (reading.front() >= U'は' && reading.front() <= U'ほ' &&
        (reading.front() - U'は') % 3 == 0) {
        voiced_reading.front() = reading.front() + 2; // は → ぱ
        return same_start(voiced_reading);
    }
    return false;
}

// Small kana, ー and ん end a mora or a reading; none begins one.
bool can_start_reading(char32_t c) {
    static constexpr char32_t NEVER_FIRST[] = {U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'ゃ',
                                               U'ゅ', U'ょ', U'ゎ', U'っ', U'ん', U'ー'};
    return std::find(std::begin(NEVER_FIRST), std::end(NEVER_FIRST), c) == std::end(NEVER_FIRST);
}

std::optional<std::vector<std::u32string>> split_over_kanji(const std::u32string& kanji,
                                                            const std::u32string& reading,
                                                            const KanjiReadings& kanji_readings,
                                                            bool before_okurigana) {
    std::vector<std::vector<std::u32string>> candidates;
    for (std::size_t i = 0; i < kanji.size(); ++i) {
        // 々 is read as the kanji it repeats.
        const char32_t c = kanji[i] == 0x3005 && i > 0 ? kanji[i - 1] : kanji[i];
        std::vector<std::u32string> own;
        for (const QString& r : kanji_readings(c))
            own.push_back(code_points(r));
        candidates.push_back(std::move(own));
    }
    // The dictionaries hold a kanji's readings as a word of its own, which
    // often leaves out the reading it has in compounds (東 without とう, 遠
    // without えん). One kanji of the run may therefore take what the others
    // leave, as long as every other kanji is read as the dictionary has it.
    std::vector<std::u32string> parts;
    std::function<bool(std::size_t, std::size_t, bool)> fit = [&](std::size_t i, std::size_t at,
                                                                  bool free_left) {
        if (i == kanji.size())
            return at == reading.size();
        const bool last = i + 1 == kanji.size();
        for (std::size_t length = 1; at + length <= reading.size(); ++length) {
            const std::u32string part = reading.substr(at, length);
            if (!can_start_reading(part.front()))
                return false;
            const bool known = std::any_of(
                candidates[i].begin(), candidates[i].end(), [&](const std::u32string& r) {
                    return reading_fits(part, r, last && before_okurigana);
                });
            // A single kana left to a kanji is no reading of its own but
            // the tail of a word read as a whole (二人: ふた + り).
            if (!known && (!free_left || length < 2))
                continue;
            parts.push_back(part);
            if (fit(i + 1, at + length, free_left && known))
                return true;
            parts.pop_back();
        }
        return false;
    };
    if (fit(0, 0, true) && parts.size() == kanji.size())
        return parts;
    return std::nullopt;
}

} // namespace

QList<RubyPiece> assign_ruby(const QString& word, const QString& reading,
                             const KanjiReadings& kanji_readings) {
    const std::u32string points = code_points(word);
    const std::vector<Run> runs = runs_of(points);
    const bool any_kanji =
        std::any_of(runs.begin(), runs.end(), [](const Run& r) { return r.kanji; });
    if (!any_kanji || reading.isEmpty())
        return {RubyPiece{word, QString()}};

    std::vector<std::u32string> parts;
    if (!match_runs(runs, 0, code_points(to_hiragana(reading)), 0, parts))
        return {RubyPiece{word, to_hiragana(reading)}};

    QList<RubyPiece> pieces;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        if (!run.kanji) {
            pieces.append(RubyPiece{from_code_points(run.text), QString()});
            continue;
        }
        const bool before_okurigana = i + 1 < runs.size();
        std::optional<std::vector<std::u32string>> mono;
        if (run.text.size() > 1)
            mono = split_over_kanji(run.text, parts[i], kanji_readings, before_okurigana);
        if (!mono) {
            pieces.append(RubyPiece{from_code_points(run.text), from_code_points(parts[i])});
            continue;
        }
        for (std::size_t k = 0; k < run.text.size(); ++k)
            pieces.append(
                RubyPiece{from_code_points(run.text.substr(k, 1)), from_code_points((*mono)[k])});
    }
    return pieces;
}
