#include "lyrics/lrc_file.h"

#include "lyrics/lyrics_file_reader.h"
#include "lyrics/timed_text_import.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unexpected<FileError> failure(FileError::Code code) {
    return std::unexpected(FileError{code, {}});
}

// Before anything exists, a missing file is a missing folder: the name the
// writer asked for cannot be made.
std::unexpected<FileError> failure_from_errno(int error) {
    FileError e = file_error_from_errno(error);
    if (e.code == FileError::Code::NotFound)
        e.code = FileError::Code::MissingFolder;
    return std::unexpected(e);
}

// The file a chain of symbolic links ends at, even when it does not exist
// yet; a loop leaves the path itself, which the rename then replaces.
QString final_target(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// Creates a temporary file beside the target with a name no one else holds.
// The mode 0666 lets the umask decide, as for any new file.
int create_temporary(const QString& target, QByteArray& name) {
    const QFileInfo info(target);
    const QString stem = info.absolutePath() + "/." + info.fileName() + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name =
            QFile::encodeName(stem + QString::number(QRandomGenerator::global()->generate(), 36));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool write_all(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The rename is only on disk once its folder is; a failure here changes
// nothing for the user, the new file is already in place.
void sync_folder(const QString& target) {
    const int fd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::expected<LyricsDocument, FileError> parse_lrc_or_txt(const QString& path) {
    LyricsFileRead read = read_lyrics_file(path);
    if (!read.document)
        return std::unexpected(read.error);
    // An exported file comes back with its times; one that does not read as
    // its kind opens as plain lines, as any text file does.
    if (const auto kind = timed_text_kind(path)) {
        if (auto imported = import_timed_text(*kind, read.document->lines.join(u'\n'))) {
            imported->dropped_bytes = read.document->dropped_bytes;
            imported->encoding = read.document->encoding;
            return std::move(*imported);
        }
    }
    return std::move(*read.document);
}

std::expected<void, FileError> write_file_atomically(const QString& path, const QByteArray& bytes) {
    const QString target = final_target(path);
    const QByteArray target_name = QFile::encodeName(target);

    // Checked before any temporary file exists, so the user hears the plain
    // reason and nothing is left to clean up.
    struct stat old {};
    const bool replacing = ::stat(target_name.constData(), &old) == 0;
    if (!replacing && errno != ENOENT)
        return failure_from_errno(errno);
    if (replacing && S_ISDIR(old.st_mode))
        return failure(FileError::Code::IsDirectory);
    if (replacing && !S_ISREG(old.st_mode))
        return failure(FileError::Code::NotRegularFile);
    // A file its owner made read-only is not silently replaced.
    if (replacing && ::access(target_name.constData(), W_OK) != 0)
        return failure_from_errno(errno);

    QByteArray temporary;
    const int fd = create_temporary(target, temporary);
    if (fd < 0)
        return failure_from_errno(errno);

    // Every step is checked: a write that only fails once a buffer is
    // flushed, or once the data reaches the disk, must not be taken for a
    // save. fsync comes before the rename, so after a crash either the old
    // file or the whole new one is there.
    if (replacing)
        ::fchmod(fd, old.st_mode & 07777); // the old file's permissions; best effort
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    // Linux closes the descriptor even when close is interrupted, and the data
    // is already synced, so only a real error counts.
    if (::close(fd) != 0 && ok && errno != EINTR) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), target_name.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return failure_from_errno(error);
    }
    sync_folder(target);
    return {};
}
