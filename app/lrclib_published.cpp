/*
 * Keeps a record of past publications in one JSON object file inside the records folder, keyed by
 * the track's absolute cleaned path and its byte size. find reads the whole file on each call and
 * returns a record only when its stored time parses. remember reads the file, adds or replaces one
 * entry, and writes the whole object back through QSaveFile, so either the old file or the new one
 * survives. A missing, unreadable, oversized or non-JSON file reads as no records, so remember
 * then starts from an empty object.
 */
#include "app/lrclib_published.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Records are small; a file larger than this was not written by us.
constexpr qint64 MAX_FILE_BYTES = 8 * 1024 * 1024;

// The newline separates path and size: "/music/a.flac" with 4000 bytes gives
// "/music/a.flac\n4000". A relative path is resolved against the current directory first.
QString record_key(const QString& track_path, qint64 size) {
    return QDir::cleanPath(QDir(track_path).absolutePath()) + u'\n' + QString::number(size);
}

// A missing file, a file that cannot be opened, one over the limit, or text that is not a JSON
// object all come back as an empty object, because fromJson on bad text yields a null document.
QJsonObject read_records(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_FILE_BYTES)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

PublishedTracks::PublishedTracks(QString folder) : folder(std::move(folder)) {}

QString PublishedTracks::default_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString PublishedTracks::file_path() const {
    return QDir(folder).filePath(QStringLiteral("lrclib_published.json"));
}

std::optional<PublishedRecord> PublishedTracks::find(const QString& track_path, qint64 size) const {
    const QJsonObject entry =
        read_records(file_path()).value(record_key(track_path, size)).toObject();
    // An absent key, or a value that is not an object, arrives here as an empty object.
    if (entry.isEmpty())
        return std::nullopt;
    PublishedRecord record;
    record.when = QDateTime::fromString(entry.value(u"when").toString(), Qt::ISODate);
    record.title = entry.value(u"title").toString();
    record.artist = entry.value(u"artist").toString();
    record.album = entry.value(u"album").toString();
    record.duration = entry.value(u"duration").toDouble();
    record.server = entry.value(u"server").toString();
    // This is checked after the fields are read: an entry whose time does not parse as ISO counts
    // as unknown as a whole.
    if (!record.when.isValid())
        return std::nullopt;
    return record;
}

bool PublishedTracks::remember(const QString& track_path, qint64 size,
                               const PublishedRecord& record) const {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return false;
    QJsonObject all = read_records(file_path());
    all.insert(record_key(track_path, size),
               QJsonObject{
                   {QStringLiteral("when"), record.when.toUTC().toString(Qt::ISODate)},
                   {QStringLiteral("title"), record.title},
                   {QStringLiteral("artist"), record.artist},
                   {QStringLiteral("album"), record.album},
                   {QStringLiteral("duration"), record.duration},
                   {QStringLiteral("server"), record.server},
               });
    // Written whole or not at all: a crash mid-write must not lose the
    // records of other tracks.
    QSaveFile file(file_path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(all).toJson());
    // commit replaces the file only if every write succeeded, and its result becomes the method's.
    return file.commit();
}
