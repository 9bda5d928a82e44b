/*
 * Turns each library's typed error into one Japanese sentence for the user, with one overload per
 * error type. Each overload switches on the error's code. A code with a fixed cause returns its
 * own sentence straight away. The catch-all code, and any value outside the listed codes, falls
 * out of the switch to a sentence built from the error's detail or, for lrclib, its HTTP status.
 * The overloads share no state and may be called in any order.
 */
#include "app/error_text.h"

#include "lyrics/reading_analyser.h"

#include "app/lrclib_client.h"
#include "lyrics/file_error.h"
#include "lyrics/lyrics_file_reader.h"
#include "playback/playback_error.h"
#include "waveform/track_error.h"

// Codes with a fixed cause return a sentence without the operating system's detail; only
// Code::Other, or a value outside the enumerators, reaches the detail text after the switch.
QString error_text(const FileError& error) {
    using Code = FileError::Code;
    switch (error.code) {
    case Code::NotFound:
        return QStringLiteral("ファイルが見つかりません");
    case Code::PermissionDenied:
        return QStringLiteral("アクセスする権限がありません");
    case Code::ReadOnlyFileSystem:
        return QStringLiteral("読み取り専用の場所のため書き込めません");
    case Code::DiskFull:
        return QStringLiteral("ディスクの空き容量が足りません");
    case Code::IsDirectory:
        return QStringLiteral("同じ名前のフォルダーがあります");
    case Code::MissingFolder:
        return QStringLiteral("保存先のフォルダーがありません");
    case Code::InUse:
        return QStringLiteral("ファイルが他のプログラムで使用中です");
    case Code::NotRegularFile:
        return QStringLiteral("通常のファイルではありません (パイプやデバイスなど)");
    case Code::TooLarge:
        // The limit is shown in whole MiB by integer division, so a limit of 10485760 bytes shows
        // as 10, and any remainder below one MiB is dropped.
        return QStringLiteral("ファイルが大きすぎます (歌詞ファイルは %1 MiB まで)")
            .arg(MAX_LYRICS_FILE_BYTES / (1024 * 1024));
    case Code::NotText:
        return QStringLiteral(
            "テキストファイルではありません (音声ファイルなどの名前を変えたもの?)");
    case Code::Other:
        break;
    }
    // Other with an empty detail gets a generic sentence rather than empty parentheses.
    if (error.detail.isEmpty())
        return QStringLiteral("原因不明のエラーです");
    return QStringLiteral("予期しないエラーです (%1)").arg(error.detail);
}

QString error_text(const TrackError& error) {
    using Code = TrackError::Code;
    // Adds the shared lead-in for the codes meaning the file could not be taken as audio;
    // NoSamples, OutOfMemory, Cancelled and the two drawing codes return without it.
    const auto unreadable = [](const QString& why) {
        return QStringLiteral("音声として読み込めません: ") + why;
    };
    switch (error.code) {
    case Code::NotFound:
        return QStringLiteral("ファイルが見つかりません");
    case Code::IsFolder:
        return unreadable(QStringLiteral("フォルダーです"));
    case Code::NotRegularFile:
        return unreadable(QStringLiteral("通常のファイルではありません"));
    case Code::EmptyFile:
        return unreadable(QStringLiteral("空のファイルです"));
    case Code::CannotOpen:
        return unreadable(QStringLiteral("ファイルを開けません"));
    case Code::UnknownFormat:
        return unreadable(QStringLiteral("形式を判別できません"));
    case Code::UnsupportedFormat:
        return unreadable(QStringLiteral("音声ファイルの形式ではありません"));
    case Code::NoAudioStream:
        return unreadable(QStringLiteral("音声が含まれていません"));
    case Code::DecodeFailed:
        return unreadable(QStringLiteral("対応していない音声形式です"));
    case Code::NoSamples:
        return QStringLiteral("音声データがありません");
    case Code::OutOfMemory:
        return QStringLiteral("メモリが足りません");
    case Code::Cancelled:
        return QStringLiteral("中止しました");
    case Code::BadColour:
        // Only these two codes append the detail; every other listed code ignores it.
        return QStringLiteral("色の指定が正しくありません: ") + error.detail;
    case Code::CannotWrite:
        return QStringLiteral("画像を書き込めません: ") + error.detail;
    }
    // Every listed code returns inside the switch, so this is reached only for a value outside the
    // enumerators, and the detail then stands as the reason.
    return unreadable(error.detail);
}

QString error_text(const PlaybackError& error) {
    // Each sentence ends with the detail through %1, so an empty detail leaves the sentence ending
    // at its colon.
    switch (error.code) {
    case PlaybackError::Code::FileUnreadable:
        return QStringLiteral("音声ファイルを読み込めません: %1").arg(error.detail);
    case PlaybackError::Code::NotPlayable:
        return QStringLiteral("この音声ファイルは再生できません: %1").arg(error.detail);
    case PlaybackError::Code::PlaybackFailed:
        return QStringLiteral("再生中にエラーが発生しました: %1").arg(error.detail);
    }
    // Reached only for a code value outside the three enumerators.
    return QStringLiteral("再生でエラーが発生しました: %1").arg(error.detail);
}

QString error_text(const LrclibError& error) {
    using Code = LrclibError::Code;
    switch (error.code) {
    case Code::timeout:
        return QStringLiteral("lrclibのサーバーから時間内に応答がありませんでした");
    case Code::unreachable:
        return QStringLiteral(
            "lrclibのサーバーに接続できません (ネットワーク接続を確認してください)");
    case Code::connection:
        return QStringLiteral("lrclibのサーバーとの接続が途中で切れました");
    case Code::bad_answer:
        return QStringLiteral("lrclibのサーバーから読めない応答が返りました");
    case Code::too_large:
        return QStringLiteral("lrclibのサーバーの応答が大きすぎるため読み込みを中止しました");
    case Code::cancelled:
        return QStringLiteral("中止しました");
    case Code::bad_address:
        return QStringLiteral("設定のlrclibサーバーのアドレスが正しくありません (https:// "
                              "で始まるアドレス。http:// はこのコンピューター上のサーバーのみ)");
    case Code::server:
        break;
    }
    // For server errors the sentence is chosen by status first: a 404 reads as not found even when
    // the error names the publish-token error. The token name is tested before 400, so a rejected
    // token reads as such whatever its status, apart from 404.
    QString text;
    if (error.status == 404)
        text = QStringLiteral("見つかりませんでした");
    else if (error.name == u"IncorrectPublishTokenError")
        text = QStringLiteral(
            "公開用の確認コードが受け付けられませんでした (期限切れの可能性があります)");
    else if (error.status == 400)
        text = QStringLiteral("lrclibのサーバーが内容を受け付けませんでした");
    else if (error.status == 429)
        text = QStringLiteral(
            "lrclibのサーバーへのリクエストが多すぎます。しばらく待ってから試してください");
    else if (error.status >= 500)
        text = QStringLiteral("lrclibのサーバーでエラーが起きました");
    else
        text = QStringLiteral("lrclibのサーバーがエラーを返しました");
    // Status and detail share one parenthesis: status 429 with detail "slow down" gives "… (HTTP
    // 429: slow down)", and without a detail just "… (HTTP 429)".
    text += QStringLiteral(" (HTTP %1").arg(error.status);
    if (!error.detail.isEmpty())
        text += QStringLiteral(": ") + error.detail;
    return text + u')';
}

// An unknown code yields an empty string rather than a sentence.
QString error_text(const AnalyserProblem& problem) {
    switch (problem.code) {
    case AnalyserProblem::Code::no_dictionary:
        return QStringLiteral("読み仮名の辞書 (MeCab の mecab-ipadic-utf8) が見つからないため、"
                              "日本語の行は文字ごとに分けます");
    case AnalyserProblem::Code::dictionary_refused:
        return QStringLiteral("読み仮名の辞書を開けないため、日本語の行は文字ごとに分けます (%1)")
            .arg(problem.detail);
    }
    return {};
}
