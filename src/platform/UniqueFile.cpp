/*
 * Writes the data into a hidden temporary file in the target folder, flushes and closes it, then
 * hard-links it under the first free name and unlinks the temporary. An error from writing,
 * flushing, closing or linking is kept as one message and returned once the temporary is gone.
 */
#include "platform/UniqueFile.h"

#include "platform/AtomicFile.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxAttempts = 10000;

QString describe(const char *what, const QString &path, int err)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace

Result<QString> UniqueFile::write(const QString &folder, const QString &stem, const QString &suffix,
                                  const QByteArray &data)
{
    const QString dir = QDir(folder).absolutePath();
    // The temporary sits in the same folder because link() needs both names on one filesystem,
    // e.g. folder "/p" and stem "a" give "/p/.a.XXXXXX".
    QByteArray temp = (dir + QStringLiteral("/.") + stem + QStringLiteral(".XXXXXX")).toLocal8Bit();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(describe("cannot create a file in", dir, errno));
    ::fchmod(fd, static_cast<mode_t>(AtomicFile::newFileMode()));
    QString failure;
    const char *p = data.constData();
    qsizetype left = data.size();
    // Short writes resume from where they stopped, and EINTR retries.
    while (left > 0 && failure.isEmpty()) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno != EINTR)
            failure = describe("cannot write", dir, errno);
        if (n > 0) {
            p += n;
            left -= n;
        }
    }
    if (failure.isEmpty() && ::fdatasync(fd) != 0)
        failure = describe("cannot flush", dir, errno);
    if (::close(fd) != 0 && errno != EINTR && failure.isEmpty())
        failure = describe("cannot close", dir, errno);

    QString written;
    // With stem "scan" and suffix ".png", the tries are "scan.png", "scan-2.png", "scan-3.png" and
    // so on up to 10000; only EEXIST moves to the next name.
    for (int n = 1; failure.isEmpty() && n <= kMaxAttempts; ++n) {
        const QString name =
            n == 1 ? stem + suffix : QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
        const QString path = dir + QLatin1Char('/') + name;
        // link() fails rather than replace a file that is there, however it got there.
        if (::link(temp.constData(), path.toLocal8Bit().constData()) == 0) {
            written = path;
            break;
        }
        if (errno != EEXIST)
            failure = describe("cannot create", path, errno);
    }
    ::unlink(temp.constData());
    if (written.isEmpty())
        return fail(failure.isEmpty() ? QStringLiteral("no free file name in %1").arg(dir)
                                      : failure);
    // The file is written and readable under its name; a lost folder flush only risks it on a
    // power cut, which is no reason to report the write as failed.
    static_cast<void>(AtomicFile::syncFolder(dir));
    return written;
}
