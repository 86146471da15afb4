/*
 * Reads a whole file into memory only when the path's last component is not a symbolic link, it is
 * a regular file and it is no larger than maxBytes. The file is opened non-blocking, its type and
 * size are checked with fstat on that same descriptor, and it is then read to end of file into a
 * buffer that grows but never past maxBytes + 1. Each failure is reported with a Status: Missing,
 * NotRegular, TooLarge or Failed.
 */
#include "platform/RegularFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(const char *what, const QString &path, int err)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace

Result<QByteArray, RegularFileReader::Status> RegularFileReader::read(const QString &path,
                                                                      qint64 maxBytes)
{
    const QByteArray native = path.toLocal8Bit();
    // O_NOFOLLOW makes open fail with ELOOP on a final symbolic link, reported as NotRegular;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    const int fd =
        ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return fail(Status::Missing, systemError("cannot open", path, err));
        if (err == ELOOP)
            return fail(Status::NotRegular, QStringLiteral("%1 is a symbolic link").arg(path));
        return fail(Status::Failed, systemError("cannot open", path, err));
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    // fstat on the open descriptor describes the very file being read, whatever the path names
    // afterwards.
    if (::fstat(fd, &info) != 0)
        return fail(Status::Failed, systemError("cannot examine", path, errno));
    if (!S_ISREG(info.st_mode))
        return fail(Status::NotRegular, QStringLiteral("%1 is not a regular file").arg(path));
    if (info.st_size > maxBytes)
        return fail(Status::TooLarge,
                    QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes));
    // Back to blocking reads: a regular file never blocks for long, and a non-blocking read on
    // some file systems may end early.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    QByteArray data;
    // The file may grow while it is read: never past the limit.
    data.resize(static_cast<qsizetype>(info.st_size));
    qint64 used = 0;
    for (;;) {
        // With maxBytes 100 and a 100-byte file, a full buffer grows to 101 and the next read
        // returns 0; if the file grew meanwhile, the 101st byte fills the buffer and the next pass
        // fails with TooLarge.
        if (used == data.size()) {
            if (used > maxBytes)
                return fail(Status::TooLarge,
                            QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes));
            data.resize(static_cast<qsizetype>(std::min<qint64>(maxBytes + 1, used + 65536)));
        }
        const ssize_t n = ::read(fd, data.data() + used, static_cast<size_t>(data.size() - used));
        if (n < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR)
                continue;
            return fail(Status::Failed, systemError("cannot read", path, errno));
        }
        if (n == 0)
            break;
        used += n;
    }
    // Trims the buffer to the bytes actually read, in case the file shrank after fstat.
    data.truncate(static_cast<qsizetype>(used));
    return data;
}
