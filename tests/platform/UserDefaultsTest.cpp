#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files may grow to at most limit bytes while it lives (a full disk, as far as writes see it).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        limited.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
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
        FileSizeLimit full(before.size() + 64);
        // Where the file system does not hold writes to the process's limit, nothing here can
        // stand for a full disk.
        {
            QFile probe(dir.filePath(QStringLiteral("probe")));
            const bool grew = probe.open(QIODevice::WriteOnly) &&
                              probe.write(QByteArray(4096, 'p')) == 4096 && probe.flush();
            probe.close();
            probe.remove();
            if (grew)
                GTEST_SKIP() << "this file system ignores the file-size limit";
        }
        EXPECT_FALSE(store.synchronize());
    }
    // Leaving the store (and whatever it writes by itself) never touches the file either.
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".settings.ini")});
    UserDefaults again(path);
    EXPECT_EQ(again.integerForKey(QStringLiteral("AppBrushSize")), 42);
}
