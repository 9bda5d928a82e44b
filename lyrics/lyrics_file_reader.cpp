#include "lyrics/lyrics_file_reader.h"

#include "lyrics/lrc_text.h"
#include "lyrics/text_decoding.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

LyricsFileRead failed(FileError::Code code, QString detail = {}) {
    return {std::nullopt, {code, std::move(detail)}};
}

LyricsFileRead failed_with_errno(int error) {
    FileError e = file_error_from_errno(error);
    // A path through a file is simply not there when the aim is to read.
    if (error == ENOTDIR)
        e.code = FileError::Code::NotFound;
    return {std::nullopt, e};
}

// Refuses what is not a regular file of at most max_bytes; no value when the
// file may be read.
std::optional<LyricsFileRead> refusal(const struct stat& st, qint64 max_bytes) {
    if (S_ISDIR(st.st_mode))
        return failed(FileError::Code::IsDirectory);
    if (!S_ISREG(st.st_mode))
        return failed(FileError::Code::NotRegularFile);
    if (st.st_size > max_bytes)
        return failed(FileError::Code::TooLarge);
    return std::nullopt;
}

struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

} // namespace

LyricsFileRead read_lyrics_file(const QString& path, qint64 max_bytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return failed_with_errno(errno);
    if (auto refused = refusal(st, max_bytes))
        return *refused;

    // O_NONBLOCK: should the name be swapped for a FIFO after the check, the
    // open returns at once instead of waiting for a writer; the descriptor is
    // checked again below.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failed_with_errno(errno);
    const Descriptor guard{fd};
    if (::fstat(fd, &st) != 0)
        return failed_with_errno(errno);
    if (auto refused = refusal(st, max_bytes))
        return *refused;

    // The file may grow while it is read, and some files report no size at
    // all, so the limit holds for what is read, not for what was announced.
    // One byte more than announced, so the end is seen without growing.
    QByteArray bytes(static_cast<qsizetype>(st.st_size) + 1, Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > max_bytes)
                return failed(FileError::Code::TooLarge);
            bytes.resize(std::min(max_bytes + 1, std::max<qint64>(got * 2, got + 65'536)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed_with_errno(errno);
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    DecodedText decoded = decode_lyric_bytes(bytes);
    if (!reads_as_text(bytes.size(), decoded))
        return failed(FileError::Code::NotText);
    return {parse_lrc_text(std::move(decoded)), {}};
}
