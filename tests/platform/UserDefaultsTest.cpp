#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder takes no new file and no rename while it lives, as a full or read-only disk would
// refuse them: immutable for root (who writes into read-only folders anyway), read-only for
// anyone else.
class LockedFolder {
public:
    explicit LockedFolder(const QString &path) : m_path(path)
    {
        if (::geteuid() == 0)
            m_locked = m_immutable = setImmutable(true);
        else
            m_locked =
                QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~LockedFolder()
    {
        if (m_immutable)
            setImmutable(false);
        else if (m_locked)
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }
    bool locked() const { return m_locked; }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString m_path;
    bool m_locked = false;
    bool m_immutable = false;
};

} // namespace

TEST(UserDefaults, AWriteThatFailsKeepsTheOldFileAndSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".settings.ini"));
    {
        UserDefaults store(path);
        store.setInteger(42, QStringLiteral("AppBrushSize"));
        ASSERT_TRUE(store.synchronize());
    }
    const QByteArray before = readAll(path);
    ASSERT_TRUE(before.contains("42"));
    {
        UserDefaults store(path);
        EXPECT_EQ(store.integerForKey(QStringLiteral("AppBrushSize")), 42);
        store.setObject(QString(4000, QLatin1Char('x')), QStringLiteral("Padding"));
        store.setInteger(7, QStringLiteral("AppBrushSize"));
        LockedFolder full(dir.path());
        if (!full.locked())
            GTEST_SKIP() << "the settings folder cannot be locked here";
        EXPECT_FALSE(store.synchronize());
    }
    // Leaving the store (and whatever it writes by itself) never touches the file either.
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".settings.ini")});
    UserDefaults again(path);
    EXPECT_EQ(again.integerForKey(QStringLiteral("AppBrushSize")), 42);
}
