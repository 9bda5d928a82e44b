// The share of words whose first reading is the one the song is sung with,
// on the hand-read song corpus, for each dictionary given: the analyser
// alone, with the lyric readings the program adds, and with the user's
// corrections of every word it got wrong (as a user would make them once).
#include "bench/song_corpus.h"
#include "lyrics/kana.h"
#include "lyrics/line_units.h"
#include "lyrics/reading_analyser.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>

namespace {

// Counts are of words holding kanji, not of groups: a two-word group read wrong adds 2 to words
// and nothing to right.
struct Score {
    int right = 0;
    int words = 0;
    // Wrong first, but among the alternatives the reading editor offers.
    int offered = 0;
    // Percent right, or 0 when no word was counted; 45 right of 60 gives 75.0.
    double share() const { return words ? 100.0 * right / words : 0.0; }
};

// Compares word runs that the hand readings do not cut through: a reading
// over 一人 against the analyser's 一 and 人 together.
Score score(const QList<ReadLine>& corpus,
            const std::function<QList<AnalysedWord>(const QString&)>& analyse,
            UserReadings* wrong = nullptr, bool print = false) {
    Score s;
    for (const ReadLine& line : corpus) {
        const QList<AnalysedWord> words = analyse(line.text);
        // Each word's offset is the running sum of the word lengths before it, and the line's end
        // is appended so that starts[end] exists for the last group. These offsets match line.text
        // only when the words together spell the line.
        QList<qsizetype> starts;
        qsizetype at = 0;
        for (const AnalysedWord& w : words) {
            starts << at;
            at += w.text.size();
        }
        starts << at;
        // True when a hand span strictly contains the offset, so a word boundary there would split
        // a hand-read run.
        auto crossed = [&](qsizetype edge) {
            for (const ReadSpan& span : line.spans) {
                if (span.begin < edge && edge < span.end)
                    return true;
            }
            return false;
        };
        for (qsizetype i = 0; i < words.size();) {
            qsizetype end = i + 1;
            // Grows the group until its right edge is not inside any span. For 一人 read ひとり over
            // 0..2 and the words 一 and 人, the edge at 1 is crossed, so both words form one group.
            while (end < words.size() && crossed(starts[end]))
                ++end;
            const qsizetype from = starts[i], to = starts[end];
            QString expected, got, text;
            int counted = 0;
            for (qsizetype k = i; k < end; ++k) {
                // A word with no reading is compared by its text turned into hiragana.
                got += words[k].reading.isEmpty() ? to_hiragana(words[k].text) : words[k].reading;
                text += words[k].text;
                counted += has_kanji(words[k].text) ? 1 : 0;
            }
            // Builds the sung reading: a span starting at p adds its reading and skips to its end,
            // and any other character adds its own hiragana.
            for (qsizetype p = from; p < to;) {
                const auto span = std::find_if(line.spans.begin(), line.spans.end(),
                                               [&](const ReadSpan& r) { return r.begin == p; });
                if (span != line.spans.end()) {
                    expected += span->reading;
                    p = span->end;
                } else {
                    expected += to_hiragana(line.text.mid(p, 1));
                    ++p;
                }
            }
            // Groups with no kanji are left out of every count.
            if (counted > 0) {
                s.words += counted;
                if (got == expected)
                    s.right += counted;
                else {
                    // Only a single-word group is matched against that word's alternatives.
                    if (end - i == 1 && words[i].alternatives.contains(expected))
                        s.offered += counted;
                    // The whole group's text is keyed to the sung reading, as one correction.
                    if (wrong)
                        wrong->set(text, expected);
                    if (print)
                        std::printf("  %s: %s, sung %s\n", qPrintable(text), qPrintable(got),
                                    qPrintable(expected));
                }
            }
            i = end;
        }
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: reading_accuracy CORPUS DICTIONARY_FOLDER... [--list]\n");
        return 2;
    }
    const bool list = args.contains(QStringLiteral("--list"));
    const QList<ReadLine> corpus = read_song_corpus(args[0]);
    std::printf("%lld lines\n", static_cast<long long>(corpus.size()));
    // --list may stand anywhere after the corpus and is skipped here, so every other argument is
    // taken as a dictionary folder.
    for (const QString& folder : args.mid(1)) {
        if (folder == QStringLiteral("--list"))
            continue;
        auto opened = ReadingAnalyser::open(folder);
        if (!opened) {
            std::printf("%s: not installed\n", qPrintable(folder));
            continue;
        }
        ReadingAnalyser* analyser = opened->get();
        // Scored before *opened is moved into units below.
        const Score raw = score(corpus, [&](const QString& t) { return analyser->analyse(t); });
        UserReadings corrections;
        LineUnits units(std::move(*opened), UserReadings());
        const Score lyric = score(
            corpus, [&](const QString& t) { return units.words(t); }, &corrections, list);
        // A second analyser is opened because the first now belongs to units; it reads with the
        // corrections gathered in the lyric pass.
        LineUnits corrected(ReadingAnalyser::open(folder).value(), corrections);
        const Score after = score(corpus, [&](const QString& t) { return corrected.words(t); });
        std::printf("%-34s analyser %5.1f%% (%d/%d)  + lyric readings %5.1f%%  + %lld user "
                    "corrections %5.1f%%  (wrong but offered as an alternative: %d)\n",
                    qPrintable(folder), raw.share(), raw.right, raw.words, lyric.share(),
                    static_cast<long long>(corrections.size()), after.share(), lyric.offered);
    }
    return 0;
}
