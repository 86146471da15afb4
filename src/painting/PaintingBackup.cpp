#include "painting/PaintingBackup.h"

#include "engine/RecordCoder.h"
#include "platform/AtomicFile.h"
#include "platform/ImageDecoder.h"
#include "platform/PngCodec.h"
#include "platform/PropertyList.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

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
    // JPEG has no alpha: flatten onto white, as the board under the background is white.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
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
    if (name.isEmpty() || !backupFilePattern().match(name).hasMatch() || name.startsWith(QLatin1Char('.')))
        return {};
    return folder + QLatin1Char('/') + name;
}

std::optional<RecordStack> readStack(const QVariantMap &index, const QString &key, QStringList *problems)
{
    const QVariant value = index.value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt; // absent, or "" for no stack
    QString error;
    auto stack = RecordCoder::unarchiveStack(value.toByteArray(), &error);
    if (!stack && problems)
        problems->append(QStringLiteral("%1: %2").arg(key, error));
    return stack;
}

// The index as a dictionary, or nothing when the property list is something else.
std::optional<QVariantMap> asDictionary(const std::optional<QVariant> &value)
{
    if (!value)
        return std::nullopt;
    if (value->metaType() == QMetaType::fromType<PlistDict>())
        return value->value<PlistDict>().toVariantMap();
    if (value->typeId() == QMetaType::QVariantMap)
        return value->toMap();
    return std::nullopt;
}

} // namespace

PaintingBackup::PaintingBackup(QString folder) : m_folder(std::move(folder)) {}

bool PaintingBackup::save(const Content &content, QString *error, QString *warning)
{
    if (warning)
        warning->clear();
    QDir().mkpath(m_folder);
    const QString token = QString::number(QRandomGenerator::system()->generate64(), 16);
    QStringList written;
    auto writePart = [&](const QString &base, const QString &suffix, const QByteArray &bytes) {
        if (bytes.isEmpty()) {
            if (error)
                *error = QStringLiteral("cannot encode %1").arg(base);
            return QString();
        }
        const QString path = m_folder + QLatin1Char('/') + base + QLatin1Char('-') + token + suffix;
        if (!AtomicFile::writeNew(path, bytes, error))
            return QString();
        written.append(path);
        return path;
    };
    auto abandon = [&] {
        for (const QString &path : written)
            QFile::remove(path);
        return false;
    };

    QVariantMap index;
    index.insert(kCanvas, QString());
    index.insert(kBgImage, QString());
    index.insert(kHistoryLayer, QString());
    if (!content.canvas.isNull()) {
        const QString path = writePart(QStringLiteral("Backup_Canvas"), QStringLiteral(".png"),
                                       PngCodec::encode(content.canvas));
        if (path.isEmpty())
            return abandon();
        index.insert(kCanvas, path);
    }
    if (!content.background.isNull()) {
        const QString path = writePart(QStringLiteral("Backup_Bg"), QStringLiteral(".jpg"),
                                       encodeJpeg(content.background));
        if (path.isEmpty())
            return abandon();
        index.insert(kBgImage, path);
    }
    if (!content.historyLayer.isNull()) {
        const QString path = writePart(QStringLiteral("Backup_HistoryLayer"), QStringLiteral(".png"),
                                       PngCodec::encode(content.historyLayer));
        if (path.isEmpty())
            return abandon();
        index.insert(kHistoryLayer, path);
    }
    index.insert(kUndoStack, content.undoStack ? QVariant(RecordCoder::archiveStack(*content.undoStack))
                                               : QVariant(QString()));
    index.insert(kRedoStack, content.redoStack ? QVariant(RecordCoder::archiveStack(*content.redoStack))
                                               : QVariant(QString()));

    // The new files must be on disk, names included, before the index points at them.
    if (!written.isEmpty() && !AtomicFile::syncFolder(m_folder, error))
        return abandon();
    // Once the index is renamed into place it names the new files: from here on nothing of this
    // save may be taken back, whatever fails.
    if (!AtomicFile::write(m_folder + QLatin1Char('/') + IndexName, PropertyList::toXml(index), error,
                           warning))
        return abandon();
    QSet<QString> keep;
    for (const QString &path : written)
        keep.insert(QFileInfo(path).fileName());
    removeFilesExcept(keep);
    return true;
}

PaintingBackup::Content PaintingBackup::restore(QStringList *problems) const
{
    Content content;
    QFile file(m_folder + QLatin1Char('/') + IndexName);
    if (!file.exists())
        return content;
    auto note = [problems](const QString &text) {
        if (problems)
            problems->append(text);
    };
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIndexBytes) {
        note(QStringLiteral("the backup index cannot be read"));
        return content;
    }
    QString error;
    const std::optional<QVariantMap> parsed = asDictionary(PropertyList::fromData(file.readAll(), &error));
    if (!parsed) {
        note(QStringLiteral("the backup index is damaged: %1")
                 .arg(error.isEmpty() ? QStringLiteral("not a dictionary") : error));
        return content;
    }
    const QVariantMap &index = *parsed;

    auto readImage = [&](const QString &key) {
        const QVariant value = index.value(key);
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            return QImage();
        const QString path = resolveIndexedPath(m_folder, value);
        if (path.isEmpty()) {
            if (value.isValid())
                note(QStringLiteral("%1: not a backup file").arg(key));
            return QImage();
        }
        QString why;
        QImage image = ImageDecoder::decodeFile(path, &why);
        if (image.isNull())
            note(QStringLiteral("%1: %2").arg(key, why));
        return image;
    };
    content.canvas = readImage(kCanvas);
    content.background = readImage(kBgImage);
    content.historyLayer = readImage(kHistoryLayer);
    content.undoStack = readStack(index, kUndoStack, problems);
    content.redoStack = readStack(index, kRedoStack, problems);
    return content;
}

void PaintingBackup::removeStrayFiles() const
{
    QFile file(m_folder + QLatin1Char('/') + IndexName);
    QSet<QString> named;
    if (file.exists()) {
        // An index we cannot read may still name files someone wants back: keep everything.
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIndexBytes)
            return;
        const auto parsed = asDictionary(PropertyList::fromData(file.readAll()));
        if (!parsed)
            return;
        const QVariantMap &index = *parsed;
        for (const QString &key : {kCanvas, kBgImage, kHistoryLayer}) {
            const QString path = resolveIndexedPath(m_folder, index.value(key));
            if (!path.isEmpty())
                named.insert(QFileInfo(path).fileName());
        }
    }
    removeFilesExcept(named);
}

void PaintingBackup::removeFilesExcept(const QSet<QString> &keep) const
{
    const QDir dir(m_folder);
    bool removed = false;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (backupFilePattern().match(name).hasMatch() && !keep.contains(name))
            removed |= QFile::remove(dir.filePath(name));
    }
    if (removed)
        AtomicFile::syncFolder(m_folder);
}
