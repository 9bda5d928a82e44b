/*
 * Holds the user's reading corrections in a hash keyed by the written characters, and loads and
 * saves them as tab-separated UTF-8 lines. set keeps longest, the length of the longest key, up to
 * date. apply uses it to stop growing a run of words early. apply scans left to right and, at each
 * word, takes the longest run of whole words whose joined text is a key.
 */
#include "lyrics/user_readings.h"

#include "lyrics/kana.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

std::optional<UserReadings> UserReadings::load(const QString& path, QString* problem) {
    UserReadings readings;
    QFile file(path);
    // A missing file is an empty set, not a failure, so the first run starts clean.
    if (!file.exists())
        return readings;
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& line : text.split(u'\n')) {
        const qsizetype tab = line.indexOf(u'\t');
        // Lines with no tab are skipped, and so are lines whose tab is first (an empty key). A
        // later line for the same key replaces an earlier one through set. trimmed() removes a
        // '\r' from the reading but not from the key.
        if (tab <= 0)
            continue;
        readings.set(line.left(tab), line.mid(tab + 1).trimmed());
    }
    return readings;
}

bool UserReadings::save(const QString& path, QString* problem) const {
    QStringList keys = entries.keys();
    // Sorted because QHash order varies between runs, so the saved file keeps a stable order.
    keys.sort();
    QByteArray out;
    for (const QString& key : keys)
        out += (key + u'\t' + entries.value(key) + u'\n').toUtf8();
    // QSaveFile writes a temporary file and replaces the old one only on commit. A failed write
    // therefore leaves the previous file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    return true;
}

void UserReadings::set(const QString& text, const QString& reading) {
    if (text.isEmpty())
        return;
    if (reading.isEmpty())
        entries.remove(text);
    else
        entries.insert(text, to_hiragana(reading));
    // Rescanned every time, since removing the longest key can shrink the bound.
    longest = 0;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        longest = std::max(longest, it.key().size());
}

QList<AnalysedWord> UserReadings::apply(const QList<AnalysedWord>& words) const {
    if (entries.isEmpty())
        return words;
    QList<AnalysedWord> out;
    for (qsizetype i = 0; i < words.size();) {
        qsizetype best_end = -1;
        QString text, best_text;
        for (qsizetype end = i + 1; end <= words.size(); ++end) {
            text += words[end - 1].text;
            // Joined text only grows, so no longer run can be a key.
            if (text.size() > longest)
                break;
            if (entries.contains(text)) {
                best_end = end;
                best_text = text;
            }
        }
        if (best_end < 0) {
            out.append(words[i++]);
            continue;
        }
        // Example: with 一人→ひとり, the words 一(いち) and 人(にん) merge into 一人 read ひとり, and いちにん is kept
        // as the first alternative.
        AnalysedWord merged{best_text, entries.value(best_text), {}};
        QString analysed;
        bool every_read = true;
        for (qsizetype k = i; k < best_end; ++k) {
            analysed += words[k].reading;
            every_read = every_read && !words[k].reading.isEmpty();
            for (const QString& alt : words[k].alternatives) {
                // A part's alternatives are readings of that part only. So they are copied only
                // when the match is a single word.
                if (best_end - i == 1 && alt != merged.reading &&
                    !merged.alternatives.contains(alt))
                    merged.alternatives.append(alt);
            }
        }
        // A run where some word had no reading would give a partial reading, so none is offered
        // then.
        if (every_read && analysed != merged.reading)
            merged.alternatives.prepend(analysed);
        out.append(merged);
        i = best_end;
    }
    return out;
}
