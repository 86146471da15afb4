#pragma once

#include <QString>

namespace testsupport {

// A folder in which nothing can be created, renamed or removed, even by root (the immutable
// flag; a read-only mode for other users); lifted again when the object goes. isLocked() is
// false where the file system refuses.
class LockedFolder {
public:
    explicit LockedFolder(const QString &path);
    ~LockedFolder();
    LockedFolder(const LockedFolder &) = delete;
    LockedFolder &operator=(const LockedFolder &) = delete;
    bool isLocked() const { return m_locked; }

private:
    bool setImmutable(bool on);
    QString m_path;
    bool m_locked = false;
    bool m_byMode = false;
};

} // namespace testsupport
