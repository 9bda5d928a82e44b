/*
 * Turns a lyric line into words with hiragana readings by way of MeCab. open builds one model,
 * tagger and lattice over a dictionary folder. analyse and kanji_readings share that single
 * lattice, so each call sets the request type and sentence anew, and calls must not overlap. Word
 * bounds are byte offsets into the line's UTF-8. Bytes the analyser skips become words without a
 * reading, so the words' texts still join to the line.
 */
#include "lyrics/reading_analyser.h"

#include "lyrics/kana.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cstring>

#include <vector>

namespace {

// How many whole-line analyses are read for other readings of a word: the
// likelier ones come first, and past a handful they differ only in the
// parts of speech, not in the readings.
constexpr int NBEST_PATHS = 6;

// The reading column of the IPA and NAIST dictionaries' feature text
// (part of speech ×6, base form, reading, pronunciation).
constexpr int READING_FIELD = 7;

// Skips seven commas to reach the reading column. A value that is empty, "*" or not all kana is
// dropped, and the surface is used only if it is itself all kana. For example, the feature
// "…,今日,キョウ,キョー" yields きょう. Unknown nodes go straight to the surface.
QString reading_of(const mecab_node_t* node) {
    const QByteArray surface(node->surface, node->length);
    if (node->stat != MECAB_UNK_NODE && node->feature) {
        const char* field = node->feature;
        for (int i = 0; i < READING_FIELD && field; ++i) {
            field = std::strchr(field, ',');
            if (field)
                ++field;
        }
        if (field) {
            const char* end = std::strchr(field, ',');
            const QByteArray reading = end ? QByteArray(field, end - field) : QByteArray(field);
            if (!reading.isEmpty() && reading != "*" && is_all_kana(QString::fromUtf8(reading)))
                return to_hiragana(QString::fromUtf8(reading));
        }
    }
    const QString text = QString::fromUtf8(surface);
    return is_all_kana(text) ? to_hiragana(text) : QString();
}

// Byte offsets into the UTF-8 sentence; end is exclusive.
struct Span {
    int begin;
    int end;
    QString reading;
};

// The words of the path MeCab's lattice holds now, as byte spans.
std::vector<Span> spans_of(mecab_lattice_t* lattice, const char* sentence) {
    std::vector<Span> spans;
    // Starts after BOS and stops before the last node, the one with no next.
    for (const mecab_node_t* node = mecab_lattice_get_bos_node(lattice)->next; node && node->next;
         node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        // surface points into the lattice's copy of the sentence, so the difference is a byte
        // offset. analyse uses that same offset in its own UTF-8 buffer of identical bytes.
        const int begin = int(node->surface - sentence);
        spans.push_back(Span{begin, begin + int(node->length), reading_of(node)});
    }
    return spans;
}

// The reading another path gives to the bytes [begin, end), when its words
// fall on those bounds.
QString reading_within(const std::vector<Span>& path, int begin, int end) {
    // For example, with begin 0 and end 6, a path [0,3) "こん" then [3,6) "にち" gives "こんにち". A span
    // [3,9) crossing the end, a span without a reading, or no span starting at 0 all give an empty
    // string.
    QString reading;
    bool inside = false;
    for (const Span& s : path) {
        if (s.begin == begin)
            inside = true;
        if (!inside)
            continue;
        if (s.reading.isEmpty())
            return {};
        reading += s.reading;
        if (s.end == end)
            return reading;
        if (s.end > end)
            return {};
    }
    return {};
}

void add_alternative(AnalysedWord& word, const QString& reading) {
    // Keeps the order found, so readings from likelier paths come before dictionary-only ones.
    if (!reading.isEmpty() && reading != word.reading && !word.alternatives.contains(reading))
        word.alternatives.append(reading);
}

bool holds_dictionary(const QString& folder) {
    return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("sys.dic"))) &&
           QFileInfo::exists(QDir(folder).filePath(QStringLiteral("dicrc")));
}

} // namespace

QStringList ReadingAnalyser::default_dictionary_folders() {
    return {QStringLiteral("/var/lib/mecab/dic/ipadic-utf8"),
            QStringLiteral("/var/lib/mecab/dic/naist-jdic"),
            QStringLiteral("/var/lib/mecab/dic/debian"),
            QStringLiteral("/usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8")};
}

std::expected<std::unique_ptr<ReadingAnalyser>, AnalyserProblem>
ReadingAnalyser::open(const QString& folder) {
    // A given folder that lacks the files is refused; the defaults are not tried for it.
    QString chosen = folder;
    if (chosen.isEmpty()) {
        for (const QString& candidate : default_dictionary_folders()) {
            if (holds_dictionary(candidate)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.isEmpty())
            return std::unexpected(AnalyserProblem{AnalyserProblem::Code::no_dictionary,
                                                   default_dictionary_folders().join(u' ')});
    } else if (!holds_dictionary(chosen)) {
        return std::unexpected(AnalyserProblem{AnalyserProblem::Code::no_dictionary, chosen});
    }
    // No resource file: the system's /etc/mecabrc names a default dictionary
    // and options of its own, and may be missing; everything we need is
    // given here.
    QByteArray dir = QFile::encodeName(chosen);
    // argc is 5. The byte arrays outlive mecab_model_new, which reads argv. "-r /dev/null" keeps
    // the system resource file out.
    QByteArray program("kantrel"), rc_flag("-r"), rc("/dev/null"), dic_flag("-d");
    char* argv[] = {program.data(), rc_flag.data(), rc.data(), dic_flag.data(), dir.data()};
    MecabModel model(mecab_model_new(5, argv));
    if (!model)
        return std::unexpected(AnalyserProblem{
            AnalyserProblem::Code::dictionary_refused,
            chosen + QStringLiteral(": ") + QString::fromLocal8Bit(mecab_strerror(nullptr))});
    MecabTagger tagger(mecab_model_new_tagger(model.get()));
    MecabLattice lattice(mecab_model_new_lattice(model.get()));
    if (!tagger || !lattice)
        return std::unexpected(AnalyserProblem{AnalyserProblem::Code::dictionary_refused, chosen});
    // Plain new, because the constructor is private.
    return std::unique_ptr<ReadingAnalyser>(
        new ReadingAnalyser(std::move(model), std::move(tagger), std::move(lattice), chosen));
}

ReadingAnalyser::ReadingAnalyser(MecabModel model, MecabTagger tagger, MecabLattice lattice,
                                 QString folder)
    : model(std::move(model)), tagger(std::move(tagger)), lattice(std::move(lattice)),
      folder(std::move(folder)) {}

QList<AnalysedWord> ReadingAnalyser::analyse(const QString& line, Alternatives alternatives) {
    const bool find = alternatives == Alternatives::find;
    QList<AnalysedWord> words;
    // An empty line gives no words at all.
    if (line.isEmpty())
        return words;
    const QByteArray utf8 = line.toUtf8();
    mecab_lattice_t* l = lattice.get();
    mecab_lattice_set_request_type(l, find ? MECAB_NBEST : MECAB_ONE_BEST);
    mecab_lattice_set_sentence2(l, utf8.constData(), std::size_t(utf8.size()));
    // On a failed parse the whole line becomes one word without a reading, so the texts still join
    // to the line.
    if (!mecab_parse_lattice(tagger.get(), l)) {
        words.append(AnalysedWord{line, QString(), {}});
        return words;
    }
    const char* sentence = mecab_lattice_get_sentence(l);
    const std::vector<Span> best = spans_of(l, sentence);
    std::vector<std::vector<Span>> others;
    // Up to five further paths. mecab_lattice_next moves the lattice on, so the best path must
    // already have been read.
    for (int n = 1; find && n < NBEST_PATHS && mecab_lattice_next(l); ++n)
        others.push_back(spans_of(l, sentence));

    int at = 0;
    auto text_of = [&](int begin, int end) {
        return QString::fromUtf8(utf8.constData() + begin, end - begin);
    };
    for (const Span& s : best) {
        // Bytes between words, such as a skipped space, become a word without a reading.
        if (s.begin > at)
            words.append(AnalysedWord{text_of(at, s.begin), QString(), {}});
        AnalysedWord word{text_of(s.begin, s.end), s.reading, {}};
        if (find && has_kanji(word.text)) {
            for (const std::vector<Span>& path : others)
                add_alternative(word, reading_within(path, s.begin, s.end));
            // Entries of the dictionary for exactly these characters that no
            // likely analysis took (今日: こんにち beside きょう).
            for (const mecab_node_t* node = mecab_lattice_get_begin_nodes(l, std::size_t(s.begin));
                 node; node = node->bnext) {
                if (int(node->length) == s.end - s.begin && node->stat != MECAB_UNK_NODE)
                    add_alternative(word, reading_of(node));
            }
        }
        words.append(std::move(word));
        at = s.end;
    }
    // Trailing bytes after the last word are kept the same way.
    if (at < utf8.size())
        words.append(AnalysedWord{text_of(at, int(utf8.size())), QString(), {}});
    return words;
}

QStringList ReadingAnalyser::kanji_readings(char32_t kanji) {
    // An empty list is cached too, including when the parse failed, so a kanji is analysed at most
    // once.
    if (const auto found = kanji_cache.constFind(kanji); found != kanji_cache.cend())
        return *found;
    QStringList readings;
    const QByteArray utf8 = QString::fromUcs4(&kanji, 1).toUtf8();
    mecab_lattice_t* l = lattice.get();
    // Resets the request type, since analyse may have left the lattice set to n-best.
    mecab_lattice_set_request_type(l, MECAB_ONE_BEST);
    mecab_lattice_set_sentence2(l, utf8.constData(), std::size_t(utf8.size()));
    if (mecab_parse_lattice(tagger.get(), l)) {
        for (const mecab_node_t* node = mecab_lattice_get_begin_nodes(l, 0); node;
             node = node->bnext) {
            // Only dictionary entries covering every byte of the kanji count.
            if (int(node->length) != utf8.size() || node->stat == MECAB_UNK_NODE)
                continue;
            const QString reading = reading_of(node);
            if (!reading.isEmpty() && !readings.contains(reading))
                readings.append(reading);
        }
    }
    kanji_cache.insert(kanji, readings);
    return readings;
}
