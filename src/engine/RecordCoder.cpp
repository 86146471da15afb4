/*
 * Converts records to and from keyed archives: encode writes one record's fields under fixed keys,
 * and decode reads them back, checking each value and recording failures on the unarchiver rather
 * than stopping. archiveRecord stores a single record as the root object, and archiveStack stores
 * an array of record objects. unarchiveStack decodes every record first, keeping its PNG bytes
 * undecoded, and then decodes all the pictures in parallel through decodePictures. One pixel
 * budget, MaxArchivePixels, caps the image pixels of a whole archive, and an object the array
 * lists twice becomes one shared record.
 */
#include "engine/RecordCoder.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PngCodec.h"
#include "platform/PngCodecFastPath.h"

#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Each object's class list is its own class followed by NSObject, while decode is handed only the
// first name, RecordClass or ColorClass.
const QStringList RecordClasses{RecordCoder::RecordClass, QStringLiteral("NSObject")};
const QStringList ColorClasses{RecordCoder::ColorClass, QStringLiteral("NSObject")};

const QString KeyColor = QStringLiteral("color");
const QString KeySize = QStringLiteral("size");
const QString KeyOpacity = QStringLiteral("opacity");
const QString KeyImage = QStringLiteral("image");
const QString KeyLocation = QStringLiteral("location");
const QString KeyType = QStringLiteral("type");
const QString KeyRoot = QStringLiteral("root");

const QString KeyRed = QStringLiteral("UIRed");
const QString KeyGreen = QStringLiteral("UIGreen");
const QString KeyBlue = QStringLiteral("UIBlue");
const QString KeyAlpha = QStringLiteral("UIAlpha");
const QString KeyComponentCount = QStringLiteral("UIColorComponentCount");

// Eight little-endian bytes, the first float then the second: the boxed PointType layout that
// decode reads back from offsets 0 and 4.
QByteArray floatBytes(float a, float b)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian(a, bytes.data());
    qToLittleEndian(b, bytes.data() + 4);
    return bytes;
}

QByteArray int32Bytes(std::int32_t v)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(v, bytes.data());
    return bytes;
}

// Width times height from a PNG's header, without decoding it; 0 when it is not a PNG.
std::int64_t pngPixels(const QByteArray &png)
{
    // A PNG opens with an 8-byte signature and a 4-byte length, so the first chunk's type sits at
    // bytes 12 to 15 and IHDR's big-endian width and height at 16 and 20; fewer than 24 bytes
    // cannot hold them. A 1000 by 800 header gives 800000.
    static const QByteArray signature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    if (png.size() < 24 || !png.startsWith(signature) || png.mid(12, 4) != "IHDR")
        return 0;
    const auto width = qFromBigEndian<std::uint32_t>(png.constData() + 16);
    const auto height = qFromBigEndian<std::uint32_t>(png.constData() + 20);
    return std::int64_t(width) * std::int64_t(height);
}

} // namespace

void RecordCoder::encode(const Record &record, KeyedArchiver &archiver)
{
    // A record without a colour writes an explicit null under the colour key rather than leaving
    // the key out.
    if (const std::optional<Color> &color = record.color()) {
        archiver.encodeObject(KeyColor, ColorClasses, [&](KeyedArchiver &a) {
            a.encodeInt32(KeyComponentCount, 4);
            a.encodeFloat(KeyRed, color->red);
            a.encodeFloat(KeyGreen, color->green);
            a.encodeFloat(KeyBlue, color->blue);
            a.encodeFloat(KeyAlpha, color->alpha);
        });
    } else {
        archiver.encodeNull(KeyColor);
    }
    archiver.encodeFloat(KeySize, record.size());
    archiver.encodeInt32(KeyOpacity, record.opacity());
    // The whole picture is rebuilt from its tiles and stored as PNG; if encoding yields nothing,
    // the key is left out and the record is archived without a picture.
    if (record.hasImage()) {
        const QByteArray png = PngCodec::encode(record.image());
        if (!png.isEmpty())
            archiver.encodeData(KeyImage, png);
    }
    archiver.encodeValue(KeyLocation, PointType,
                         floatBytes(record.locationX(), record.locationY()));
    archiver.encodeValue(KeyType, IntType, int32Bytes(record.type()));
}

// With picture given, the PNG bytes are handed back undecoded and the record gets no image, so the
// caller can decode later. With pixelBudget given, each accepted picture's header size is
// subtracted from the budget.
Record RecordCoder::decode(KeyedUnarchiver &a, std::int64_t *pixelBudget, QByteArray *picture)
{
    Record record;
    Color color;
    if (a.decodeObject(KeyColor, ColorClass, [&](KeyedUnarchiver &c) {
            color = Color(c.decodeFloat(KeyRed), c.decodeFloat(KeyGreen), c.decodeFloat(KeyBlue),
                          c.decodeFloat(KeyAlpha));
        }))
        record.setColor(color);
    record.setSize(a.decodeFloat(KeySize));
    const std::int32_t opacity = a.decodeInt32(KeyOpacity);
    // Out-of-range opacity, such as 150, marks the archive as failed, but the value is still
    // stored and decoding continues.
    if (opacity < 0 || opacity > 100)
        a.failWithError(QStringLiteral("record opacity %1 is outside 0 to 100").arg(opacity));
    record.setOpacity(opacity);

    const std::optional<QByteArray> png = a.decodeData(KeyImage);

    // Two layouts are accepted: two floats in 8 bytes, or two doubles in 16 bytes narrowed to
    // float. A missing key leaves the location at 0, 0.
    if (const auto location = a.decodeValue(KeyLocation)) {
        if (location->objcType == PointType && location->bytes.size() == 8) {
            record.setLocation(qFromLittleEndian<float>(location->bytes.constData()),
                               qFromLittleEndian<float>(location->bytes.constData() + 4));
        } else if (location->objcType == "{CGPoint=dd}" && location->bytes.size() == 16) {
            record.setLocation(
                static_cast<float>(qFromLittleEndian<double>(location->bytes.constData())),
                static_cast<float>(qFromLittleEndian<double>(location->bytes.constData() + 8)));
        } else {
            a.failWithError(QStringLiteral("record location is a boxed \"%1\" of %2 bytes")
                                .arg(QString::fromLatin1(location->objcType))
                                .arg(location->bytes.size()));
        }
    }
    if (const auto type = a.decodeValue(KeyType)) {
        if (type->objcType != IntType || type->bytes.size() != 4)
            a.failWithError(QStringLiteral("record type is a boxed \"%1\" of %2 bytes")
                                .arg(QString::fromLatin1(type->objcType))
                                .arg(type->bytes.size()));
        else
            record.setType(qFromLittleEndian<std::int32_t>(type->bytes.constData()));
    }
    // Checked after the type key, so a record with no type key keeps type 0, a brush dot, and
    // passes; only values 0 to 4 are accepted.
    if (record.type() < RecordTypeBrushDot || record.type() > RecordTypeStamp)
        a.failWithError(QStringLiteral("record has unknown type %1").arg(record.type()));

    // The picture last, once the rest is known to be sound.
    if (png && !png->isEmpty() && !a.hasError()) {
        // Data that is not a PNG counts as 0 pixels and costs no budget, and the decoder then
        // gives it no picture. A picture over PngCodec::MaxPixels leaves the record without one
        // and takes nothing from the budget.
        const std::int64_t pixels = pngPixels(*png);
        if (pixels > PngCodec::MaxPixels)
            return record; // refused by the decoder anyway, so it costs nothing
        if (pixelBudget) {
            // With a budget of 1500000, a 1000 by 1000 picture leaves 500000, and a second picture
            // of that size fails the whole archive.
            if (pixels > *pixelBudget) {
                a.failWithError(QStringLiteral("archive holds more than %1 image pixels")
                                    .arg(MaxArchivePixels));
                return record;
            }
            *pixelBudget -= pixels;
        }
        if (picture) {
            *picture = *png;
            return record;
        }
        // A picture that does not decode leaves the record without one.
        if (const auto image = PngCodec::decode(*png); image && !image->isNull())
            record.setImage(*image);
    }
    return record;
}

// Unarchived by unarchiveRecord, which looks for a record under the root key.
QByteArray RecordCoder::archiveRecord(const Record &record)
{
    KeyedArchiver archiver;
    archiver.encodeObject(KeyRoot, RecordClasses,
                          [&](KeyedArchiver &a) { encode(record, a); });
    return archiver.encodedData();
}

// Null entries are skipped, so the archive can list fewer records than the stack. Each record
// becomes its own object, and the array refers to them by uid.
QByteArray RecordCoder::archiveStack(const RecordStack &stack)
{
    KeyedArchiver archiver;
    // The array first, so that it is the first object after "$null", as keyed archivers do.
    archiver.encodeObject(KeyRoot, KeyedArchiver::ArrayClasses, [&](KeyedArchiver &a) {
        QList<PlistUid> records;
        records.reserve(static_cast<qsizetype>(stack.size()));
        for (const RecordPtr &record : stack) {
            if (record)
                records.append(a.addObject(RecordClasses, [&](KeyedArchiver &r) {
                    encode(*record, r);
                }));
        }
        a.encodeReferences(QStringLiteral("NS.objects"), records);
    });
    return archiver.encodedData();
}

// The record's picture is decoded inline here, against the same archive-wide budget that a stack
// gets. An error reported by the unarchiver takes precedence over a missing root.
Result<Record> RecordCoder::unarchiveRecord(const QByteArray &data)
{
    KeyedUnarchiver unarchiver(data);
    std::int64_t budget = MaxArchivePixels;
    Record record;
    const bool found = unarchiver.decodeObject(KeyRoot, RecordClass, [&](KeyedUnarchiver &a) {
        record = decode(a, &budget);
    });
    if (unarchiver.hasError())
        return fail(unarchiver.errorString());
    if (!found)
        return fail(QStringLiteral("archive holds no record"));
    return record;
}

namespace {

// The picture straight into its record's tiles where the quick reader takes it, with no
// picture-sized image between; through the whole decoder otherwise, which also gives every
// refusal.
void decodePicture(RecordCoder::PendingPicture &pending, PngCodecFastPath::Scratch &scratch)
{
    // The header size lets the tiles be allocated up front, and the fast reader then delivers
    // bands TileSize rows tall that go straight into them. If the fast reader declines, its partly
    // filled tiles are dropped and the full decoder runs instead. The PNG bytes are released on
    // every path.
    if (const std::optional<QSize> size = PngCodec::headerSize(pending.png)) {
        TiledImage tiled(size->width(), size->height());
        if (PngCodecFastPath::decodeBands(
                pending.png, PngCodec::MaxPixels, TiledImage::TileSize, scratch,
                [&](const QImage &band, int top) { tiled.addBand(band, top); })) {
            pending.record->setTiledImage(std::move(tiled));
            pending.png = QByteArray();
            return;
        }
    }
    if (const auto image = PngCodec::decode(pending.png); image && !image->isNull())
        pending.record->setImage(*image);
    pending.png = QByteArray();
}

} // namespace

void RecordCoder::decodePictures(std::vector<PendingPicture> &pictures)
{
    // A worker per core, each taking the next picture as it finishes one, with its own scratch
    // memory for all of them.
    if (pictures.empty())
        return;
    // No more workers than pictures: with 8 pool threads and 3 pictures, 3 lanes run. The lanes
    // vector only sets how many calls blockingMap makes.
    const size_t workers = std::min(
        size_t(std::max(QThreadPool::globalInstance()->maxThreadCount(), 1)), pictures.size());
    // The atomic counter hands out each index exactly once, and each picture writes only its own
    // record, so the workers share no other state; blockingMap returns only after every picture is
    // done.
    std::atomic<size_t> next{0};
    std::vector<int> lanes(workers, 0);
    QtConcurrent::blockingMap(lanes, [&](int) {
        PngCodecFastPath::Scratch scratch;
        for (size_t at = next++; at < pictures.size(); at = next++)
            decodePicture(pictures[at], scratch);
    });
}

Result<RecordStack> RecordCoder::unarchiveStack(const QByteArray &data)
{
    KeyedUnarchiver unarchiver(data);
    // The root must be an array of uids; a missing array with no other error is reported as an
    // empty archive.
    const std::optional<QList<PlistUid>> elements = unarchiver.decodeArray(KeyRoot);
    if (!unarchiver.hasError() && !elements)
        unarchiver.failWithError(QStringLiteral("archive holds no record stack"));
    if (unarchiver.hasError())
        return fail(unarchiver.errorString());
    // The records first, their pictures undecoded; then the pictures, side by side.
    std::vector<std::unique_ptr<Record>> records;
    std::vector<size_t> order; // the stack as indices into records
    order.reserve(static_cast<size_t>(elements->size()));
    std::vector<PendingPicture> pictures;
    // An object referred to twice is one record, as keyed archives share objects.
    QHash<std::uint64_t, size_t> decoded;
    // One budget spans every record, so the stack's total picture pixels are bounded, not just
    // each picture's.
    std::int64_t budget = MaxArchivePixels;
    for (const PlistUid uid : *elements) {
        // A uid seen before adds its earlier record's index instead of decoding the object again:
        // uids 5, 7, 5 give two records and the order 0, 1, 0.
        if (const auto shared = decoded.constFind(uid.value); shared != decoded.cend()) {
            order.push_back(*shared);
            continue;
        }
        std::unique_ptr<Record> record;
        QByteArray png;
        unarchiver.decodeObject(uid, RecordClass, [&](KeyedUnarchiver &a) {
            record = std::make_unique<Record>(decode(a, &budget, &png));
        });
        if (!record && !unarchiver.hasError())
            unarchiver.failWithError(QStringLiteral("not a record"));
        // The message names the record's position in the stack, counting repeats.
        if (unarchiver.hasError())
            return fail(
                QStringLiteral("record %1: %2").arg(order.size()).arg(unarchiver.errorString()));
        if (!png.isEmpty())
            pictures.push_back({record.get(), std::move(png)});
        decoded.insert(uid.value, records.size());
        order.push_back(records.size());
        records.push_back(std::move(record));
    }
    // Pictures are decoded only after every record has parsed, so an archive that fails on a later
    // record costs no decoding.
    decodePictures(pictures);
    // Ownership moves to shared pointers only after decoding, so a repeated uid gives the same
    // RecordPtr in several stack slots.
    std::vector<RecordPtr> shared;
    shared.reserve(records.size());
    for (std::unique_ptr<Record> &record : records)
        shared.push_back(RecordPtr(std::move(record)));
    RecordStack stack;
    stack.reserve(order.size());
    for (const size_t index : order)
        stack.push_back(shared[index]);
    return stack;
}
