#include "app/error_text.h"

#include "lyrics/file_error.h"
#include "lyrics/lyrics_file_reader.h"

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
        return QStringLiteral("ファイルが大きすぎます (歌詞ファイルは %1 MiB まで)")
            .arg(MAX_LYRICS_FILE_BYTES / (1024 * 1024));
    case Code::Other:
        break;
    }
    if (error.detail.isEmpty())
        return QStringLiteral("原因不明のエラーです");
    return QStringLiteral("予期しないエラーです (%1)").arg(error.detail);
}
