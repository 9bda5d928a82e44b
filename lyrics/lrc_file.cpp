#include "lyrics/lrc_file.h"

QString decode_utf8_dropping_invalid(QByteArrayView) { return {}; }
LyricsDocument parse_lrc_bytes(QByteArrayView) { return {}; }
std::expected<LyricsDocument, QString> parse_lrc_or_txt(const QString&) { return LyricsDocument{}; }
QByteArray lrc_bytes(const LrcHeader&, const QStringList&, bool) { return {}; }
QString lrc_path_for(const QString& audio_path) { return audio_path + ".lrc"; }
std::expected<void, QString> write_file_atomically(const QString&, const QByteArray&) { return {}; }
