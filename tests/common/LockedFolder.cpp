/*
 * Locks a test folder against changes while the object lives. A non-root user drops the owner's
 * write permission, and root sets the immutable flag. The destructor undoes whichever was used.
 */
#include "LockedFolder.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

LockedFolder::LockedFolder(const QString &path) : m_path(path)
{
    // Root writes through a read-only mode; only the immutable flag holds it back.
    if (::geteuid() != 0) {
        m_byMode = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        m_locked = m_byMode;
        return;
    }
    // m_byMode stays false here, which tells the destructor to clear the flag instead of restoring
    // the mode.
    m_locked = setImmutable(true);
}

LockedFolder::~LockedFolder()
{
    if (!m_locked)
        return;
    if (m_byMode)
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    else
        setImmutable(false);
}

bool LockedFolder::setImmutable(bool on)
{
    const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit changes; every other flag is written back as it was read.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace testsupport
