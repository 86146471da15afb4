/*
 * A claim opens the path without following a link or blocking, then holds a shared flock on it
 * until the claim is destroyed. removeUnclaimed opens each entry named with the prefix the same
 * way and tries an exclusive flock, which any shared claim blocks, so it removes only this user's
 * regular files and folders that no claim holds.
 */
#include "platform/TemporaryClaim.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW makes a link fail to open, so a link is neither claimed nor removed; read-only
// opening works for folders as well as files.
int openForLock(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

} // namespace

TemporaryClaim::TemporaryClaim(const QString &path) : m_fd(openForLock(path))
{
    // When the lock cannot be taken, the descriptor is closed so that isHeld() reports false.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

TemporaryClaim::~TemporaryClaim()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList TemporaryClaim::removeUnclaimed(const QString &folder, const QString &prefix)
{
    QStringList removed;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({prefix + QLatin1Char('*')},
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const int fd = openForLock(path);
        if (fd < 0)
            continue;
        struct stat info {};
        // Another user's entry in a shared folder is never ours to remove.
        const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
                          (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
        // LOCK_EX with LOCK_NB fails at once while any claim holds its shared lock, so a claimed
        // entry is skipped.
        const bool unclaimed = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        if (!unclaimed)
            continue;
        const bool gone =
            S_ISDIR(info.st_mode) ? QDir(path).removeRecursively() : QFile::remove(path);
        if (gone)
            removed.append(name);
    }
    return removed;
}
