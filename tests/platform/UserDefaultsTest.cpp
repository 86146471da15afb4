#include "LockedFolder.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A locked folder takes no new file and no rename, as a full or read-only disk would refuse them.
using testsupport::LockedFolder;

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
        if (!full.isLocked())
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
