#include "session/GalleryStore.h"

#include "platform/AtomicFile.h"
#include "platform/ImageDecoder.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PropertyList.h"
#include "platform/RegularFileReader.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kRootKey = QStringLiteral("root");
const QStringList kMutableArrayClasses{QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"),
                                       QStringLiteral("NSObject")};
constexpr quint32 kFirstName = 10000;
constexpr quint32 kNameRange = 89999;
// The index can never hold this many names; a source that keeps repeating itself must not
// hang the app.
constexpr int kMaxDraws = 1'000'000;

QByteArray encodeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency: what is transparent shows the white board it lay on.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QImage source = image;
        source.setDevicePixelRatio(1.0);
        QPainter painter(&flat);
        painter.drawImage(0, 0, source);
    }
    if (!flat.save(&buffer, "JPEG", quality))
        return {};
    return bytes;
}

QByteArray encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QImage readImage(const QString &path, qreal scale, qint64 maxPixels)
{
    if (!QFileInfo::exists(path))
        return {};
    // Refused by the header before anything is decoded: a few hundred huge thumbnails would
    // otherwise take minutes and gigabytes to open the list.
    Result<QImage, ImageDecoder::Failure> decoded = ImageDecoder::readFile(path, maxPixels);
    if (!decoded) {
        qWarning("gallery: %s", qPrintable(decoded.error()));
        return {};
    }
    QImage image = std::move(decoded).value();
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

GalleryStore::GalleryStore(const QString &folder)
    : m_folder(QDir::cleanPath(folder)),
      m_random([] { return QRandomGenerator::global()->generate(); })
{}

QString GalleryStore::indexPath() const
{
    return m_folder + QLatin1Char('/') + IndexName;
}

QString GalleryStore::paintingPath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

QString GalleryStore::backgroundPath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".bg");
}

QString GalleryStore::thumbPath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".thumb");
}

bool GalleryStore::existInArray(const QStringList &array, const QString &file)
{
    return array.contains(file);
}

bool GalleryStore::isEntryName(const QString &name)
{
    if (name.size() != 5)
        return false;
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const uint value = name.toUInt();
    return value >= kFirstName && value < kFirstName + kNameRange;
}

QByteArray GalleryStore::archiveIndex(const QStringList &names)
{
    KeyedArchiver archiver;
    QList<PlistUid> elements;
    elements.reserve(names.size());
    for (const QString &name : names)
        elements.append(archiver.addString(name));
    archiver.encodeArray(kRootKey, elements, kMutableArrayClasses);
    return archiver.encodedData();
}

Result<QStringList> GalleryStore::unarchiveIndex(const QByteArray &data)
{
    KeyedUnarchiver unarchiver(data);
    const std::optional<QList<PlistUid>> elements = unarchiver.decodeArray(kRootKey);
    if (unarchiver.hasError())
        return fail(unarchiver.errorString());
    // An archive whose root is nothing is an empty gallery, as an earlier version may write.
    if (!elements)
        return QStringList();
    // The unarchiver has checked every reference; the strings are read from the objects table.
    const Result<QVariant> tree = PropertyList::fromData(data);
    const QVariantList objects =
        tree ? tree->toMap().value(QStringLiteral("$objects")).toList() : QVariantList();
    QStringList names;
    names.reserve(elements->size());
    for (const PlistUid uid : *elements) {
        const QVariant object = objects.value(static_cast<qsizetype>(uid.value));
        if (object.typeId() != QMetaType::QString)
            return fail(QStringLiteral("entry %1 of the index is not a name").arg(names.size()));
        names.append(object.toString());
    }
    return names;
}

Result<std::optional<QStringList>> GalleryStore::readIndex() const
{
    // Whatever lies at the index's name is read without trust: a FIFO would block the app for
    // good and a link to a device would fill its memory.
    Result<QByteArray, RegularFileReader::Status> file =
        RegularFileReader::read(indexPath(), MaxIndexBytes);
    switch (file.kind()) {
    case RegularFileReader::Status::Read:
        break;
    case RegularFileReader::Status::Missing:
        return std::optional<QStringList>();
    case RegularFileReader::Status::NotRegular:
    case RegularFileReader::Status::TooLarge:
        return recover(std::nullopt,
                       QStringLiteral("the gallery index cannot be read (%1)").arg(file.error()));
    case RegularFileReader::Status::Failed: {
        // Unreadable for now (permissions): not damaged, so nothing is rewritten.
        Result<std::optional<QStringList>> onDisk = std::optional(entryNamesOnDisk());
        onDisk.setWarning(file.error());
        return onDisk;
    }
    }
    const QByteArray data = std::move(file).value();
    Result<QStringList> read = unarchiveIndex(data);
    if (!read)
        return recover(data, QStringLiteral("the gallery index is damaged (%1)").arg(read.error()));
    QStringList names = std::move(read).value();
    // Names become file names: anything else in the index is not ours and is left out.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return !isEntryName(n); }),
                names.end());
    return std::optional(std::move(names));
}

QStringList GalleryStore::removeStrayFiles() const
{
    const Result<std::optional<QStringList>> index = readIndex();
    // A mended or unreadable index is no proof that a file is not wanted.
    if (!index || !index->has_value() || !index.warning().isEmpty())
        return {};
    const QStringList &names = **index;
    static const QRegularExpression entryFile(QStringLiteral("^(\\d{5})\\.(png|bg|thumb)$"));
    // AtomicFile's temporary files: "." + the target's name + "." + six characters.
    static const QRegularExpression tempFile(
        QStringLiteral("^\\.(VorlaGallery\\.data|\\d{5}\\.(png|bg|thumb))\\.[A-Za-z0-9]{6}$"));
    QStringList removed;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch entry = entryFile.match(name);
        const bool stray =
            entry.hasMatch() ? isEntryName(entry.captured(1)) && !names.contains(entry.captured(1))
                             : tempFile.match(name).hasMatch();
        if (stray && QFile::remove(dir.filePath(name)))
            removed.append(name);
    }
    // Files that come back after a power cut are removed again at the next start.
    if (!removed.isEmpty())
        static_cast<void>(AtomicFile::syncFolder(m_folder));
    return removed;
}

QStringList GalleryStore::entryNamesOnDisk() const
{
    QDir dir(m_folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::NoDotAndDotDot);
    QList<QFileInfo> entries;
    for (const QFileInfo &info : files) {
        if (isEntryName(info.completeBaseName()))
            entries.append(info);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const qint64 ta = a.lastModified().toMSecsSinceEpoch();
        const qint64 tb = b.lastModified().toMSecsSinceEpoch();
        if (ta != tb)
            return ta < tb;
        return a.fileName() < b.fileName();
    });
    QStringList names;
    for (const QFileInfo &info : entries)
        names.append(info.completeBaseName());
    return names;
}

Result<std::optional<QStringList>> GalleryStore::recover(const std::optional<QByteArray> &damaged,
                                                         const QString &why) const
{
    const QStringList names = entryNamesOnDisk();
    Result<std::optional<QStringList>> rebuilt = std::optional(names);
    // Keep the damaged index aside first; only once it is safe is it replaced.
    QString aside = m_folder + QLatin1Char('/') + DamagedIndexName;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = m_folder + QLatin1Char('/') + DamagedIndexName + QStringLiteral("-%1").arg(n);
    Result<> kept;
    if (damaged) {
        kept = AtomicFile::writeNew(aside, *damaged);
        if (kept)
            kept = writeIndex(names);
    } else if (::rename(QFile::encodeName(indexPath()).constData(),
                        QFile::encodeName(aside).constData()) != 0) {
        // What cannot be read is moved aside as it is (a FIFO, a link, a huge file): never
        // read, never followed.
        kept = fail(QStringLiteral("cannot move %1 aside: %2")
                        .arg(indexPath(), QString::fromLocal8Bit(std::strerror(errno))));
    } else if (kept = writeIndex(names); !kept) {
        // Put it back: without an index the paintings would seem gone.
        ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(indexPath()).constData());
    }
    if (!kept) {
        rebuilt.setWarning(
            why + QStringLiteral("; rebuilt from the files but not written: %1").arg(kept.error()));
        return rebuilt;
    }
    rebuilt.setWarning(why + QStringLiteral("; kept as %1 and rebuilt from %2 paintings")
                                 .arg(QFileInfo(aside).fileName())
                                 .arg(names.size()));
    return rebuilt;
}

Result<> GalleryStore::writeIndex(const QStringList &names) const
{
    return AtomicFile::write(indexPath(), archiveIndex(names));
}

QString GalleryStore::chooseName(const QStringList &index) const
{
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        const QString name = QString::number(kFirstName + m_random() % kNameRange);
        // Files left by an index that was replaced are not overwritten either.
        if (!existInArray(index, name) && !QFileInfo::exists(paintingPath(name)) &&
            !QFileInfo::exists(backgroundPath(name)) && !QFileInfo::exists(thumbPath(name)))
            return name;
    }
    return {};
}

Result<QString> GalleryStore::addEntry(const QImage &painting, const QImage &background,
                                       const QImage &thumb) const
{
    if (painting.isNull())
        return fail(QStringLiteral("there is no painting to save"));
    if (!QFileInfo(m_folder).isDir())
        return fail(QStringLiteral("the folder %1 does not exist").arg(m_folder));
    QStringList index = entries();
    const QString entry = chooseName(index);
    if (entry.isEmpty())
        return fail(QStringLiteral("no free name for a new painting"));

    struct Part {
        QString path;
        QByteArray data;
    };
    QList<Part> parts;
    if (!background.isNull())
        parts.append({backgroundPath(entry), encodeJpeg(background, 100)});
    parts.append({paintingPath(entry), encodePng(painting)});
    parts.append({thumbPath(entry), encodeJpeg(thumb, 70)});

    QStringList written;
    const auto undo = [&](const QString &error) -> Result<QString> {
        for (const QString &path : written)
            QFile::remove(path);
        // Files that come back after a power cut are named by no index and taken by no new
        // entry (chooseName() skips them).
        static_cast<void>(AtomicFile::syncFolder(m_folder));
        return fail(error);
    };
    for (const Part &part : parts) {
        if (part.data.isEmpty())
            return undo(QStringLiteral("cannot encode %1").arg(QFileInfo(part.path).fileName()));
        if (const Result<> done = AtomicFile::write(part.path, part.data); !done)
            return undo(done.error());
        written.append(part.path);
    }
    index.append(entry);
    if (const Result<> done = writeIndex(index); !done)
        return undo(done.error());
    return entry;
}

Result<> GalleryStore::deleteEntry(QStringList &index, const QString &name) const
{
    // The index goes first: should it fail, the entry is still complete and still listed.
    QStringList remaining = index;
    remaining.removeAll(name);
    if (Result<> done = writeIndex(remaining); !done)
        return done;
    index = remaining;
    if (isEntryName(name)) {
        QFile::remove(backgroundPath(name));
        QFile::remove(paintingPath(name));
        QFile::remove(thumbPath(name));
    }
    return {};
}

QImage GalleryStore::painting(const QString &name, qreal scale) const
{
    return isEntryName(name) ? readImage(paintingPath(name), scale, MaxPaintingPixels) : QImage();
}

QImage GalleryStore::background(const QString &name) const
{
    return isEntryName(name) ? readImage(backgroundPath(name), 1.0, MaxPaintingPixels) : QImage();
}

QImage GalleryStore::thumbnail(const QString &name, qreal scale) const
{
    return isEntryName(name) ? readImage(thumbPath(name), scale, MaxThumbPixels) : QImage();
}
