/*
 * Tests the scheduler that writes a painting's backup after a pause in changes, on a worker
 * thread, and at once when asked. Each test gives it a Painting whose snapshot callback counts the
 * copies it hands out and returns the fixture painting for the current variant, so the restored
 * backup shows which change was saved. The tests drive paintingChanged, saveInBackground and
 * saveNow, and wait through the Qt event loop on backgroundSaveFinished or isSaving.
 */
#include "BackupFixture.h"

#include "painting/BackupScheduler.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using backupfixture::paintingForVariant;
using backupfixture::variantOf;

namespace {

// A painting that changes when a test says so; it counts the copies the scheduler takes.
struct Painting {
    int variant = 1;
    int snapshots = 0;
    // The callback holds this, so the Painting must outlive the scheduler; each test declares it
    // before the scheduler, so it is destroyed after it.
    BackupScheduler::Snapshot snapshot()
    {
        return [this]() -> std::optional<PaintingBackup::Content> {
            ++snapshots;
            return paintingForVariant(variant);
        };
    }
};

// Gives -1 when the folder's parts disagree or hold no variant.
int restoredVariant(const QString &folder)
{
    return variantOf(PaintingBackup(folder).restore());
}

} // namespace

TEST(BackupScheduler, SavesOnceAfterThePauseThatFollowsTheLastChange)
{
    QTemporaryDir dir;
    Painting painting;
    BackupScheduler scheduler(dir.path(), painting.snapshot());
    // Five changes 100 ms apart last about 500 ms, less than the 1000 ms pause, so no snapshot is
    // taken until about a second after the last change.
    scheduler.setPauseMs(1000);
    std::vector<bool> results;
    QObject::connect(&scheduler, &BackupScheduler::backgroundSaveFinished,
                     [&](const Result<> &r) { results.push_back(r.ok()); });
    // Changes closer together than the pause push the save back.
    for (int v = 1; v <= 5; ++v) {
        painting.variant = v;
        scheduler.paintingChanged();
        QTest::qWait(100);
    }
    EXPECT_EQ(painting.snapshots, 0) << "no save while the user keeps going";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Vorla_Backup.plist"))));
    // The single result arrives after the pause; 5000 ms bounds the wait on a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.empty(); }, 5000));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(painting.snapshots, 1);
    EXPECT_FALSE(scheduler.hasUnsavedChanges());
    EXPECT_EQ(restoredVariant(dir.path()), 5);
    // Nothing changed since: losing activation saves nothing.
    scheduler.saveInBackground();
    EXPECT_FALSE(scheduler.isSaving());
    EXPECT_EQ(painting.snapshots, 1);
}

TEST(BackupScheduler, TheWriteRunsOffTheCallingThreadAndAChangeDuringItIsSavedAfter)
{
    QTemporaryDir dir;
    Painting painting;
    BackupScheduler scheduler(dir.path(), painting.snapshot());
    // With no pause, saveInBackground starts a save at once whenever changes are unsaved.
    scheduler.setPauseMs(0);
    int finished = 0;
    QObject::connect(&scheduler, &BackupScheduler::backgroundSaveFinished,
                     [&](const Result<> &) { ++finished; });
    painting.variant = 11;
    scheduler.paintingChanged();
    scheduler.saveInBackground();
    // Handed to a worker: the call came back with the save under way, not done.
    ASSERT_TRUE(scheduler.isSaving());
    painting.variant = 12;
    scheduler.paintingChanged();
    scheduler.saveInBackground(); // the pause ended during the save: due after it
    // The second save waits for the first to finish, so only the first snapshot has been taken by
    // now.
    EXPECT_EQ(painting.snapshots, 1);
    // Two finish signals, the second for variant 12, and nothing left running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2 && !scheduler.isSaving(); }, 10000));
    EXPECT_EQ(restoredVariant(dir.path()), 12);
}

TEST(BackupScheduler, ASaveAtOnceWaitsForTheOneUnderWayAndSavesTheLatest)
{
    QTemporaryDir dir;
    Painting painting;
    {
        BackupScheduler scheduler(dir.path(), painting.snapshot());
        painting.variant = 21;
        scheduler.paintingChanged();
        scheduler.saveInBackground();
        painting.variant = 22;
        scheduler.paintingChanged();
        // saveNow blocks until the save of 21 that is under way has finished, then saves 22
        // itself.
        ASSERT_TRUE(scheduler.saveNow());
        EXPECT_FALSE(scheduler.isSaving());
        EXPECT_FALSE(scheduler.hasUnsavedChanges());
        EXPECT_EQ(restoredVariant(dir.path()), 22);
        // A last change saved in the background as the app goes: the scheduler's end waits.
        painting.variant = 23;
        scheduler.paintingChanged();
        scheduler.saveInBackground();
    }
    EXPECT_EQ(restoredVariant(dir.path()), 23);
}

TEST(BackupScheduler, AFailedBackgroundSaveKeepsTheChangesUnsaved)
{
    QTemporaryDir dir;
    // A plain file where the backup folder's parent should be, so the folder cannot be created and
    // the write fails.
    const QString file = dir.filePath(QStringLiteral("not-a-folder"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Painting painting;
    BackupScheduler scheduler(file + QStringLiteral("/Documents"), painting.snapshot());
    std::optional<Result<>> result;
    QObject::connect(&scheduler, &BackupScheduler::backgroundSaveFinished,
                     [&](const Result<> &r) { result = r; });
    scheduler.paintingChanged();
    scheduler.saveInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_FALSE(result->ok());
    // Because the save failed, the change still counts as unsaved and the next save will retry it.
    EXPECT_TRUE(scheduler.hasUnsavedChanges());
}
