/*
 * Sorts paths handed to the program into at most one lyric file and one audio file, and writes a
 * sentence in problems for every path not taken. Each path is checked for existence and for being
 * a folder first, then by lyric suffix, then as audio. The first path of each kind in the list
 * wins, and later ones of that kind become problems.
 */
#include "app/handed_files.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

bool is_lyrics_name(const QFileInfo& info) {
    // Exports open again too, with their times (lyrics/timed_text_import.h).
    static const QStringList suffixes{"lrc", "txt", "ttml", "ass", "srt", "vtt"};
    // The test is on the lowercased last suffix, so "Song.LRC" counts while "song.lrc.bak" does
    // not.
    return suffixes.contains(info.suffix().toLower());
}

// The open dialog's suffixes, and anything else the MIME database calls
// audio by its name or its first bytes (a track saved without a suffix).
bool is_audio(const QFileInfo& info) {
    static const QStringList suffixes{"mp3", "wav", "ogg", "flac", "m4a"};
    if (suffixes.contains(info.suffix().toLower()))
        return true;
    // mimeTypeForFile goes by the name and, when that does not decide it, by the file's contents.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    return type.name().startsWith(QLatin1StringView("audio/"));
}

} // namespace

HandedFiles sort_handed_files(const QStringList& paths) {
    HandedFiles sorted;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A path with no file-name part is quoted whole in the messages.
        const QString name = info.fileName().isEmpty() ? path : info.fileName();
        if (!info.exists()) {
            sorted.problems << QStringLiteral("ファイルが見つかりません: %1").arg(path);
        } else if (info.isDir()) {
            sorted.problems << QStringLiteral("フォルダーは開けません: %1").arg(path);
        } else if (is_lyrics_name(info)) {
            if (sorted.lyrics)
                sorted.problems << QStringLiteral(
                                       "歌詞ファイルは一つだけ開けます: %1 は開きませんでした")
                                       .arg(name);
            else
                sorted.lyrics = info.absoluteFilePath();
        } else if (is_audio(info)) {
            if (sorted.audio)
                sorted.problems << QStringLiteral(
                                       "音声ファイルは一つだけ開けます: %1 は開きませんでした")
                                       .arg(name);
            else
                sorted.audio = info.absoluteFilePath();
        } else {
            sorted.problems << QStringLiteral("音声ファイルでも歌詞ファイル (.lrc / .txt / .ttml / "
                                              ".ass / .srt / .vtt) でもありません: %1")
                                   .arg(name);
        }
    }
    return sorted;
}
