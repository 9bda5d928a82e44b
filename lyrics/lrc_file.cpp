#include "lyrics/lrc_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

std::expected<LyricsDocument, QString> parse_lrc_or_txt(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return std::unexpected(QStringLiteral("ファイルが見つかりません"));
    if (info.isDir())
        return std::unexpected(QStringLiteral("フォルダーは開けません"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.error() == QFileDevice::PermissionsError)
            return std::unexpected(QStringLiteral("読み取りの権限がありません"));
        return std::unexpected(QStringLiteral("読み込めません: ") + file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(QStringLiteral("読み込めません: ") + file.errorString());
    return parse_lrc_bytes(bytes);
}

std::expected<void, QString> write_file_atomically(const QString& path, const QByteArray& bytes) {
    // The rename at the end would fail on a folder anyway; saying so before
    // any temporary file exists gives the user the plain reason.
    if (QFileInfo(path).isDir())
        return std::unexpected(QStringLiteral("同じ名前のフォルダーがあるため保存できません"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("保存先を開けません: ") + file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return std::unexpected(QStringLiteral("書き込めません: ") + reason);
    }
    if (!file.commit())
        return std::unexpected(QStringLiteral("書き込めません: ") + file.errorString());
    return {};
}
