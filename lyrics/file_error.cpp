/*
 * Maps an errno value to a FileError code, keeping the system's message for that value as the
 * detail.
 */
#include "lyrics/file_error.h"

#include <cerrno>

FileError file_error_from_errno(int error) {
    using Code = FileError::Code;
    Code code = Code::Other;
    switch (error) {
    case ENOENT:
        code = Code::NotFound;
        break;
    case EACCES:
    case EPERM:
        code = Code::PermissionDenied;
        break;
    case EROFS:
        code = Code::ReadOnlyFileSystem;
        break;
    case ENOSPC:
    case EDQUOT:
        code = Code::DiskFull;
        break;
    case EISDIR:
        code = Code::IsDirectory;
        break;
    case ENOTDIR:
        code = Code::MissingFolder;
        break;
    case EBUSY:
    case ETXTBSY:
        code = Code::InUse;
        break;
    case ENXIO:
    case ENODEV:
        code = Code::NotRegularFile;
        break;
    default:
        break;
    }
    // Unlisted values become Other, where the system text is the only explanation the user gets.
    return {code, qt_error_string(error)};
}
