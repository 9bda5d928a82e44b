#include "lyrics/time_tag.h"

const QRegularExpression TIME_TAG_RE(QStringLiteral(R"(\[(\d{1,2}):(\d{2})[.:](\d{1,3})\])"));

QString ms_to_tag(qint64) { return {}; }
std::optional<qint64> first_tag_to_ms(const QString&) { return std::nullopt; }
QString format_time(qint64) { return {}; }
QString remove_all_tags(const QString& line) { return line; }
