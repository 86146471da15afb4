#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads files that come from outside the running app (the backup, pictures) without trusting
// what lies at the path: only a regular file is read, a symbolic link is not followed, opening
// never blocks (a FIFO or a device would), and reading stops at a size limit whatever the file
// claims (special files report a size of 0).
class RegularFileReader {
public:
    enum class Status {
        Read,
        Missing,    // nothing at the path
        NotRegular, // a link, a FIFO, a device, a folder...
        TooLarge,
        Failed, // any other error of open or read
    };

    struct Result {
        Status status = Status::Failed;
        QByteArray data;
        QString error; // why, when status is not Read
        bool ok() const { return status == Status::Read; }
    };

    static Result read(const QString &path, qint64 maxBytes);
};
