#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString describe(const char *what, const QString &path, int err)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(err)));
}

// Writes all of data to fd and flushes it.
Result<> writeAllAndSync(int fd, const QString &path, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(describe("cannot write", path, errno));
        }
        p += n;
        left -= n;
    }
    if (::fdatasync(fd) != 0)
        return fail(describe("cannot flush", path, errno));
    return {};
}

Result<> closeChecked(int fd, const QString &path)
{
    if (::close(fd) != 0 && errno != EINTR)
        return fail(describe("cannot close", path, errno));
    return {};
}

// The first failure of writing and then closing fd.
Result<> writeAndClose(int fd, const QString &path, const QByteArray &data)
{
    Result<> written = writeAllAndSync(fd, path, data);
    Result<> closed = closeChecked(fd, path);
    if (!written)
        return written;
    return closed;
}

// The mode a file made now gets: the one it replaces keeps its own (a user who made it private
// keeps it private); a new one gets what the umask leaves, as any program's.
mode_t modeFor(const QByteArray &target)
{
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    return static_cast<mode_t>(AtomicFile::newFileMode());
}

} // namespace

Result<> AtomicFile::writeNew(const QString &path, const QByteArray &data)
{
    const QByteArray native = QFileInfo(path).absoluteFilePath().toLocal8Bit();
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(describe("cannot create", path, errno));
    Result<> written = writeAndClose(fd, path, data);
    if (!written)
        ::unlink(native.constData());
    return written;
}

Result<> AtomicFile::write(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray target = info.absoluteFilePath().toLocal8Bit();
    QByteArray temp = (folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX")).toLocal8Bit();

    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(describe("cannot create a temporary file in", folder, errno));
    ::fchmod(fd, modeFor(target));
    if (Result<> written = writeAndClose(fd, path, data); !written) {
        ::unlink(temp.constData());
        return written;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const QString error = describe("cannot replace", path, errno);
        ::unlink(temp.constData());
        return fail(error);
    }
    // From here on the new file is the file: a failed flush must not be reported as a write
    // that did not happen, or a caller would undo what readers already see.
    Result<> done;
    if (const Result<> flushed = syncFolder(folder); !flushed)
        done.setWarning(flushed.error());
    return done;
}

Result<> AtomicFile::syncFolder(const QString &folder)
{
    const QByteArray native = folder.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(describe("cannot open folder", folder, errno));
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok)
        return fail(describe("cannot flush folder", folder, err));
    return {};
}

unsigned AtomicFile::newFileMode()
{
    // The umask can only be read by setting it, which races with other threads; /proc shows it.
    unsigned mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = value;
                break;
            }
        }
    }
    return 0666 & ~mask;
}
