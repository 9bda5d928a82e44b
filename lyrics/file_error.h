#pragma once

#include <QString>

// Why a file could not be read or written. The window puts the code into
// words; `detail` is the operating system's own text, for the causes that
// have no code of their own.
struct FileError {
    enum class Code {
        NotFound,
        PermissionDenied,
        ReadOnlyFileSystem,
        DiskFull,
        IsDirectory,
        MissingFolder, // the folder meant to hold the file is missing or is a file
        InUse,
        NotRegularFile, // a FIFO, a device, a socket
        TooLarge,       // over the size this program reads
        NotText,        // bytes that are no text in any encoding
        Other,
    };
    Code code = Code::Other;
    QString detail;
    bool operator==(const FileError&) const = default;
};

// The code for an errno value, the system's text as the detail.
FileError file_error_from_errno(int error);
