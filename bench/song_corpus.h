/*
 * Parses the hand-read corpus into plain text plus reading spans for the benches that score and
 * time the reading analyser. Reading marks are removed from the text and become spans whose
 * offsets point into that text.
 */
#pragma once

#include "lyrics/kana.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>

// The hand-read song lines of tests/data/japanese_song_readings.txt: each
// line's plain text and where the readings sit on it.
struct ReadSpan {
    qsizetype begin;
    qsizetype end;
    QString reading;
};

struct ReadLine {
    QString text;
    QList<ReadSpan> spans;
};

inline QList<ReadLine> read_song_corpus(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return {};
    }
    QList<ReadLine> lines;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (raw.isEmpty() || raw.startsWith(u'#'))
            continue;
        ReadLine line;
        // Text offset set by ｜, where the next reading's base starts; -1 when none is pending.
        qsizetype marked = -1;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == u'｜') {
                marked = line.text.size();
            } else if (raw[i] == u'《') {
                const qsizetype close = raw.indexOf(u'》', i);
                qsizetype begin = marked;
                if (begin < 0) {
                    begin = line.text.size();
                    // Without ｜ the base runs back over kanji and ヶ, but never past the previous
                    // span's end: in 漢《かん》字《じ》 the second span is 1..2, not 0..2.
                    const qsizetype floor = line.spans.isEmpty() ? 0 : line.spans.last().end;
                    while (begin > floor && (is_kanji(line.text[begin - 1].unicode()) ||
                                             line.text[begin - 1] == u'ヶ'))
                        --begin;
                }
                // The span ends at the current text end: 一人《ひとり》で gives the text 一人で and a span
                // 0..2 read ひとり.
                line.spans.append(ReadSpan{begin, line.text.size(), raw.mid(i + 1, close - i - 1)});
                marked = -1;
                i = close;
            } else {
                line.text += raw[i];
            }
        }
        lines.append(line);
    }
    return lines;
}
