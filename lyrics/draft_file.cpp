/*
 * Turns a Draft into bytes and back, and keeps one draft file per running editor in a shared
 * folder, each guarded by a lock file beside it. The byte layout is the mark, a big-endian format
 * word, a SHA-256 of the content, then the content: length-prefixed texts and counts in a fixed
 * order that draft_bytes writes and parse_draft reads back in the same order. A DraftStore names
 * its own draft once, at construction; prepare makes the folder and takes the lock, and write then
 * serializes and writes the file without touching the store. orphans finds the other drafts whose
 * locks no living process holds and claims them; read, drop and set_aside act on one of them, and
 * drop and set_aside release its claim.
 */
#include "lyrics/draft_file.h"

#include "lyrics/lrc_file.h"
#include "lyrics/lyrics_file_reader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// parse_draft rejects any input that does not begin with these exact bytes.
constexpr QByteArrayView MARK("KANTREL-DRAFT\n");
// parse_draft reports a larger value as newer_format and any smaller one as corrupt.
constexpr quint32 FORMAT = 1;
constexpr QCryptographicHash::Algorithm HASH = QCryptographicHash::Sha256;
// This must equal the SHA-256 digest length, because parse_draft slices exactly this many bytes
// off as the stored hash.
constexpr qsizetype HASH_SIZE = 32;
// lock_path_for cuts off sizeof(SUFFIX) - 1 characters, which is 7 because sizeof counts the NUL,
// and orphans matches "*" + SUFFIX.
constexpr char SUFFIX[] = ".kdraft";

void put_u32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// A big-endian count of UTF-16 units, then the units copied as they lie in memory. For example,
// "ab" gives 00 00 00 02 followed by four bytes.
void put_text(QByteArray& out, const QString& text) {
    put_u32(out, quint32(text.size()));
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Reads the content part; every length is checked against what is left.
class Reader {
  public:
    explicit Reader(QByteArrayView bytes) : rest(bytes) {}

    bool u32(quint32& value) {
        if (rest.size() < 4)
            return false;
        value = qFromBigEndian<quint32>(rest.data());
        rest = rest.sliced(4);
        return true;
    }
    bool text(QString& value) {
        quint32 units = 0;
        // The length is checked against the bytes left before resize, so a length such as
        // 0xFFFFFFFF with 10 bytes left fails without allocating.
        if (!u32(units) || qsizetype(units) > rest.size() / 2)
            return false;
        value.resize(qsizetype(units));
        std::memcpy(value.data(), rest.data(), std::size_t(units) * 2);
        rest = rest.sliced(qsizetype(units) * 2);
        return true;
    }
    bool at_end() const { return rest.isEmpty(); }
    qsizetype left() const { return rest.size(); }

  private:
    QByteArrayView rest;
};

// Process id, milliseconds since the epoch, and 8 zero-padded hex digits of randomness, so two
// editors started in the same millisecond still differ.
QString unique_name() {
    return QString("%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
}

// A folder or a lock that could not be made says only that it failed; a
// disk with no room left is the likely cause worth naming.
FileError why_not_written(const QString& folder, FileError::Code otherwise) {
    // Climbs to the nearest ancestor that exists, so QStorageInfo is asked about a real path; it
    // stops at the root, whose parent is itself.
    QString existing = folder;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).dir().path() != existing)
        existing = QFileInfo(existing).dir().path();
    const QStorageInfo storage(existing);
    // Less than 64 KiB free counts as a full disk; if the storage cannot be queried, the caller's
    // code is used.
    constexpr qint64 NO_ROOM = 64 * 1024;
    if (storage.isValid() && storage.bytesAvailable() < NO_ROOM)
        return {FileError::Code::DiskFull, folder};
    return {otherwise, folder};
}

QString lock_path_for(const QString& draft_path) {
    // For example, ".../x.kdraft" becomes ".../x.lock". The path must end in SUFFIX, as own_path
    // does and every path orphans matches does.
    return draft_path.chopped(qsizetype(sizeof(SUFFIX) - 1)) + ".lock";
}

} // namespace

qint64 largest_draft_bytes() {
    return 2 * MAX_LYRICS_FILE_BYTES + 16 * 1024 * 1024;
}

QByteArray draft_bytes(const Draft& draft) {
    QByteArray content;
    for (const QString* field : {&draft.header.ti, &draft.header.ar, &draft.header.al,
                                 &draft.header.by, &draft.header.offset})
        put_text(content, *field);
    put_text(content, draft.track_path);
    // 0 is no selection, so that every row number fits.
    put_u32(content, draft.selected_row ? quint32(*draft.selected_row) + 1 : 0);
    put_u32(content, quint32(draft.lines.size()));
    for (const QString& line : draft.lines)
        put_text(content, line);

    QByteArray bytes(MARK.data(), MARK.size());
    put_u32(bytes, FORMAT);
    // The hash covers only the content; the mark and format word are checked separately.
    bytes += QCryptographicHash::hash(content, HASH);
    bytes += content;
    return bytes;
}

std::expected<Draft, DraftError> parse_draft(QByteArrayView bytes) {
    if (!bytes.startsWith(MARK))
        return std::unexpected(DraftError::corrupt);
    Reader head(bytes.sliced(MARK.size()));
    quint32 format = 0;
    if (!head.u32(format))
        return std::unexpected(DraftError::corrupt);
    // A later format may lay the rest out differently: not read, not
    // called damaged.
    if (format > FORMAT)
        return std::unexpected(DraftError::newer_format);
    if (format != FORMAT || head.left() < HASH_SIZE)
        return std::unexpected(DraftError::corrupt);
    // The content starts after the mark and the format word, located by how much the head reader
    // has left.
    const QByteArrayView rest = bytes.sliced(bytes.size() - head.left());
    const QByteArrayView hash = rest.first(HASH_SIZE);
    const QByteArrayView content = rest.sliced(HASH_SIZE);
    if (QCryptographicHash::hash(content, HASH) != hash)
        return std::unexpected(DraftError::corrupt);

    Reader in(content);
    Draft draft;
    quint32 selected = 0;
    quint32 count = 0;
    bool ok = true;
    for (QString* field : {&draft.header.ti, &draft.header.ar, &draft.header.al, &draft.header.by,
                           &draft.header.offset, &draft.track_path})
        ok = ok && in.text(*field);
    // The fields are read in exactly the order draft_bytes wrote them: the five header texts,
    // track_path, the selection, then the line count.
    ok = ok && in.u32(selected) && in.u32(count);
    // Each line takes at least its length word.
    if (!ok || qsizetype(count) > in.left() / 4)
        return std::unexpected(DraftError::corrupt);
    draft.lines.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        QString line;
        if (!in.text(line))
            return std::unexpected(DraftError::corrupt);
        draft.lines.append(std::move(line));
    }
    // Trailing bytes are corrupt. A selection equal to count is allowed because it stands for row
    // count - 1, the last line.
    if (!in.at_end() || selected > count)
        return std::unexpected(DraftError::corrupt);
    if (selected > 0)
        draft.selected_row = int(selected - 1);
    return draft;
}

// folder is declared before own_path, so this->folder is already set when own_path is built from
// it.
DraftStore::DraftStore(QString folder)
    : folder(std::move(folder)), own_path(QDir(this->folder).filePath(unique_name() + SUFFIX)) {}

DraftStore::~DraftStore() = default;

QString DraftStore::default_folder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath("drafts");
}

// The lock is reused once held. tryLock(0) does not wait, and a failure is recorded in
// lock_failure for prepare to report.
bool DraftStore::hold_own_lock() {
    if (own_lock)
        return true;
    auto lock = std::make_unique<QLockFile>(lock_path_for(own_path));
    // Held for the whole run; only a dead process's lock may be taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        lock_failure = lock->error() == QLockFile::PermissionError
                           ? FileError::Code::PermissionDenied
                           : FileError::Code::Other;
        return false;
    }
    own_lock = std::move(lock);
    return true;
}

// Runs both halves on this thread; prepare's error is returned unchanged and write is skipped.
std::expected<void, FileError> DraftStore::save(const Draft& draft) {
    if (auto ready = prepare(); !ready)
        return ready;
    return write(own_path, draft);
}

std::expected<void, FileError> DraftStore::prepare() {
    if (!QDir().mkpath(folder))
        return std::unexpected(why_not_written(folder, FileError::Code::MissingFolder));
    // The lock goes first: a draft without it would look abandoned to an
    // editor starting now.
    if (!hold_own_lock())
        return std::unexpected(why_not_written(folder, lock_failure));
    return {};
}

// Static and free of store state, so it may run on any thread once prepare has succeeded.
std::expected<void, FileError> DraftStore::write(const QString& path, const Draft& draft) {
    const QByteArray bytes = draft_bytes(draft);
    // Written, it could never be read back.
    if (bytes.size() > largest_draft_bytes())
        return std::unexpected(FileError{FileError::Code::TooLarge, path});
    return write_file_atomically(path, bytes);
}

// The file goes before the lock, so the draft is never on disk unlocked, where another editor
// would take it for an orphan.
void DraftStore::remove() {
    QFile::remove(own_path);
    if (own_lock) {
        own_lock->unlock();
        own_lock.reset();
    }
}

// QDir::Time sorts newest first. The comparison on absolute paths skips this store's own draft,
// however the folder was spelled.
std::vector<DraftStore::Orphan> DraftStore::orphans() const {
    std::vector<Orphan> found;
    // Folders too: one in a draft's place is said, not passed over.
    const QFileInfoList drafts = QDir(folder).entryInfoList(
        {QString("*") + SUFFIX}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
        QDir::Time);
    for (const QFileInfo& info : drafts) {
        const QString path = info.absoluteFilePath();
        if (path == QFileInfo(own_path).absoluteFilePath())
            continue;
        // With a stale time of 0, tryLock succeeds only on a lock that is free or left by a dead
        // process; shared_ptr lets copies of an Orphan share one claim.
        auto claim = std::make_shared<QLockFile>(lock_path_for(path));
        claim->setStaleLockTime(0);
        if (!claim->tryLock(0)) {
            // Held by a living editor: its work, not an orphan.
            if (claim->error() == QLockFile::LockFailedError)
                continue;
            // Any error other than a held lock, such as a lock file that cannot be written, still
            // offers the draft, but with a null claim.
            claim.reset();
        }
        found.push_back({path, std::move(claim)});
    }
    return found;
}

std::expected<Draft, DraftError> DraftStore::read(const Orphan& orphan) {
    // A folder named like a draft is reported as unreadable, not opened.
    if (QFileInfo(orphan.path).isDir())
        return std::unexpected(DraftError::unreadable);
    QFile file(orphan.path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(DraftError::unreadable);
    // The size is checked before readAll, so an oversized file is never loaded.
    if (file.size() > largest_draft_bytes())
        return std::unexpected(DraftError::too_large);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(DraftError::unreadable);
    return parse_draft(bytes);
}

void DraftStore::drop(const Orphan& orphan) {
    QFile::remove(orphan.path);
    if (orphan.claim)
        orphan.claim->unlock();
}

void DraftStore::set_aside(const Orphan& orphan) {
    const QString aside = orphan.path + ".unreadable";
    // The old aside copy is removed first so the rename is not refused; if the rename still fails,
    // the draft is deleted so it is never offered again.
    QFile::remove(aside);
    if (!QFile::rename(orphan.path, aside))
        QFile::remove(orphan.path);
    if (orphan.claim)
        orphan.claim->unlock();
}
