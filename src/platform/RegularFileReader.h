#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

// Reads files that come from outside the running app (the backup, pictures) without trusting
// what lies at the path: only a regular file is read, a symbolic link is not followed, opening
// never blocks (a FIFO or a device would), and reading stops at a size limit whatever the file
// claims (special files report a size of 0).
class RegularFileReader {
public:
    // Why a read failed.
    enum class Status {
        Read,
        Missing,    // nothing at the path
        NotRegular, // a link, a FIFO, a device, a folder...
        TooLarge,
        Failed, // any other error of open or read
    };

    // The file's content.
    static Result<QByteArray, Status> read(const QString &path, qint64 maxBytes);
};
