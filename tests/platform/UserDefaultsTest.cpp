/*
 * Tests how UserDefaults keeps the settings file intact. A failing save leaves the old file and
 * its folder as they were. A file the store cannot read is moved to a name ending in .unreadable
 * before defaults take over. A symbolic link to the file is written through rather than replaced,
 * and working copies are made beside the file, with a killed run's leftovers removed at the next
 * construction. Each test works in its own QTemporaryDir and checks the file's bytes or the folder
 * listing directly.
 */
#include "platform/UserDefaults.h"
#include "LockedFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array, which differs from any saved content.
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
        // The first store writes 42 so that there is a known file to protect.
        ASSERT_TRUE(store.synchronize());
    }
    const QByteArray before = readAll(path);
    ASSERT_TRUE(before.contains("42"));
    {
        UserDefaults store(path);
        EXPECT_EQ(store.integerForKey(QStringLiteral("AppBrushSize")), 42);
        // The padding and the new value make the pending content differ from the file on disk.
        store.setObject(QString(4000, QLatin1Char('x')), QStringLiteral("Padding"));
        store.setInteger(7, QStringLiteral("AppBrushSize"));
        LockedFolder full(dir.path());
        // If the folder cannot be locked, the test is skipped rather than passed.
        if (!full.isLocked())
            GTEST_SKIP() << "the settings folder cannot be locked here";
        // With no new file and no rename allowed, synchronize must report failure.
        EXPECT_FALSE(store.synchronize());
    }
    // Leaving the store (and whatever it writes by itself) never touches the file either.
    EXPECT_EQ(readAll(path), before);
    // Only the settings file is listed, hidden entries included, so no working copy was left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".settings.ini")});
    UserDefaults again(path);
    EXPECT_EQ(again.integerForKey(QStringLiteral("AppBrushSize")), 42);
}

// A settings file the store cannot read is the user's still: it is moved aside untouched, the
// store starts from the defaults and says so, and what it saves never lands on it.
TEST(UserDefaults, AFileThatCannotBeReadIsKeptAsideAndTheStoreStartsFromDefaults)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        // A link that is moved aside stays a link, so its size and kind are not compared, and its
        // target must stay where it is.
        bool asideIsLink;
    } cases[] = {
        {"over the size limit",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[General]\nWechatAppId=wx1\n");
             // The file is extended to 5 MiB, over the size limit, even though its text looks
             // valid.
             ASSERT_TRUE(f.resize(5 * 1024 * 1024));
         },
         false},
        {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p), 0600), 0); },
         false},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }, false},
        {"a link to /dev/zero",
         [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }, true},
        // Serialised values whose lengths would make the decoder allocate gigabytes.
        {"an encoded value",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[General]\nAppCustomColor1=@Variant(\\0\\0\\0\\t\\nt(\\0\\0"
                     "\\0\\t\\0\\0\\0\\x4)\n");
         },
         false},
        {"an encoded value spelt with escapes",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[General]\nAppCustomColor1=\\x40Variant(\\0\\0\\0\\t)\n");
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        c.make(path);
        // Kind and size are recorded before the store is created, because construction moves the
        // file away.
        const bool wasFolder = QFileInfo(path).isDir();
        const qint64 size = QFileInfo(path).size();
        {
            UserDefaults store(path);
            store.registerDefaults({{QStringLiteral("AppBrushSize"), 10}});
            EXPECT_EQ(store.integerForKey(QStringLiteral("AppBrushSize")), 10);
            EXPECT_FALSE(store.problem().isEmpty());
            // The problem message names the aside path so that the user can find the old file.
            EXPECT_TRUE(store.problem().contains(QStringLiteral("settings.ini.unreadable")));
            store.setInteger(7, QStringLiteral("AppBrushSize"));
            // The save lands at the original path as a new file.
            EXPECT_TRUE(store.synchronize());
        }
        const QFileInfo aside(path + QStringLiteral(".unreadable"));
        EXPECT_EQ(aside.isSymLink(), c.asideIsLink);
        if (!c.asideIsLink) {
            EXPECT_EQ(aside.isDir(), wasFolder);
            EXPECT_EQ(aside.size(), size);
        }
        // A later store on the same path reads the saved 7 and reports no problem, so the saved
        // file is readable.
        EXPECT_EQ(UserDefaults(path).integerForKey(QStringLiteral("AppBrushSize")), 7);
        EXPECT_TRUE(UserDefaults(path).problem().isEmpty());
    }
    QFileInfo zero(QStringLiteral("/dev/zero"));
    EXPECT_TRUE(zero.exists()) << "a link's target is never moved";

    // What the app writes itself, escaped backslashes and quotes included, reads back.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    // The text mixes quotes, a tab, backslashes and the @Variant word used by the hostile cases. A
    // value the app writes itself must still round-trip.
    const QString text = QStringLiteral("沃拉 \"hi\", ok\ttab\\x\\0 @Variant");
    {
        UserDefaults store(path);
        store.setObject(text, QStringLiteral("ShareText"));
        ASSERT_TRUE(store.synchronize());
    }
    const UserDefaults again(path);
    EXPECT_TRUE(again.problem().isEmpty()) << again.problem().toStdString();
    EXPECT_EQ(again.objectForKey(QStringLiteral("ShareText")).toString(), text);
}

// A settings file kept elsewhere through a link (as dotfile managers do) stays linked.
TEST(UserDefaults, ALinkedFileIsWrittenThroughToItsTarget)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("dotfiles")));
    const QString target = dir.filePath(QStringLiteral("dotfiles/settings.ini"));
    const QString missingTarget = dir.filePath(QStringLiteral("dotfiles/new.ini"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nWechatAppId=wx1\n");
    }
    // One link points at an existing file, the other at a file that does not exist yet.
    for (const QString &linked : {target, missingTarget}) {
        SCOPED_TRACE(linked.toStdString());
        const QString path = dir.filePath(QFileInfo(linked).fileName() + QStringLiteral(".link"));
        ASSERT_TRUE(QFile::link(linked, path));
        {
            UserDefaults store(path);
            EXPECT_TRUE(store.problem().isEmpty());
            store.setInteger(7, QStringLiteral("AppBrushSize"));
            ASSERT_TRUE(store.synchronize());
        }
        // The link itself must survive, with the new value written into its target.
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link was replaced";
        EXPECT_TRUE(readAll(linked).contains("AppBrushSize=7"));
        const UserDefaults again(path);
        EXPECT_EQ(again.integerForKey(QStringLiteral("AppBrushSize")), 7);
    }
    EXPECT_TRUE(readAll(target).contains("WechatAppId=wx1")) << "the user's own key is kept";
}

// The working copy lies beside the file, never in the shared temporary folder; one that a
// killed run left goes at the next start, while one that a running copy uses stays.
TEST(UserDefaults, WorkingCopiesLieBesideTheFileAndWhatAKilledRunLeftGoes)
{
    QTemporaryDir dir;
    QTemporaryDir temp;
    // TMPDIR points at an empty folder, so any copy placed in the shared temporary folder would
    // show up below. The guard unsets it afterwards.
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const auto restoreTemp = qScopeGuard([] { qunsetenv("TMPDIR"); });
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    // A file named with the working-copy prefix stands for what a killed run left.
    const QString left = UserDefaults::workingCopyPrefix(path) + QStringLiteral("aB3dE9");
    {
        QFile f(left);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nSecret=1\n");
    }
    // Constructing the first store removes the leftover.
    auto running = std::make_unique<UserDefaults>(path);
    EXPECT_FALSE(QFile::exists(left)) << "a killed run's copy is left";
    running->setInteger(3, QStringLiteral("AppBrushSize"));
    {
        // A second store that starts while the first is alive must leave the first store's working
        // copy alone.
        UserDefaults second(path);
        second.setInteger(4, QStringLiteral("AppEraserSize"));
    }
    // The running store's copy survived the second start.
    EXPECT_TRUE(running->synchronize());
    EXPECT_EQ(UserDefaults(path).integerForKey(QStringLiteral("AppBrushSize")), 3);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    // Once the running store is destroyed, only the settings file remains in the folder.
    running.reset();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("settings.ini")});
}
