#include "platform/AtomicFile.h"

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

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// Writes all of data to fd and flushes it; errno-style failure text in error.
bool writeAllAndSync(int fd, const QString &path, const QByteArray &data, QString *error)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, describe("cannot write", path, errno));
            return false;
        }
        p += n;
        left -= n;
    }
    if (::fdatasync(fd) != 0) {
        setError(error, describe("cannot flush", path, errno));
        return false;
    }
    return true;
}

bool closeChecked(int fd, const QString &path, QString *error)
{
    if (::close(fd) != 0 && errno != EINTR) {
        setError(error, describe("cannot close", path, errno));
        return false;
    }
    return true;
}

} // namespace

bool AtomicFile::writeNew(const QString &path, const QByteArray &data, QString *error)
{
    const QByteArray native = QFileInfo(path).absoluteFilePath().toLocal8Bit();
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, describe("cannot create", path, errno));
        return false;
    }
    const bool written = writeAllAndSync(fd, path, data, error);
    const bool closed = closeChecked(fd, path, written ? error : nullptr);
    if (!written || !closed) {
        ::unlink(native.constData());
        return false;
    }
    return true;
}

bool AtomicFile::write(const QString &path, const QByteArray &data, QString *error,
                       QString *warning)
{
    if (warning)
        warning->clear();
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray target = info.absoluteFilePath().toLocal8Bit();
    QByteArray temp = (folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX")).toLocal8Bit();

    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, describe("cannot create a temporary file in", folder, errno));
        return false;
    }
    ::fchmod(fd, 0644);
    const bool written = writeAllAndSync(fd, path, data, error);
    const bool closed = closeChecked(fd, path, written ? error : nullptr);
    if (!written || !closed) {
        ::unlink(temp.constData());
        return false;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        setError(error, describe("cannot replace", path, errno));
        ::unlink(temp.constData());
        return false;
    }
    // From here on the new file is the file: a failed flush must not be reported as a write
    // that did not happen, or a caller would undo what readers already see.
    QString flushError;
    if (!syncFolder(folder, &flushError))
        setError(warning, flushError);
    return true;
}

bool AtomicFile::syncFolder(const QString &folder, QString *error)
{
    const QByteArray native = folder.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, describe("cannot open folder", folder, errno));
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok)
        setError(error, describe("cannot flush folder", folder, err));
    return ok;
}
