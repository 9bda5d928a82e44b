#include "app/error_text.h"

#include "waveform/track_error.h"

QString error_text(const TrackError& error) {
    using Code = TrackError::Code;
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
        return QStringLiteral("色の指定が正しくありません: ") + error.detail;
    case Code::CannotWrite:
        return QStringLiteral("画像を書き込めません: ") + error.detail;
    }
    return unreadable(error.detail);
}
