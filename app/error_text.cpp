#include "app/error_text.h"

#include "playback/playback_error.h"

QString error_text(const PlaybackError& error) {
    switch (error.code) {
    case PlaybackError::Code::FileUnreadable:
        return QString("音声ファイルを読み込めません: %1").arg(error.detail);
    case PlaybackError::Code::NotPlayable:
        return QString("この音声ファイルは再生できません: %1").arg(error.detail);
    case PlaybackError::Code::PlaybackFailed:
        return QString("再生中にエラーが発生しました: %1").arg(error.detail);
    }
    return QString("再生でエラーが発生しました: %1").arg(error.detail);
}
