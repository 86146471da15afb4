/*
 * Tests the backup store: an XML property-list index, Vorla_Backup.plist, that names picture files
 * by whole path and holds the undo and redo stacks as archived bytes. The tests save fixture
 * paintings, then damage, replace or remove files and check that restore returns each readable
 * part and reports each problem. Other tests check that the clean-up removes leftovers of an
 * interrupted save and keeps unrelated files, that an unreadable index is moved into a set-aside
 * folder together with its pictures, and that writability is checked before a save.
 */
#include "BackupFixture.h"

#include "engine/RecordCoder.h"
#include "platform/PngCodec.h"
#include "platform/PropertyList.h"

#include "LockedFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using backupfixture::paintingForVariant;
using backupfixture::variantOf;

namespace {

// Gives an empty map when the index is missing or does not parse, so the checks that follow fail
// on missing keys instead of crashing.
QVariantMap readIndex(const QString &folder)
{
    QFile f(folder + QStringLiteral("/Vorla_Backup.plist"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto parsed = PropertyList::fromData(f.readAll());
    return parsed ? parsed->toMap() : QVariantMap();
}

QStringList filesIn(const QString &folder)
{
    // Includes hidden files so that temporary indexes starting with a dot are counted. The list is
    // sorted by name, so it can be compared with a sorted expectation.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The ASSERT returns only from this helper, not from the test; the test goes on after a failed
// open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(PaintingBackup, SaveThenRestoreGivesBackEveryPart)
{
    QTemporaryDir dir;
    PaintingBackup backup(dir.path());
    ASSERT_TRUE(backup.save(paintingForVariant(7)));

    QFile indexFile(dir.filePath(QStringLiteral("Vorla_Backup.plist")));
    ASSERT_TRUE(indexFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(indexFile.readAll().startsWith("<?xml")) << "the index is an XML property list";
    const QVariantMap index = readIndex(dir.path());
    // QVariantMap keys come back sorted, hence the alphabetical order. Variant 7 is odd, so
    // BgImage is present.
    EXPECT_EQ(index.keys(), (QStringList{"BgImage", "Canvas", "HistoryLayer", "RedoStack", "UndoStack"}));
    for (const char *key : {"Canvas", "BgImage", "HistoryLayer"}) {
        const QString path = index.value(QLatin1String(key)).toString();
        EXPECT_TRUE(path.startsWith(dir.path() + QLatin1Char('/'))) << key << " is a whole path";
        EXPECT_TRUE(QFile::exists(path)) << key;
    }

    const PaintingBackup::Content restored = PaintingBackup(dir.path()).restore();
    QString why;
    EXPECT_EQ(variantOf(restored, &why), 7) << qPrintable(why);
    EXPECT_TRUE(restored.problems.isEmpty()) << qPrintable(restored.problems.join(u'\n'));
}

TEST(PaintingBackup, ANewSaveRemovesTheFilesOfTheOlderOne)
{
    QTemporaryDir dir;
    PaintingBackup backup(dir.path());
    ASSERT_TRUE(backup.save(paintingForVariant(1)));
    // Variant 1 left a canvas, a background and a history layer; variant 2 writes no background.
    ASSERT_TRUE(backup.save(paintingForVariant(2))); // no background this time
    // Three files are left: the canvas, the history layer and the index. Every file of the older
    // save is gone.
    EXPECT_EQ(filesIn(dir.path()).size(), 3) << qPrintable(filesIn(dir.path()).join(u' '));
    EXPECT_EQ(readIndex(dir.path()).value(QStringLiteral("BgImage")).toString(), QString());
    EXPECT_EQ(variantOf(backup.restore()), 2);
}

TEST(PaintingBackup, NoBackupRestoresNothingQuietly)
{
    QTemporaryDir dir;
    const auto content = PaintingBackup(dir.path()).restore();
    EXPECT_TRUE(content.canvas.isNull());
    EXPECT_FALSE(content.undoStack.has_value());
    EXPECT_TRUE(content.problems.isEmpty());
}

TEST(PaintingBackup, StrayFilesOfAKilledSaveAreRemovedAndOthersKept)
{
    QTemporaryDir dir;
    PaintingBackup backup(dir.path());
    ASSERT_TRUE(backup.save(paintingForVariant(3)));
    const QStringList saved = filesIn(dir.path());
    // Each of these follows a backup naming pattern, or is a temporary index.
    // Backup_HistoryLayer.png counts as stray here because the index names another file.
    const QStringList strays = {"Backup_Canvas-abc123.png", "Backup_Bg-ff.jpg",
                                "Backup_HistoryLayer.png", ".Vorla_Backup.plist.aB12cD"};
    // Backup_Canvas-notes.txt shares the canvas prefix but not its extension, so it must be kept.
    const QStringList others = {"VorlaGallery.data", "00001.png", "Backup_Canvas-notes.txt"};
    for (const QString &name : strays + others)
        writeFile(dir.filePath(name), "x");
    // The restored content tells the clean-up which files the index still uses.
    backup.removeStrayFiles(backup.restore());
    QStringList expected = saved + others;
    expected.sort();
    EXPECT_EQ(filesIn(dir.path()), expected);
    EXPECT_EQ(variantOf(backup.restore()), 3);
}

TEST(PaintingBackup, OlderBackupsWithPlainFileNamesStillRestore)
{
    QTemporaryDir dir;
    const auto content = paintingForVariant(5);
    writeFile(dir.filePath(QStringLiteral("Backup_Canvas.png")), PngCodec::encode(content.canvas));
    writeFile(dir.filePath(QStringLiteral("Backup_HistoryLayer.png")), PngCodec::encode(content.historyLayer));
    // A lossy background is enough here, because variantOf checks only whether a background is
    // present.
    content.background.save(dir.filePath(QStringLiteral("Backup_Bg.jpg")), "JPEG", 100);
    // Whole paths from another documents folder, as after the app's folder moved.
    QVariantMap index{{"Canvas", "/old/place/Documents/Backup_Canvas.png"},
                      {"BgImage", "/old/place/Documents/Backup_Bg.jpg"},
                      {"HistoryLayer", "/old/place/Documents/Backup_HistoryLayer.png"},
                      {"UndoStack", RecordCoder::archiveStack(*content.undoStack)},
                      {"RedoStack", RecordCoder::archiveStack(*content.redoStack)}};
    // Restore has to find each picture by its file name in its own folder, since the whole paths
    // point elsewhere.
    writeFile(dir.filePath(QStringLiteral("Vorla_Backup.plist")), *PropertyList::toXml(index));
    QString why;
    EXPECT_EQ(variantOf(PaintingBackup(dir.path()).restore(), &why), 5) << qPrintable(why);
}

TEST(PaintingBackup, EachDamagedPartIsSkippedAloneAndTheRestRestores)
{
    // Which single part a case damages; the checks below expect exactly that part to be missing
    // after restore.
    enum Part { Canvas, Background, History, Undo, Redo };
    struct Case {
        const char *name;
        Part part;
        std::function<void(const QString &folder, QVariantMap &index)> damage;
    };
    // Overwrites the file that the index names, so the index itself still looks sound.
    auto replaceFile = [](const char *key, QByteArray bytes) {
        return [key, bytes](const QString &, QVariantMap &index) {
            writeFile(index.value(QLatin1String(key)).toString(), bytes);
        };
    };
    auto truncateFile = [](const char *key) {
        return [key](const QString &, QVariantMap &index) {
            QFile f(index.value(QLatin1String(key)).toString());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Keeps the first half of the file, so it still begins like a valid picture but ends
            // early.
            f.resize(f.size() / 2);
        };
    };
    const Case cases[] = {
        {"canvas file missing", Canvas,
         [](const QString &, QVariantMap &index) { QFile::remove(index.value("Canvas").toString()); }},
        {"canvas truncated", Canvas, truncateFile("Canvas")},
        {"canvas not a picture", Canvas, replaceFile("Canvas", "not a png at all")},
        {"background undecodable", Background, replaceFile("BgImage", QByteArray(100, '\xff'))},
        {"history truncated", History, truncateFile("HistoryLayer")},
        {"history path outside the folder", History,
         [](const QString &, QVariantMap &index) { index.insert("HistoryLayer", "/etc/passwd"); }},
        {"canvas key of the wrong type", Canvas,
         [](const QString &, QVariantMap &index) { index.insert("Canvas", 42); }},
        {"undo archive garbage", Undo,
         [](const QString &, QVariantMap &index) { index.insert("UndoStack", QByteArray("bplist00garbage")); }},
        {"redo archive truncated", Redo, [](const QString &, QVariantMap &index) {
             index.insert("RedoStack", index.value("RedoStack").toByteArray().left(40));
         }},
        {"undo key missing", Undo, [](const QString &, QVariantMap &index) { index.remove("UndoStack"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(PaintingBackup(dir.path()).save(paintingForVariant(4 + 1))); // odd: with background
        QVariantMap index = readIndex(dir.path());
        // A damage either edits the index map in memory or changes files on disk. The index is
        // rewritten in every case, which leaves it unchanged when only files were touched.
        c.damage(dir.path(), index);
        writeFile(dir.filePath(QStringLiteral("Vorla_Backup.plist")), *PropertyList::toXml(index));

        const auto restored = PaintingBackup(dir.path()).restore();
        // The undamaged reference: variant 5 has 1 undo record and 2 redo records.
        const auto whole = paintingForVariant(5);
        EXPECT_EQ(restored.canvas.isNull(), c.part == Canvas);
        EXPECT_EQ(restored.background.isNull(), c.part == Background);
        EXPECT_EQ(restored.historyLayer.isNull(), c.part == History);
        EXPECT_EQ(restored.undoStack.has_value(), c.part != Undo);
        EXPECT_EQ(restored.redoStack.has_value(), c.part != Redo);
        if (c.part != Canvas) {
            // An exact canvas match shows that damage to another part did not reach the canvas.
            EXPECT_EQ(restored.canvas, whole.canvas);
        }
        if (c.part != Undo) {
            // This dereference is guarded by the has_value check above in the same case.
            EXPECT_EQ(restored.undoStack->size(), whole.undoStack->size());
        }
    }
}

TEST(PaintingBackup, AnUnreadableIndexIsSetAsideWithItsFilesAndItsPictureRestored)
{
    for (const QByteArray &bytes :
         {QByteArray("garbage"), *PropertyList::toXml(QVariantList{1, 2}), QByteArray()}) {
        QTemporaryDir dir;
        ASSERT_TRUE(PaintingBackup(dir.path()).save(paintingForVariant(2)));
        const QStringList before = filesIn(dir.path());
        writeFile(dir.filePath(QStringLiteral("Vorla_Backup.plist")), bytes);
        const PaintingBackup::Content content = PaintingBackup(dir.path()).restore();
        EXPECT_FALSE(content.problems.isEmpty());
        // The picture is the one the damaged index named; its history counts as lost.
        const PaintingBackup::Content good = paintingForVariant(2);
        // Restore may hand back another pixel format, so the expected picture is converted before
        // comparing.
        EXPECT_EQ(content.canvas, good.canvas.convertToFormat(content.canvas.format()));
        // Without a readable index the stacks cannot be trusted, so the history is reported as
        // damaged.
        EXPECT_EQ(content.undoPart, PaintingBackup::Part::Damaged);
        ASSERT_FALSE(content.setAsideFolder.isEmpty());
        // Nothing the index might name is left for the clean-up or the next save to delete.
        PaintingBackup(dir.path()).removeStrayFiles(content);
        ASSERT_TRUE(PaintingBackup(dir.path()).save(paintingForVariant(3)));
        // The set-aside folder still holds every file as it was before the damage, under the same
        // names, although a clean-up and a new save ran in the main folder.
        EXPECT_EQ(filesIn(content.setAsideFolder), before);
        EXPECT_EQ(variantOf(PaintingBackup(dir.path()).restore()), 3);
    }
}

// No index beside pictures: a first save killed before its index, or an index removed. What
// decodes comes back as the painting; only the index's temporary files (provably unfinished)
// are removed, and the pictures stay until a save replaces them.
TEST(PaintingBackup, WithoutAnIndexTheNewestPictureThatDecodesIsRestored)
{
    struct Case {
        const char *name;
        std::function<void(const QString &folder)> leave;
        int restoredVariant; // -1: nothing restored
        // Whether a background must come back; only the case restoring variant 7's save has one.
        bool background;
    };
    auto killedFirstSave = [](const QString &folder) {
        // The save's pictures are written, its index never was.
        ASSERT_TRUE(PaintingBackup(folder).save(paintingForVariant(7)));
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Vorla_Backup.plist")));
    };
    const Case cases[] = {
        {"the pictures of a first save killed before its index", killedFirstSave, 7, true},
        {"a newer picture that does not decode", [&](const QString &folder) {
             killedFirstSave(folder);
             // A canvas file that does not decode, dated 60 seconds ahead so it is the newest;
             // restore must pass over it and fall back to variant 7's canvas.
             writeFile(folder + QStringLiteral("/Backup_Canvas-beef.png"), "\x89PNG\r\n\x1a\ncut");
             QFile newer(folder + QStringLiteral("/Backup_Canvas-beef.png"));
             newer.open(QIODevice::ReadWrite);
             newer.setFileTime(QDateTime::currentDateTime().addSecs(60),
                               QFileDevice::FileModificationTime);
         }, 7, true},
        {"an older plain-named picture without background", [](const QString &folder) {
             // A plain-named canvas alone. Variant 4 is even, so there is no background either.
             writeFile(folder + QStringLiteral("/Backup_Canvas.png"),
                       PngCodec::encode(paintingForVariant(4).canvas));
         }, 4, false},
        {"only a temporary index", [](const QString &folder) {
             writeFile(folder + QStringLiteral("/.Vorla_Backup.plist.aB12cD"), "<?xml");
         }, -1, false},
        {"a picture that does not decode", [](const QString &folder) {
             writeFile(folder + QStringLiteral("/Backup_Canvas-12.png"), "not a picture");
         }, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        c.leave(dir.path());
        // Every case also leaves an unfinished temporary index, which the clean-up must remove.
        writeFile(dir.filePath(QStringLiteral(".Vorla_Backup.plist.Zz9Yy8")), "<?xml partial");
        const QStringList before = filesIn(dir.path());
        PaintingBackup backup(dir.path());
        const PaintingBackup::Content content = backup.restore();
        if (c.restoredVariant < 0) {
            EXPECT_TRUE(content.canvas.isNull());
            EXPECT_TRUE(content.pictureWithoutIndex.isEmpty());
        } else {
            const PaintingBackup::Content saved = paintingForVariant(c.restoredVariant);
            EXPECT_EQ(content.canvas, saved.canvas.convertToFormat(content.canvas.format()));
            EXPECT_EQ(content.canvasPart, PaintingBackup::Part::Read);
            // pictureWithoutIndex names the file the canvas came from, and is empty when none
            // decoded.
            EXPECT_FALSE(content.pictureWithoutIndex.isEmpty());
            EXPECT_FALSE(content.problems.isEmpty()) << "said, not silent";
            // With no index there is no history to restore.
            EXPECT_FALSE(content.undoStack.has_value());
        }
        EXPECT_EQ(content.background.isNull(), !c.background);
        backup.removeStrayFiles(content);
        QStringList kept = before;
        // Only the temporary indexes start with a dot. Every picture, even one that does not
        // decode, must still be there after the clean-up.
        kept.removeIf([](const QString &name) { return name.startsWith(QLatin1Char('.')); });
        EXPECT_EQ(filesIn(dir.path()), kept);
    }
}

TEST(PaintingBackup, AFolderThatTakesNoNewFilesIsFoundBeforeASave)
{
    QTemporaryDir dir;
    // A missing folder path is created and probed without leaving a file behind.
    EXPECT_TRUE(PaintingBackup(dir.filePath(QStringLiteral("new/Documents"))).checkWritable());
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("new/Documents"))).isEmpty());
    writeFile(dir.filePath(QStringLiteral("file")), "x");
    // Under a plain file no folder can be made, so the check fails without a save being tried.
    EXPECT_FALSE(PaintingBackup(dir.filePath(QStringLiteral("file/Documents"))).checkWritable());
    testsupport::LockedFolder locked(dir.filePath(QStringLiteral("new/Documents")));
    if (!locked.isLocked())
        GTEST_SKIP() << "the file system cannot lock a folder here";
    EXPECT_FALSE(PaintingBackup(dir.filePath(QStringLiteral("new/Documents"))).checkWritable());
}
