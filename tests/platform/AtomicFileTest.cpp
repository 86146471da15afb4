/*
 * Checks that AtomicFile::write replaces a file's whole content with no extra file left in the
 * folder, and that a failed write reports a reason and leaves the old file as it was. It also
 * checks that writeNew refuses an existing path and how file modes come out under various umasks.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file never matches the
// expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(AtomicFile::write(path, "first").ok());
    ASSERT_TRUE(AtomicFile::write(path, "second").ok());
    EXPECT_EQ(readAll(path), QByteArray("second"));
    // Counting hidden entries too means a leftover temporary file is found even when its name
    // starts with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(AtomicFile, FailureReportsAReasonAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.bin"));
    ASSERT_TRUE(AtomicFile::write(path, "old").ok());
    // The folder missing/ does not exist, so this write must fail.
    const Result<> missing = AtomicFile::write(dir.filePath(QStringLiteral("missing/x.bin")), "x");
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().isEmpty());
    EXPECT_FALSE(AtomicFile::writeNew(path, "new").ok()) << "writeNew must not overwrite";
    EXPECT_EQ(readAll(path), QByteArray("old"));
}

TEST(AtomicFile, WriteFailsOnAReadOnlyFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(AtomicFile::write(dir.filePath(QStringLiteral("x")), "x").ok());
    // Write permission is given back so that QTemporaryDir can delete the folder when it goes out
    // of scope.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A new file gets what the umask leaves, whichever way it is written; a replaced one keeps the
// mode its owner gave it.
TEST(AtomicFile, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode)
{
    struct Case {
        const char *name;
        mode_t umask;
        int existingMode; // -1: no file before
        mode_t expected;
    } cases[] = {
        {"new, umask 022", 022, -1, 0644},        {"new, umask 077", 077, -1, 0600},
        {"new, umask 002", 002, -1, 0664},        {"replaced private file", 022, 0600, 0600},
        {"replaced group file", 077, 0640, 0640},
    };
    const mode_t saved = ::umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.bin"));
        const QString fresh = dir.filePath(QStringLiteral("b.bin"));
        // A replaced file is first written under umask 022, then chmod gives it the case's mode;
        // for example, 0640 followed by a write under umask 077 must still give 0640.
        if (c.existingMode >= 0) {
            ASSERT_TRUE(AtomicFile::write(path, "old").ok());
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.existingMode)), 0);
        }
        ::umask(c.umask);
        ASSERT_TRUE(AtomicFile::write(path, "new").ok());
        // writeNew is tried only when no file exists yet, because it refuses an existing path.
        if (c.existingMode < 0)
            ASSERT_TRUE(AtomicFile::writeNew(fresh, "new").ok());
        ::umask(022);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.expected);
        if (c.existingMode < 0) {
            ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, c.expected);
        }
    }
    ::umask(saved);
}
