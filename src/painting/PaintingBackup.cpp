#include "painting/PaintingBackup.h"

#include "engine/RecordCoder.h"
#include "platform/AtomicFile.h"
#include "platform/DecodeBudget.h"
#include "platform/ImageDecoder.h"
#include "platform/PngCodec.h"
#include "platform/PropertyList.h"
#include "platform/RegularFileReader.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kCanvas = QStringLiteral("Canvas");
const QString kBgImage = QStringLiteral("BgImage");
const QString kHistoryLayer = QStringLiteral("HistoryLayer");
const QString kUndoStack = QStringLiteral("UndoStack");
const QString kRedoStack = QStringLiteral("RedoStack");

constexpr qint64 kMaxIndexBytes = 256LL * 1024 * 1024;

// Files a save may leave behind: the plain names of older versions, the names of one save
// ("-" and a token), and the atomic writer's temporary files for the index.
const QRegularExpression &backupFilePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(Backup_(Canvas|HistoryLayer)(-[0-9a-f]{1,32})?\\.png|"
                       "Backup_Bg(-[0-9a-f]{1,32})?\\.jpg|"
                       "\\.Vorla_Backup\\.plist\\.[A-Za-z0-9]{6})$"));
    return pattern;
}

QByteArray encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    // JPEG has no alpha: flatten onto white, as the board under the background is white. Pixel
    // for pixel: a picture at the screen's scale drawn by its points into a plain image would
    // fill only part of it.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QImage pixels = image;
        pixels.setDevicePixelRatio(1.0);
        QPainter painter(&flat);
        painter.drawImage(0, 0, pixels);
    }
    return writer.write(flat) ? bytes : QByteArray();
}

// The file an index entry names, looked up by its file name in our own folder: the folder may
// have moved since the save, and an index must not lead us to read files elsewhere.
QString resolveIndexedPath(const QString &folder, const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString name = QFileInfo(value.toString()).fileName();
    if (name.isEmpty() || !backupFilePattern().match(name).hasMatch() ||
        name.startsWith(QLatin1Char('.')))
        return {};
    return folder + QLatin1Char('/') + name;
}

std::optional<RecordStack> readStack(const QVariant &value, const QString &key,
                                     const std::optional<RecordValidator::Painting> &painting,
                                     std::int64_t *pixelBudget, PaintingBackup::Content &content,
                                     PaintingBackup::Part &part)
{
    if (value.typeId() != QMetaType::QByteArray) {
        // Absent, or "" for no stack; anything else is not what a save writes.
        if (value.isValid() &&
            !(value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
            part = PaintingBackup::Part::Damaged;
            content.problems.append(QStringLiteral("%1: not an archive").arg(key));
        }
        return std::nullopt;
    }
    QString error;
    std::optional<RecordStack> stack;
    if (painting) {
        Result<RecordValidator::Stack> read =
            RecordValidator::unarchiveStack(value.toByteArray(), *painting, pixelBudget);
        if (read) {
            for (const QString &reason : read->dropped)
                content.droppedRecords.append(QStringLiteral("%1: %2").arg(key, reason));
            stack = std::move(read.value().records);
        } else {
            error = read.error();
        }
    } else {
        Result<RecordStack> read = RecordCoder::unarchiveStack(value.toByteArray());
        if (read)
            stack = std::move(read).value();
        else
            error = read.error();
    }
    part = stack ? PaintingBackup::Part::Read : PaintingBackup::Part::Damaged;
    if (!stack)
        content.problems.append(QStringLiteral("%1: %2").arg(key, error));
    return stack;
}

qint64 maxPicturePixels(const std::optional<RecordValidator::Painting> &painting)
{
    // A picture saved at the other screen scale is stretched over the painting: up to four
    // times its pixels.
    return painting ? std::min<qint64>(ImageDecoder::MaxPixels, painting->pixelCount() * 4)
                    : ImageDecoder::MaxPixels;
}

// The index as a dictionary, or nothing when the property list is something else.
std::optional<QVariantMap> asDictionary(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<PlistDict>())
        return value.value<PlistDict>().toVariantMap();
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    return std::nullopt;
}

} // namespace

PaintingBackup::PaintingBackup(QString folder) : m_folder(std::move(folder))
{}

Result<> PaintingBackup::save(const Content &content)
{
    QDir().mkpath(m_folder);
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 16);
    QStringList written;
    auto writePart = [&](const QString &base, const QString &suffix,
                         const QByteArray &bytes) -> Result<QString> {
        if (bytes.isEmpty())
            return fail(QStringLiteral("cannot encode %1").arg(base));
        const QString path = m_folder + QLatin1Char('/') + base + QLatin1Char('-') + token + suffix;
        if (const Result<> done = AtomicFile::writeNew(path, bytes); !done)
            return fail(done.error());
        written.append(path);
        return path;
    };
    auto abandon = [&](const QString &error) -> Result<> {
        for (const QString &path : written)
            QFile::remove(path);
        return fail(error);
    };

    QVariantMap index;
    index.insert(kCanvas, QString());
    index.insert(kBgImage, QString());
    index.insert(kHistoryLayer, QString());
    // The pictures, in this order; one that is not there stays an empty name in the index.
    const struct {
        const QString &key;
        const QImage &image;
        QString name;
        QString suffix;
        QByteArray (*encode)(const QImage &);
    } pictures[] = {
        {kCanvas, content.canvas, QStringLiteral("Backup_Canvas"), QStringLiteral(".png"),
         [](const QImage &image) { return PngCodec::encode(image); }},
        {kBgImage, content.background, QStringLiteral("Backup_Bg"), QStringLiteral(".jpg"),
         &encodeJpeg},
        {kHistoryLayer, content.historyLayer, QStringLiteral("Backup_HistoryLayer"),
         QStringLiteral(".png"), [](const QImage &image) { return PngCodec::encode(image); }},
    };
    for (const auto &picture : pictures) {
        if (picture.image.isNull())
            continue;
        const Result<QString> path =
            writePart(picture.name, picture.suffix, picture.encode(picture.image));
        if (!path)
            return abandon(path.error());
        index.insert(picture.key, *path);
    }
    index.insert(kUndoStack, content.undoStack
                                 ? QVariant(RecordCoder::archiveStack(*content.undoStack))
                                 : QVariant(QString()));
    index.insert(kRedoStack, content.redoStack
                                 ? QVariant(RecordCoder::archiveStack(*content.redoStack))
                                 : QVariant(QString()));

    // The new files must be on disk, names included, before the index points at them.
    if (!written.isEmpty()) {
        if (const Result<> synced = AtomicFile::syncFolder(m_folder); !synced)
            return abandon(synced.error());
    }
    const Result<QByteArray> xml = PropertyList::toXml(index);
    if (!xml)
        return abandon(xml.error());
    // Once the index is renamed into place it names the new files: from here on nothing of this
    // save may be taken back, whatever fails. Its warning is the save's.
    Result<> saved = AtomicFile::write(m_folder + QLatin1Char('/') + IndexName, *xml);
    if (!saved)
        return abandon(saved.error());
    QSet<QString> keep;
    for (const QString &path : written)
        keep.insert(QFileInfo(path).fileName());
    removeFilesExcept(keep);
    return saved;
}

qint64 PaintingBackup::maxIndexBytes(const RecordValidator::Painting &painting)
{
    // Ten records whose pictures cover the painting with pixels PNG cannot compress, and room
    // for the rest of the index.
    return std::min<qint64>(kMaxIndexBytes, painting.pixelCount() * 4 * 11 + (1 << 20));
}

PaintingBackup::Content
PaintingBackup::restore(const std::optional<RecordValidator::Painting> &painting) const
{
    Content content = restorePicture(painting);
    restoreHistory(content, painting);
    return content;
}

namespace {

// A picture the index names, decoded within the budget; part tells how it came back.
QImage readIndexedImage(const QString &folder, const QVariant &value, const QString &key,
                        qint64 maxPixels, DecodeBudget &budget, PaintingBackup::Content &content,
                        PaintingBackup::Part &part)
{
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return QImage();
    part = PaintingBackup::Part::Damaged;
    const QString path = resolveIndexedPath(folder, value);
    if (path.isEmpty()) {
        content.problems.append(QStringLiteral("%1: not a backup file").arg(key));
        return QImage();
    }
    Result<QImage, ImageDecoder::Failure> image = ImageDecoder::readFile(path, maxPixels, &budget);
    if (!image) {
        content.problems.append(QStringLiteral("%1: %2").arg(key, image.error()));
        return QImage();
    }
    part = PaintingBackup::Part::Read;
    return std::move(image).value();
}

} // namespace

PaintingBackup::Content
PaintingBackup::restorePicture(const std::optional<RecordValidator::Painting> &painting) const
{
    Content content;
    const Result<QByteArray, RegularFileReader::Status> file =
        RegularFileReader::read(m_folder + QLatin1Char('/') + IndexName,
                                painting ? maxIndexBytes(*painting) : kMaxIndexBytes);
    if (file.kind() == RegularFileReader::Status::Missing)
        return restoreWithoutIndex(painting);
    if (!file.ok())
        return restoreFromSetAside(painting, file.error());
    const Result<QVariant> tree = PropertyList::fromData(*file);
    if (!tree)
        return restoreFromSetAside(painting, tree.error());
    const std::optional<QVariantMap> parsed = asDictionary(*tree);
    if (!parsed)
        return restoreFromSetAside(painting, QStringLiteral("not a dictionary"));
    const QVariantMap &index = *parsed;
    content.indexedFiles.emplace();
    for (const QString &key : {kCanvas, kBgImage, kHistoryLayer}) {
        const QString path = resolveIndexedPath(m_folder, index.value(key));
        if (!path.isEmpty())
            content.indexedFiles->insert(QFileInfo(path).fileName());
    }

    // The two pictures here and the history layer later, each at most maxPixels, and no more
    // between them.
    const qint64 maxPixels = maxPicturePixels(painting);
    DecodeBudget pictureBytes(2 * maxPixels * 4);
    Part backgroundPart = Part::Absent;
    content.canvas = readIndexedImage(m_folder, index.value(kCanvas), kCanvas, maxPixels,
                                      pictureBytes, content, content.canvasPart);
    content.background = readIndexedImage(m_folder, index.value(kBgImage), kBgImage, maxPixels,
                                          pictureBytes, content, backgroundPart);
    content.pendingHistory = Content::PendingHistory{
        index.value(kHistoryLayer), index.value(kUndoStack), index.value(kRedoStack)};
    return content;
}

void PaintingBackup::restoreHistory(Content &content,
                                    const std::optional<RecordValidator::Painting> &painting) const
{
    if (!content.pendingHistory)
        return;
    const Content::PendingHistory pending = std::move(*content.pendingHistory);
    content.pendingHistory.reset();
    const qint64 maxPixels = maxPicturePixels(painting);
    DecodeBudget pictureBytes(maxPixels * 4);
    content.historyLayer = readIndexedImage(m_folder, pending.historyLayer, kHistoryLayer,
                                            maxPixels, pictureBytes, content,
                                            content.historyLayerPart);
    std::int64_t budget = painting ? painting->pixelCount() * PicturesPerRestore : 0;
    content.undoStack =
        readStack(pending.undoStack, kUndoStack, painting, &budget, content, content.undoPart);
    content.redoStack =
        readStack(pending.redoStack, kRedoStack, painting, &budget, content, content.redoPart);
}

PaintingBackup::Content
PaintingBackup::restoreFromSetAside(const std::optional<RecordValidator::Painting> &painting,
                                    const QString &why) const
{
    Content content;
    content.canvasPart = Part::Damaged;
    content.historyLayerPart = Part::Damaged;
    content.undoPart = Part::Damaged;
    content.redoPart = Part::Damaged;
    auto note = [&content](const QString &text) { content.problems.append(text); };
    note(QStringLiteral("the backup index cannot be read: %1").arg(why));

    // Out of the way of the stray clean-up and of the next save, which would delete the
    // pictures an unreadable index may name.
    const QDir dir(m_folder);
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside;
    for (int i = 0; i < 100 && aside.isEmpty(); ++i) {
        const QString name = QStringLiteral("Damaged backup %1%2")
                                 .arg(stamp, i ? QStringLiteral("-%1").arg(i) : QString());
        if (dir.mkdir(name))
            aside = dir.filePath(name);
    }
    if (aside.isEmpty()) {
        note(QStringLiteral("cannot make a folder to keep the damaged backup in %1").arg(m_folder));
        return content;
    }
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name == IndexName || backupFilePattern().match(name).hasMatch()) {
            if (!QFile::rename(dir.filePath(name), aside + QLatin1Char('/') + name))
                note(QStringLiteral("cannot move %1 aside").arg(name));
        }
    }
    // The pictures are moved whether or not the folder reaches the disk now.
    static_cast<void>(AtomicFile::syncFolder(m_folder));
    content.setAsideFolder = aside;
    note(QStringLiteral("the damaged backup was moved to %1").arg(aside));

    // The newest picture of the painting that still decodes.
    const QDir kept(aside);
    // A folder of many large pictures that do not decode costs no more than a few pictures.
    DecodeBudget pictureBytes(3 * maxPicturePixels(painting) * 4);
    const QFileInfoList candidates = kept.entryInfoList({QStringLiteral("Backup_Canvas*.png")},
                                                        QDir::Files | QDir::System, QDir::Time);
    for (const QFileInfo &candidate : candidates) {
        Result<QImage, ImageDecoder::Failure> image =
            ImageDecoder::readFile(candidate.filePath(), maxPicturePixels(painting), &pictureBytes);
        if (image) {
            content.canvas = std::move(image).value();
            content.canvasPart = Part::Read;
            note(QStringLiteral("restored the picture %1").arg(candidate.fileName()));
            break;
        }
    }
    return content;
}

PaintingBackup::Content
PaintingBackup::restoreWithoutIndex(const std::optional<RecordValidator::Painting> &painting) const
{
    Content content;
    content.indexedFiles.emplace();
    const QDir dir(m_folder);
    // Without an index only the index's own temporary files are provably unfinished writes:
    // every picture is kept, the stray clean-up removes nothing else.
    QStringList canvases;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(QLatin1Char('.')) || !backupFilePattern().match(name).hasMatch())
            continue;
        content.indexedFiles->insert(name);
        if (name.startsWith(QStringLiteral("Backup_Canvas")))
            canvases.append(name);
    }
    if (canvases.isEmpty())
        return content;

    // The newest that decodes; the background saved with it has the same name after its stem.
    const qint64 maxPixels = maxPicturePixels(painting);
    std::sort(canvases.begin(), canvases.end(), [&dir](const QString &a, const QString &b) {
        return QFileInfo(dir.filePath(a)).lastModified() > QFileInfo(dir.filePath(b)).lastModified();
    });
    for (const QString &name : canvases) {
        Result<QImage, ImageDecoder::Failure> image =
            ImageDecoder::readFile(dir.filePath(name), maxPixels);
        if (!image) {
            content.problems.append(
                QStringLiteral("no backup index; %1 cannot be read: %2").arg(name, image.error()));
            continue;
        }
        content.canvas = std::move(image).value();
        content.canvasPart = Part::Read;
        content.pictureWithoutIndex = name;
        content.problems.append(
            QStringLiteral("no backup index; restored the picture %1 without its history").arg(name));
        const QString save = name.mid(int(qstrlen("Backup_Canvas"))).chopped(4);
        const QString background = QStringLiteral("Backup_Bg%1.jpg").arg(save);
        if (dir.exists(background)) {
            Result<QImage, ImageDecoder::Failure> bg =
                ImageDecoder::readFile(dir.filePath(background), maxPixels);
            if (bg)
                content.background = std::move(bg).value();
            else
                content.problems.append(
                    QStringLiteral("%1 cannot be read: %2").arg(background, bg.error()));
        }
        break;
    }
    return content;
}

Result<> PaintingBackup::checkWritable() const
{
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("cannot make the folder %1").arg(m_folder));
    // Named like the index's temporary files, which the stray clean-up removes should this
    // probe be killed before it is gone.
    QByteArray probe = (m_folder + QStringLiteral("/.") + IndexName + QStringLiteral(".XXXXXX")).toLocal8Bit();
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("cannot create files in %1: %2")
                        .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    ::unlink(probe.constData());
    return {};
}

void PaintingBackup::removeStrayFiles(const Content &restored) const
{
    // An index we could not read may still name files someone wants back: keep everything.
    if (restored.indexedFiles)
        removeFilesExcept(*restored.indexedFiles);
}

void PaintingBackup::removeFilesExcept(const QSet<QString> &keep) const
{
    const QDir dir(m_folder);
    bool removed = false;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (backupFilePattern().match(name).hasMatch() && !keep.contains(name))
            removed |= QFile::remove(dir.filePath(name));
    }
    // Leftovers that come back after a power cut are removed again by the next clean-up.
    if (removed)
        static_cast<void>(AtomicFile::syncFolder(m_folder));
}
