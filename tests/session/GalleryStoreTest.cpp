/*
 * Tests GalleryStore in a temporary folder. The areas covered are the binary-plist keyed archive
 * that holds the ordered list of entry names, how new names are drawn, and how entry files are
 * written, read and deleted. Other tests cover how the store recovers when the index is missing,
 * damaged or not a regular file. Tests set the random source with setRandomSource and sequence, so
 * every drawn name is known in advance. Helpers from the gallery fixture fill a store with
 * entries, list a folder's files and lock a folder against writing, and many checks compare the
 * index the store returns with the files left on disk.
 */
#include "session/GalleryStore.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PropertyList.h"

#include "GalleryFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>

using namespace gallerytest;

namespace {

class Store : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Returns an empty array when the file cannot be opened, so a missing file compares equal to
    // empty bytes.
    QByteArray bytes(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before store so the folder exists when the store is built on its path.
    QTemporaryDir dir;
    GalleryStore store{dir.path()};
};

} // namespace

TEST_F(Store, IndexIsAKeyedArchiveOfAMutableArrayOfNames)
{
    const QStringList names{QStringLiteral("12345"), QStringLiteral("10000"),
                            QStringLiteral("99998")};
    // The archive is walked by hand. $top.root is a UID indexing $objects, and that object's
    // $class UID indexes the class record. NS.objects lists the UIDs of the name strings in the
    // order they were written.
    const QByteArray data = GalleryStore::archiveIndex(names);
    const Result<QVariant> tree = PropertyList::fromData(data);
    ASSERT_TRUE(tree.ok());
    const QVariantMap top = tree->toMap();
    EXPECT_EQ(top.value(QStringLiteral("$archiver")).toString(), QStringLiteral("NSKeyedArchiver"));
    const QVariantList objects = top.value(QStringLiteral("$objects")).toList();
    const PlistUid root =
        top.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root")).value<PlistUid>();
    const QVariantMap array = objects.value(qsizetype(root.value)).toMap();
    const PlistUid cls = array.value(QStringLiteral("$class")).value<PlistUid>();
    EXPECT_EQ(
        objects.value(qsizetype(cls.value)).toMap().value(QStringLiteral("$classname")).toString(),
        QStringLiteral("NSMutableArray"));
    QStringList stored;
    for (const QVariant &ref : array.value(QStringLiteral("NS.objects")).toList())
        stored << objects.value(qsizetype(ref.value<PlistUid>().value)).toString();
    EXPECT_EQ(stored, names);
    EXPECT_EQ(GalleryStore::unarchiveIndex(data), names);
    // An empty list round-trips to an empty list, not to a failure.
    EXPECT_EQ(GalleryStore::unarchiveIndex(GalleryStore::archiveIndex({})), QStringList());
}

TEST_F(Store, MissingIndexIsAnEmptyGallery)
{
    // A missing index reads as success with no value, and entries() treats that as an empty
    // gallery.
    EXPECT_FALSE(store.readIndex()->has_value());
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(store.indexPath())) << "reading writes nothing";
}

TEST_F(Store, NamesComeFromTheRandomSourceAndAreDrawnAgainOnAClash)
{
    struct Case {
        std::deque<quint32> draws;
        QStringList index;
        QString expected;
    };
    // The expected names follow 10000 + draw % 89999, which gives names 10000 to 99998. A draw of
    // 89999 wraps to 10000, and 0xFFFFFFFF % 89999 is 35017, which gives 45017. A name already in
    // the index is drawn again, so {5, 5, 6} against 10005 rejects two draws and yields 10006.
    const Case cases[] = {
        {{0}, {}, QStringLiteral("10000")},
        {{89998}, {}, QStringLiteral("99998")},
        {{89999}, {}, QStringLiteral("10000")}, // 99999 is never a name
        {{0xFFFFFFFFu}, {}, QString::number(10000 + 0xFFFFFFFFu % 89999)},
        {{5, 5, 6}, {QStringLiteral("10005")}, QStringLiteral("10006")},
        {{1, 2, 3}, {QStringLiteral("10001"), QStringLiteral("10002")}, QStringLiteral("10003")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        store.setRandomSource(sequence(c.draws));
        EXPECT_EQ(store.chooseName(c.index), c.expected);
    }
    // Files of a name that is not in the index (left by a replaced index) are not overwritten.
    QFile stray(path(QStringLiteral("10007.png")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // With 10007.png on disk and an empty index, draw 7 is rejected because of the file alone, and
    // draw 8 gives 10008.
    store.setRandomSource(sequence({7, 8}));
    EXPECT_EQ(store.chooseName({}), QStringLiteral("10008"));
}

TEST_F(Store, SavedEntryIsLastWithItsFilesAndNoBackgroundFileWithoutBackground)
{
    fill(store, 2);
    // The two draws name the two new entries, but only the first, 10500, is checked by value.
    store.setRandomSource(sequence({500, 501}));
    const Result<QString> added =
        store.addEntry(picture({32, 48}, Qt::red), QImage(), picture({8, 12}, Qt::gray));
    ASSERT_TRUE(added.ok()) << qPrintable(added.error());
    const QString plain = *added;
    EXPECT_EQ(plain, QStringLiteral("10500"));
    const QImage bg = picture({40, 30}, Qt::blue);
    const Result<QString> addedWithBg =
        store.addEntry(picture({32, 48}, Qt::red), bg, picture({8, 12}, Qt::gray));
    ASSERT_TRUE(addedWithBg.ok()) << qPrintable(addedWithBg.error());
    const QString withBg = *addedWithBg;

    const QStringList index = store.entries();
    ASSERT_EQ(index.size(), 4);
    EXPECT_EQ(index.at(2), plain);
    EXPECT_EQ(index.last(), withBg) << "the newest entry comes last";

    // A null background leaves no background file and reads back as a null image.
    EXPECT_FALSE(QFile::exists(store.backgroundPath(plain)));
    EXPECT_TRUE(store.background(plain).isNull());
    // QImageReader checks formats by file content: PNG for the painting, JPEG for the thumbnail
    // and the background.
    EXPECT_EQ(QImageReader(store.paintingPath(plain)).format(), "png");
    EXPECT_EQ(QImageReader(store.thumbPath(plain)).format(), "jpeg");
    EXPECT_EQ(QImageReader(store.backgroundPath(withBg)).format(), "jpeg");
    EXPECT_EQ(store.background(withBg).size(), QSize(40, 30))
        << "the background keeps its own size";
    EXPECT_EQ(store.painting(withBg, 1.0).pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(Store, NinetyNineEntriesTakeOneMoreAndThenTheGalleryIsFull)
{
    QStringList names;
    for (int i = 0; i < 99; ++i)
        names << QString::number(20000 + i);
    // Writing the index directly gives 99 entries without picture files; one more save reaches
    // 100, where isFull turns true.
    ASSERT_TRUE(store.writeIndex(names));
    EXPECT_FALSE(store.isFull());
    ASSERT_EQ(fill(store, 1).size(), 1);
    EXPECT_EQ(store.entries().size(), 100);
    EXPECT_TRUE(store.isFull());
}

TEST_F(Store, DeletingRemovesFilesAndNameAndTheLastLeavesAnEmptyArchive)
{
    struct Case {
        int position; // in an index of three; -1 for the only entry of one
        const char *why;
    };
    for (const Case c : {Case{0, "first"}, Case{1, "middle"}, Case{2, "last"}, Case{-1, "only"}}) {
        SCOPED_TRACE(c.why);
        QTemporaryDir folder;
        GalleryStore s(folder.path());
        // Each case gets its own folder and store, so earlier deletions cannot affect later cases;
        // position -1 selects index 0 of a one-entry gallery.
        const QStringList names = fill(s, c.position < 0 ? 1 : 3);
        const QString victim = names.at(std::max(c.position, 0));
        QStringList index = s.entries();
        // deleteEntry updates the caller's list in place as well as the index file.
        ASSERT_TRUE(s.deleteEntry(index, victim));
        QStringList expected = names;
        expected.removeAll(victim);
        EXPECT_EQ(index, expected);
        EXPECT_EQ(s.entries(), expected);
        EXPECT_TRUE(s.readIndex()->has_value()) << "the index stays, an empty archive at the end";
        EXPECT_FALSE(QFile::exists(s.paintingPath(victim)));
        EXPECT_FALSE(QFile::exists(s.thumbPath(victim)));
        // The count is one index file plus a painting and a thumbnail for each remaining entry, so
        // deleting the only entry leaves just the index.
        EXPECT_EQ(filesIn(folder.path()).size(), 1 + 2 * expected.size());
    }
}

TEST_F(Store, UnreadableIndexIsKeptAsideAndTheGalleryRebuiltWithoutLoss)
{
    const QStringList names = fill(store, 4);
    // Saved in this order, a minute apart; the names themselves say nothing about the order.
    const QStringList order{names[2], names[0], names[3], names[1]};
    // Modification times start an hour back and step by 60 s, so the painting files' times alone
    // give the saving order.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < order.size(); ++i) {
        QFile file(store.paintingPath(order[i]));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(start.addSecs(60 * i), QFileDevice::FileModificationTime));
    }
    // A painting whose picture is gone cannot come back; its thumbnail alone is no entry.
    QFile::remove(store.paintingPath(order[3]));
    // The bytes start like a binary plist but are not one, so the index parses as damaged rather
    // than missing.
    const QByteArray damaged = "bplist00 this is not what it seems";
    QFile index(store.indexPath());
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    index.write(damaged);
    index.close();

    // The rebuilt list holds the three entries whose painting file remains, ordered by
    // modification time, and comes with a non-empty warning.
    const Result<std::optional<QStringList>> read = store.readIndex();
    ASSERT_TRUE(read.ok() && read->has_value());
    EXPECT_EQ(**read, order.mid(0, 3));
    EXPECT_FALSE(read.warning().isEmpty());
    EXPECT_EQ(bytes(GalleryStore::DamagedIndexName), damaged) << "the damaged index is kept";
    EXPECT_EQ(GalleryStore::unarchiveIndex(bytes(GalleryStore::IndexName)), order.mid(0, 3))
        << "the rebuilt index is written";

    // The next save keeps every earlier painting.
    store.setRandomSource(sequence({777}));
    ASSERT_TRUE(store.addEntry(picture({32, 48}, Qt::red), QImage(), picture({8, 12}, Qt::gray)));
    EXPECT_EQ(store.entries(), order.mid(0, 3) << QStringLiteral("10777"));
}

TEST_F(Store, IndexNamesThatAreNoEntryNamesAreLeftOut)
{
    // When entries are read, only five-digit names from 10000 to 99998 survive; the path, the
    // four-digit name and 99999 are dropped.
    ASSERT_TRUE(store.writeIndex({QStringLiteral("10001"), QStringLiteral("../../etc/passwd"),
                                  QStringLiteral("1234"), QStringLiteral("99999"),
                                  QStringLiteral("20002")}));
    EXPECT_EQ(store.entries(), (QStringList{QStringLiteral("10001"), QStringLiteral("20002")}));
}

TEST_F(Store, SaveIntoAReadOnlyFolderFailsAndWritesNothing)
{
    const QStringList names = fill(store, 2);
    const QStringList before = filesIn(dir.path());
    const QByteArray indexBefore = bytes(GalleryStore::IndexName);
    // LockedFolder makes the folder read-only; the test is skipped where that cannot take effect.
    LockedFolder lock(dir.path());
    if (!lock.isLocked())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    store.setRandomSource(sequence({42}));
    // The save includes a background, so every kind of entry file would be written; afterwards the
    // folder's file list and the index bytes must match what was there before.
    const Result<QString> added = store.addEntry(
        picture({32, 48}, Qt::red), picture({32, 48}, Qt::blue), picture({8, 12}, Qt::gray));
    EXPECT_FALSE(added.ok());
    EXPECT_FALSE(added.error().isEmpty());
    EXPECT_EQ(filesIn(dir.path()), before);
    EXPECT_EQ(bytes(GalleryStore::IndexName), indexBefore);

    // Deleting fails the same way and keeps the entry whole.
    QStringList index = store.entries();
    // A failed deleteEntry leaves both the caller's list and the painting file as they were.
    EXPECT_FALSE(store.deleteEntry(index, names[0]).ok());
    EXPECT_EQ(index, names);
    EXPECT_TRUE(QFile::exists(store.paintingPath(names[0])));
}

// Whatever lies at the index's name, the gallery opens at once with every painting whose files
// are there, and what was there is kept aside as it was (never read, never followed).
TEST_F(Store, HostileIndexFilesAreSetAsideUnreadAndTheGalleryRebuilt)
{
    // A valid index kept in another folder lets the test show later that a link to it is neither
    // followed nor written.
    QTemporaryDir elsewhere;
    const QString validIndex = elsewhere.filePath(QStringLiteral("index"));
    {
        QFile f(validIndex);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GalleryStore::archiveIndex({QStringLiteral("20000")}));
    }
    // Each case replaces the index with something other than a readable regular file. The cases
    // are a FIFO, whose open for reading would block, links to a device and to a valid index, and
    // a regular file one byte past MaxIndexBytes.
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        bool isLink;
    } cases[] = {
        {"FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p), 0600), 0); },
         false},
        {"link to /dev/zero",
         [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }, true},
        {"link to an index elsewhere",
         [&](const QString &p) { ASSERT_TRUE(QFile::link(validIndex, p)); }, true},
        {"oversized",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(GalleryStore::MaxIndexBytes + 1));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        // Each case uses a fresh folder; fill writes an index, which is then removed so c.make can
        // put its own file in its place.
        GalleryStore s(folder.path());
        const QStringList names = fill(s, 2);
        ASSERT_TRUE(QFile::remove(s.indexPath()));
        c.make(s.indexPath());

        const Result<std::optional<QStringList>> read = s.readIndex();
        ASSERT_TRUE(read.ok() && read->has_value());
        // The rebuilt list equals the two filled names, not the 20000 of the linked index, which
        // shows the link was not read.
        EXPECT_EQ(**read, names);
        EXPECT_FALSE(read.warning().isEmpty());
        const QFileInfo aside(folder.filePath(GalleryStore::DamagedIndexName));
        EXPECT_EQ(aside.isSymLink(), c.isLink) << "kept aside as it was";
        // exists() follows links, so a link passes through isSymLink instead.
        EXPECT_TRUE(aside.isSymLink() || aside.exists());
        EXPECT_FALSE(QFileInfo(s.indexPath()).isSymLink());
        EXPECT_EQ(s.entries(), names) << "the rebuilt index is a plain file that reads back";
        // A second read finds the rebuilt plain index and gives no warning.
        EXPECT_TRUE(s.readIndex().warning().isEmpty());
    }
    QFile f(validIndex);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(GalleryStore::unarchiveIndex(f.readAll()), QStringList{QStringLiteral("20000")})
        << "the target of a link is never written";
}

// The gallery never writes pictures larger than the largest screen: a larger one is refused by
// its header, not decoded.
TEST_F(Store, PicturesLargerThanTheGalleryWritesAreRefused)
{
    // The limits checked are 144×216 for thumbnails and 640×1136 for paintings; one row over
    // either, or anything larger, reads as a null image.
    struct Case {
        const char *name;
        QSize pixels;
        bool thumb;
        bool read;
    } cases[] = {
        {"largest thumbnail", {144, 216}, true, true},
        {"thumbnail one row too tall", {144, 217}, true, false},
        {"huge thumbnail", {3000, 3000}, true, false},
        {"largest painting", {640, 1136}, false, true},
        {"painting too large", {1136, 1136}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("12345");
        // Every case overwrites the same name's file, saving thumbnails as JPEG and paintings as
        // PNG, the formats the store writes.
        QImage image(c.pixels, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(c.thumb ? store.thumbPath(name) : store.paintingPath(name),
                               c.thumb ? "JPEG" : "PNG"));
        const QImage read = c.thumb ? store.thumbnail(name, 1.0) : store.painting(name, 1.0);
        EXPECT_EQ(!read.isNull(), c.read);
    }
    // Nor is anything read that is not a file: the list opens at once.
    const QString fifo = store.thumbPath(QStringLiteral("12346"));
    // A FIFO at a thumbnail path and a link to /dev/zero at a painting path must both give null
    // images, without blocking or reading endlessly.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo), 0600), 0);
    EXPECT_TRUE(store.thumbnail(QStringLiteral("12346"), 1.0).isNull());
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/dev/zero"), store.paintingPath(QStringLiteral("12346"))));
    EXPECT_TRUE(store.painting(QStringLiteral("12346"), 1.0).isNull());
}

TEST_F(Store, StrayFilesOfKilledSavesGoOnlyByAnIndexReadAsItIs)
{
    const QStringList names = fill(store, 2);
    // The strays are files of names missing from the index, including a background file, and
    // hidden temporary copies whose names end in a six-character suffix.
    const QStringList strays{
        QStringLiteral("54321.png"),         QStringLiteral("54321.thumb"),
        QStringLiteral("54322.bg"),          QStringLiteral(".VorlaGallery.data.a1B2c3"),
        QStringLiteral(".54321.png.Zz9yY8"), QStringLiteral(".10000.thumb.q1w2e3"),
    };
    // Not the gallery's: another part of the app's, the user's, or names it never gives.
    const QStringList others{
        QStringLiteral("Vorla_Backup.plist"),
        QStringLiteral("notes.txt"),
        QStringLiteral("99999.png"),
        QStringLiteral("123456.png"),
        QStringLiteral(".VorlaGallery.data.toolong7"),
    };
    const auto make = [this](const QStringList &files) {
        for (const QString &name : files) {
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    };
    // kept holds the files fill made before any stray exists; all adds the strays and the others.
    const QStringList kept = filesIn(dir.path());
    make(strays);
    make(others);
    const QStringList all = filesIn(dir.path());

    // No index, then a damaged one: nothing proves the strays unwanted.
    const QByteArray index = bytes(GalleryStore::IndexName);
    ASSERT_TRUE(QFile::remove(store.indexPath()));
    // Without an index nothing is removed, and the only file gone is the index itself, so the
    // folder holds one file fewer than all.
    EXPECT_EQ(store.removeStrayFiles(), QStringList());
    EXPECT_EQ(filesIn(dir.path()).size(), all.size() - 1);
    {
        QFile f(store.indexPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("damaged");
    }
    // A damaged index also removes nothing.
    EXPECT_EQ(store.removeStrayFiles(), QStringList());
    // Files that the damaged read left behind and that were not there before are removed by hand,
    // so the final check sees only the planned files.
    for (const QString &name : filesIn(dir.path()))
        if (!all.contains(name)) {
            ASSERT_TRUE(QFile::remove(path(name)));
        }
    {
        QFile f(store.indexPath());
        // Truncate drops whatever the damaged read left at the index path before the original
        // bytes go back.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(index);
    }

    // With the original index back, exactly the strays go, the entries stay and the index bytes
    // are not rewritten.
    QStringList removed = store.removeStrayFiles();
    removed.sort();
    QStringList expected = strays;
    expected.sort();
    EXPECT_EQ(removed, expected);
    QStringList left = kept + others;
    left.sort();
    EXPECT_EQ(filesIn(dir.path()), left);
    EXPECT_EQ(store.entries(), names);
    EXPECT_EQ(bytes(GalleryStore::IndexName), index);
}
