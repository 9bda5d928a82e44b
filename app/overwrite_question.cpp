/*
 * Asks before a write would replace a file: no question when the path is free, otherwise a Yes/No
 * box whose default, No, refuses.
 */
#include "app/overwrite_question.h"

#include <QFileInfo>
#include <QMessageBox>

bool may_replace(QWidget* parent, const QString& path) {
    const QFileInfo target(path);
    // A dangling link does not exist as a file, so the link test still makes it count as taken.
    if (!target.exists() && !target.isSymLink())
        return true;
    const QString question =
        QStringLiteral("%1 は既に存在します。\n上書きしてよろしいですか？").arg(target.fileName());
    return QMessageBox::question(parent, QStringLiteral("上書き確認"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}
