/*
 * Checks that RecordCoder turns Record objects into keyed-archive property lists and back: single
 * records and ordered stacks round trip bit for bit, pictures that fail to decode are dropped
 * while their records are kept, and broken archives fail with an error naming the cause. Archives
 * are usually written with RecordCoder and read back, but some are assembled key by key with
 * KeyedArchiver so that one value can be replaced, and some PNGs are built byte by byte with zlib.
 * The last two tests run Python's plistlib, so that a standard reader parses what RecordCoder
 * writes and RecordCoder reads what a standard writer produces; both skip when the interpreter is
 * absent.
 */
#include "engine/RecordCoder.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PngCodec.h"
#include "platform/PropertyList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <bit>
#include <functional>

namespace {

// The class chain given to encodeObject and addObject for every hand-built record, the same chain
// the Python-written archive lists under "$classes".
const QStringList RecordClasses{QStringLiteral("Record"), QStringLiteral("NSObject")};
// The interpreter the plistlib tests run; when no file exists at this path those tests are
// skipped, not failed.
const QString PythonPath = QStringLiteral("/usr/bin/python3");

// Opaque and fully transparent pixels only, which survive PNG's straight alpha exactly.
QImage picture(int width, int height)
{
    // Each pixel is either 0 or has alpha 255, so premultiplied and straight values coincide; for
    // example (1, 2) has (1 + 2) % 3 == 0 and is transparent, while (1, 0) is qRgba(3, 0, 90,
    // 255).
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + y) % 3 == 0 ? 0u : qRgba(x * 3 % 256, y * 5 % 256, 90, 255));
    return image;
}

// The image is set only when a non-null one is passed, so the dot records made without one have no
// picture.
Record makeRecord(std::int32_t type, std::optional<Color> color, float size, std::int32_t opacity,
                  float x, float y, const QImage &image = {})
{
    Record r(type);
    r.setColor(color);
    r.setSize(size);
    r.setOpacity(opacity);
    r.setLocation(x, y);
    if (!image.isNull())
        r.setImage(image);
    return r;
}

// One record of each type, with values that show lost bits.
std::vector<Record> recordsOfEveryType()
{
    // Index 0 is the brush dot and index 4 the stamp at (12.25, -7.5); later tests pick them out
    // by these indices.
    return {
        makeRecord(RecordTypeBrushDot, Color(0.1f, 0.2f, 0.3f, 1.0f), 0.1f, 37, -0.0f, 1e-40f),
        makeRecord(RecordTypeBrushStroke, std::nullopt, 0.0f, 100, 0.0f, 0.0f, picture(70, 50)),
        makeRecord(RecordTypeEraserDot, Color(1.0f, 0.5f, 0.0f, 0.25f), 24.0f, 5, 319.99f, 567.5f),
        makeRecord(RecordTypeEraserStroke, std::nullopt, 0.0f, 60, 0.0f, 0.0f, picture(64, 65)),
        makeRecord(RecordTypeStamp, std::nullopt, 0.0f, 80, 12.25f, -7.5f, picture(33, 17)),
    };
}

void expectSameRecord(const Record &actual, const Record &expected)
{
    EXPECT_EQ(actual.type(), expected.type());
    EXPECT_EQ(actual.color(), expected.color());
    // Floats are compared as bit patterns, since EXPECT_EQ would treat -0.0f and 0.0f as equal and
    // could not tell whether a sign or a subnormal survived.
    EXPECT_EQ(std::bit_cast<quint32>(actual.size()), std::bit_cast<quint32>(expected.size()));
    EXPECT_EQ(actual.opacity(), expected.opacity());
    EXPECT_EQ(std::bit_cast<quint32>(actual.locationX()),
              std::bit_cast<quint32>(expected.locationX()));
    EXPECT_EQ(std::bit_cast<quint32>(actual.locationY()),
              std::bit_cast<quint32>(expected.locationY()));
    ASSERT_EQ(actual.hasImage(), expected.hasImage());
    if (expected.hasImage()) {
        // The restored picture must also have a device pixel ratio of 1 and not differ from the
        // original by even one channel step.
        EXPECT_EQ(actual.image().devicePixelRatio(), 1.0);
        EXPECT_EQ(testsupport::maxChannelDifference(actual.image(), expected.image()), 0);
    }
}

// A single-record archive whose keys tweak() may replace.
QByteArray recordArchive(const Record &record,
                         const std::function<void(KeyedArchiver &)> &tweak = {})
{
    // The tweak runs after RecordCoder::encode inside the same object, so any key it writes
    // follows the coder's own value for that key.
    KeyedArchiver archiver;
    archiver.encodeObject(QStringLiteral("root"), RecordClasses, [&](KeyedArchiver &a) {
        RecordCoder::encode(record, a);
        if (tweak)
            tweak(a);
    });
    return archiver.encodedData();
}

// A PNG header claiming a size, with no pixel data behind it.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // The 8-byte PNG signature, then the IHDR chunk's length (13) and type, 16 bytes in all; after
    // the big-endian width and height come bit depth 8, colour type 6 (RGBA), three zero method
    // bytes and four zero bytes where the chunk's CRC goes.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    QByteArray size(8, '\0');
    qToBigEndian(width, size.data());
    qToBigEndian(height, size.data() + 4);
    return png + size + QByteArray("\x08\x06\0\0\0\0\0\0\0", 9);
}

QByteArray runPython(const QString &script, const QStringList &args, QString *error)
{
    // Waits up to 30 seconds; on a timeout or a non-zero exit the interpreter's stderr goes to
    // *error and an empty array comes back, which callers take as failure, so error must not be
    // null.
    QProcess python;
    python.start(PythonPath, QStringList{QStringLiteral("-c"), script} + args);
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return python.readAllStandardOutput();
}

} // namespace

TEST(RecordCoder, RecordsOfEveryTypeRoundTripBitForBit)
{
    for (const Record &record : recordsOfEveryType()) {
        SCOPED_TRACE(record.type());
        // Each record makes the whole trip through archiveRecord and unarchiveRecord, and the
        // error text is shown when decoding fails.
        const QByteArray archive = RecordCoder::archiveRecord(record);
        const Result<Record> back = RecordCoder::unarchiveRecord(archive);
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        expectSameRecord(*back, record);

        // The restored picture is exactly the archived PNG's size; dots carry no "image".
        KeyedUnarchiver u(archive);
        // The archive is opened again with KeyedUnarchiver to see the stored keys themselves, not
        // just the Record rebuilt from them.
        u.decodeObject(QStringLiteral("root"), RecordCoder::RecordClass, [&](KeyedUnarchiver &a) {
            EXPECT_EQ(a.containsValue(QStringLiteral("image")), record.hasImage());
            if (record.hasImage()) {
                // The stored bytes are decoded separately with PngCodec, so the restored picture
                // must keep exactly the size of the PNG that was written.
                const auto png = PngCodec::decode(*a.decodeData(QStringLiteral("image")));
                ASSERT_TRUE(png.ok()) << qPrintable(png.error());
                EXPECT_EQ(png->size(), back->image().size());
            }
        });
        EXPECT_FALSE(u.hasError());
    }
}

TEST(RecordCoder, StacksKeepTheirOrderAndMayBeEmpty)
{
    RecordStack stack;
    for (const Record &record : recordsOfEveryType())
        stack.push_back(std::make_shared<const Record>(record));
    const QByteArray archive = RecordCoder::archiveStack(stack);
    // The same archive as an XML property list (UIDs as {"CF$UID": n}) reads the same.
    const QByteArray xml = *PropertyList::toXml(*PropertyList::fromData(archive));
    for (const QByteArray &data : {archive, xml}) {
        const Result<RecordStack> back = RecordCoder::unarchiveStack(data);
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        ASSERT_EQ(back->size(), stack.size());
        for (size_t i = 0; i < stack.size(); ++i)
            expectSameRecord(*(*back)[i], *stack[i]);
    }

    // A stack with no records still writes a valid archive, and reading it back gives an empty
    // stack, not an error.
    const Result<RecordStack> empty = RecordCoder::unarchiveStack(RecordCoder::archiveStack({}));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST(RecordCoder, ARecordWhosePictureDoesNotDecodeIsKeptWithoutOne)
{
    const Record stamp = recordsOfEveryType()[4];
    // One input that is not a PNG, one header claiming 100000 × 100000 pixels with nothing behind
    // it, and one valid PNG cut off after 60 bytes.
    for (const QByteArray &bad : {QByteArray("not a png"), pngHeader(100000, 100000),
                                  PngCodec::encode(picture(20, 20)).left(60)}) {
        // The tweak writes a second "image" key after the good one that encode stored.
        const Result<Record> back = RecordCoder::unarchiveRecord(recordArchive(
            stamp, [&](KeyedArchiver &a) { a.encodeData(QStringLiteral("image"), bad); }));
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        EXPECT_FALSE(back->hasImage());
        EXPECT_EQ(back->type(), RecordTypeStamp);
        // The rest of the record is still read, as its location shows.
        EXPECT_EQ(back->locationX(), 12.25f);
    }
}

namespace {

// The length field counts only the body, while the CRC covers the type and the body, which is why
// the sum starts 4 bytes in.
QByteArray chunkOf(const char *type, const QByteArray &body)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(body.size()), out.data());
    out.append(type, 4).append(body);
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + 4),
                               uInt(out.size() - 4))),
                 crc.data());
    return out + crc;
}

// A PNG of 8-bit channels from its rows, filter bytes included.
QByteArray pngOfRows(int width, int height, int colourType, const QByteArray &rows)
{
    // Bytes 10 to 12 (compression, filter and interlace methods) stay zero.
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(width), ihdr.data());
    qToBigEndian(quint32(height), ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = char(colourType);
    // compressBound gives room enough for any input, and packed is then cut down to the size
    // compress actually wrote.
    uLongf packedSize = compressBound(uLong(rows.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef *>(rows.constData()), uLong(rows.size()));
    packed.resize(qsizetype(packedSize));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunkOf("IHDR", ihdr) + chunkOf("IDAT", packed) +
           chunkOf("IEND", {});
}

// The rows of a PNG this app wrote (one IDAT), filter bytes included.
QByteArray rowsOf(const QByteArray &png)
{
    // IDAT's 4-byte length field comes just before the tag, and the compressed data starts 8 bytes
    // after that field.
    const qsizetype idat = png.indexOf("IDAT") - 4;
    const auto length = qFromBigEndian<quint32>(png.constData() + idat);
    const QSize size = *PngCodec::headerSize(png);
    // Every row holds one filter byte and 4 bytes per pixel, which assumes the 8-bit RGBA layout
    // PngCodec writes.
    QByteArray rows(qsizetype(size.height()) * (size.width() * 4 + 1), '\0');
    uLongf rowsSize = uLongf(rows.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(rows.data()), &rowsSize,
                         reinterpret_cast<const Bytef *>(png.constData() + idat + 8), length),
              Z_OK);
    return rows;
}

void expectSameTiles(const TiledImage &actual, const TiledImage &expected)
{
    // Tiles are compared in order, each by rectangle, uniform flag, colour and pixels, and the
    // total byte count is checked at the end as well.
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_EQ(actual.tiles().size(), expected.tiles().size());
    for (size_t i = 0; i < expected.tiles().size(); ++i) {
        const TiledImage::Tile &a = actual.tiles()[i];
        const TiledImage::Tile &e = expected.tiles()[i];
        EXPECT_EQ(a.rect(), e.rect()) << i;
        EXPECT_EQ(a.isUniform(), e.isUniform()) << i;
        EXPECT_EQ(a.colour, e.colour) << i;
        EXPECT_EQ(a.pixels, e.pixels) << i;
    }
    EXPECT_EQ(actual.byteCount(), expected.byteCount());
}

} // namespace

// A stack's pictures become their records' tiles exactly as the whole decoder's picture would,
// whichever reader takes them, several pictures of differing sizes on each thread: and a
// picture found damaged only after some of its rows were taken leaves its record without one.
TEST(RecordCoder, AStacksPicturesBecomeTheTilesOfTheWholePicture)
{
    // Empty, one-colour and painted tiles, the last row and column of tiles cut short.
    QImage layer(150, 200, QImage::Format_ARGB32_Premultiplied);
    // Rows 0 to 63 stay transparent, rows 64 to 127 are one colour for x below 128, and the rest
    // are patterned with every third pixel clear; qPremultiply keeps each value valid for the
    // premultiplied format.
    layer.fill(Qt::transparent);
    for (int y = 64; y < 200; ++y)
        for (int x = 0; x < 150; ++x)
            layer.setPixel(x, y, y < 128 && x < 128 ? qPremultiply(qRgba(30, 140, 220, 89))
                                 : (x + y) % 3 ? qPremultiply(qRgba(x, y, 90, (x * y) % 256))
                                               : 0u);
    const QByteArray good = PngCodec::encode(layer);
    const QByteArray small = PngCodec::encode(picture(33, 17));
    QByteArray rows = rowsOf(good);
    // Each row takes 150 × 4 + 1 = 601 bytes, so byte 150 × 601 is row 150's filter byte, and 9
    // lies outside PNG's filter types 0 to 4.
    rows[150 * (150 * 4 + 1)] = 9; // row 150's filter, below two whole bands
    const QByteArray badFilter = pngOfRows(150, 200, 6, rows);
    QByteArray greyRows; // grey and alpha, which only libpng reads
    // 70 rows of 20 pixels, each row led by filter byte 0, with grey x × 12 and alpha y × 3.
    for (int y = 0; y < 70; ++y) {
        greyRows += '\0';
        for (int x = 0; x < 20; ++x)
            greyRows.append(char(x * 12)).append(char(y * 3));
    }
    const QByteArray grey = pngOfRows(20, 70, 4, greyRows);
    // The first half of the PNG's bytes only, so its data ends partway through.
    const QByteArray cut = good.left(good.size() / 2);
    // Of the eight, only badFilter (index 2) and cut (index 4) should lose their pictures; good
    // and small repeat so that several pictures of differing sizes are read.
    const std::vector<QByteArray> pictures{good, small, badFilter, good, cut, grey, small, good};

    // The stack is built by hand, every element a copy of the stamp whose "image" key is replaced
    // by one of the pictures.
    KeyedArchiver archiver;
    const Record stamp = recordsOfEveryType()[4];
    archiver.encodeObject(QStringLiteral("root"), KeyedArchiver::ArrayClasses, [&](KeyedArchiver &a) {
        QList<PlistUid> records;
        for (const QByteArray &png : pictures)
            records.append(a.addObject(RecordClasses, [&](KeyedArchiver &r) {
                RecordCoder::encode(stamp, r);
                r.encodeData(QStringLiteral("image"), png);
            }));
        a.encodeReferences(QStringLiteral("NS.objects"), records);
    });
    const Result<RecordStack> back = RecordCoder::unarchiveStack(archiver.encodedData());
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    ASSERT_EQ(back->size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const auto whole = PngCodec::decode(pictures[i]);
        // Whether a record keeps its picture must match whether PngCodec::decode accepts the same
        // bytes on its own.
        ASSERT_EQ((*back)[i]->hasImage(), whole.ok());
        if (whole.ok())
            expectSameTiles((*back)[i]->tiledImage(), TiledImage::fromImage(*whole));
    }
    EXPECT_EQ((*back)[0]->image(), layer);
    EXPECT_FALSE((*back)[2]->hasImage());
    EXPECT_FALSE((*back)[4]->hasImage());
    // The grey-and-alpha picture must still come through.
    EXPECT_TRUE((*back)[5]->hasImage());
}

TEST(RecordCoder, BrokenArchivesYieldNoStackAndAReason)
{
    const Record dot = recordsOfEveryType()[0];
    // Builds a one-record stack whose record gets the tweak after RecordCoder::encode, so a single
    // key can be made invalid.
    const auto tweaked = [&](const std::function<void(KeyedArchiver &)> &tweak) {
        KeyedArchiver archiver;
        archiver.encodeObject(QStringLiteral("root"), KeyedArchiver::ArrayClasses, [&](KeyedArchiver &a) {
            const PlistUid record = a.addObject(RecordClasses, [&](KeyedArchiver &r) {
                RecordCoder::encode(dot, r);
                tweak(r);
            });
            a.encodeReferences(QStringLiteral("NS.objects"), {record});
        });
        return archiver.encodedData();
    };
    const QByteArray valid = RecordCoder::archiveStack({std::make_shared<const Record>(dot)});
    QByteArray stringElement;
    {
        KeyedArchiver archiver;
        // A valid array root whose one element is a string object, not a Record.
        archiver.encodeArray(QStringLiteral("root"), {archiver.addString(QStringLiteral("x"))});
        stringElement = archiver.encodedData();
    }
    QByteArray tooManyPixels;
    {
        KeyedArchiver archiver;
        QList<PlistUid> records;
        const Record stamp = recordsOfEveryType()[4];
        // 40 records of 4000 × 3000 = 12,000,000 claimed pixels each make 480,000,000 in all, and
        // the case expects the archive to be refused on that total.
        for (int i = 0; i < 40; ++i) // each just within the decoder's limit
            records.append(archiver.addObject(RecordClasses, [&](KeyedArchiver &r) {
                RecordCoder::encode(stamp, r);
                r.encodeData(QStringLiteral("image"), pngHeader(4000, 3000));
            }));
        archiver.encodeArray(QStringLiteral("root"), records);
        tooManyPixels = archiver.encodedData();
    }

    // Each case pairs bad data with text that the error message must contain.
    const struct {
        const char *name;
        QByteArray data;
        const char *reason;
    } cases[] = {
        {"truncated", valid.left(valid.size() - 7), "property list"},
        {"not a property list", "\x89PNG not an archive", "property list"},
        {"no root", KeyedArchiver().encodedData(), "no record stack"},
        {"a single record, not a stack", RecordCoder::archiveRecord(dot), "NSArray"},
        {"an element that is a string", stringElement, "not a Record"},
        {"size as a string",
         tweaked([](KeyedArchiver &r) { r.encodeString(QStringLiteral("size"), QStringLiteral("big")); }),
         "\"size\""},
        {"opacity 250", tweaked([](KeyedArchiver &r) { r.encodeInt32(QStringLiteral("opacity"), 250); }),
         "opacity"},
        {"unknown type",
         tweaked([](KeyedArchiver &r) {
             // A type value with Objective-C type "i" and the 4 little-endian bytes of 7.
             r.encodeValue(QStringLiteral("type"), "i", QByteArray("\x07\0\0\0", 4));
         }),
         "unknown type 7"},
        {"location of another type",
         tweaked([](KeyedArchiver &r) {
             // Eight bytes of location, but declared as a CGSize, not a CGPoint.
             r.encodeValue(QStringLiteral("location"), "{CGSize=ff}", QByteArray(8, '\0'));
         }),
         "location"},
        {"location of 3 bytes",
         tweaked([](KeyedArchiver &r) {
             // A CGPoint needs two 4-byte floats, and only 3 bytes are given.
             r.encodeValue(QStringLiteral("location"), "{CGPoint=ff}", QByteArray(3, '\0'));
         }),
         "3 bytes"},
        {"colour UID out of range",
         tweaked([](KeyedArchiver &r) { r.encodeReference(QStringLiteral("color"), {1000}); }),
         "1000"},
        {"colour referring to its record", // the record is object 3, after the array and its class
         tweaked([](KeyedArchiver &r) { r.encodeReference(QStringLiteral("color"), {3}); }),
         "itself"},
        {"more image pixels than any painting", tooManyPixels, "pixels"},
    };
    // Every case must fail, and its error must name the cause, so a failure for some other reason
    // does not pass.
    for (const auto &c : cases) {
        const Result<RecordStack> read = RecordCoder::unarchiveStack(c.data);
        EXPECT_FALSE(read.ok()) << c.name;
        EXPECT_TRUE(read.error().contains(QLatin1String(c.reason)))
            << c.name << ": " << read.error().toStdString();
    }
}

TEST(RecordCoder, StandardPlistReaderSeesTheKeyedLayout)
{
    if (!QFile::exists(PythonPath))
        GTEST_SKIP() << "no " << PythonPath.toStdString();
    const std::vector<Record> records = recordsOfEveryType();
    // A dot, which has a colour and no image, and a stamp, which has an image and no colour.
    RecordStack stack{std::make_shared<const Record>(records[0]),
                      std::make_shared<const Record>(records[4])};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stack.archive"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RecordCoder::archiveStack(stack));
    file.close();

    // The script loads the file with plistlib, follows each UID through "$objects" and prints as
    // JSON the archive header, the root's class and for each record its keys in file order,
    // values, NSValue type strings and bytes, colour components and the width and height read from
    // the PNG's IHDR.
    const QString script = QStringLiteral(R"(
import json, plistlib, struct, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
objs = a['$objects']
def obj(u): return objs[u.data]
def classname(o): return obj(o['$class'])['$classname']
root = obj(a['$top']['root'])
out = {'archiver': a['$archiver'], 'version': a['$version'], 'null': objs[0],
       'rootClass': classname(root), 'records': []}
for u in root['NS.objects']:
    r = obj(u)
    loc, typ = obj(r['location']), obj(r['type'])
    rec = {'class': classname(r), 'keys': [k for k in r if k != '$class'],
           'size': r['size'], 'opacity': r['opacity'],
           'locationType': obj(loc['NS.objctype']), 'location': loc['NS.bytes'].hex(),
           'typeType': obj(typ['NS.objctype']), 'type': struct.unpack('<i', typ['NS.bytes'])[0]}
    if r['color'].data != 0:
        c = obj(r['color'])
        rec['color'] = [classname(c), c['UIRed'], c['UIGreen'], c['UIBlue'], c['UIAlpha']]
    if 'image' in r:
        png = obj(r['image'])
        rec['png'] = list(struct.unpack('>II', png[16:24])) if png[:8] == b'\x89PNG\r\n\x1a\n' else None
    out['records'].append(rec)
print(json.dumps(out))
)");
    QString error;
    const QByteArray output = runPython(script, {path}, &error);
    ASSERT_FALSE(output.isEmpty()) << error.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(output).object();
    EXPECT_EQ(out["archiver"].toString(), QStringLiteral("NSKeyedArchiver"));
    // The header values a keyed archive carries: archiver name, version 100000 and "$null" as
    // object 0.
    EXPECT_EQ(out["version"].toInt(), 100000);
    EXPECT_EQ(out["null"].toString(), QStringLiteral("$null"));
    EXPECT_EQ(out["rootClass"].toString(), QStringLiteral("NSArray"));
    const QJsonArray recs = out["records"].toArray();
    ASSERT_EQ(recs.size(), 2);

    // Keys are compared as lists, so the order in which the coder writes them counts, not just
    // which ones appear.
    const QStringList dotKeys{"color", "size", "opacity", "location", "type"};
    const QStringList stampKeys{"color", "size", "opacity", "image", "location", "type"};
    const QJsonObject dot = recs[0].toObject();
    EXPECT_EQ(dot["class"].toString(), QStringLiteral("Record"));
    EXPECT_EQ(dot["keys"].toVariant().toStringList(), dotKeys);
    // The expected value is the float 0.1f widened to double, so the archive must keep the float's
    // exact value.
    EXPECT_EQ(dot["size"].toDouble(), double(0.1f));
    EXPECT_EQ(dot["opacity"].toInt(), 37);
    EXPECT_EQ(dot["locationType"].toString(), QStringLiteral("{CGPoint=ff}"));
    // The location is stored as the raw little-endian bytes of two floats, so those bytes are
    // rebuilt here and compared as hex.
    QByteArray locationBytes(8, '\0');
    qToLittleEndian(records[0].locationX(), locationBytes.data());
    qToLittleEndian(records[0].locationY(), locationBytes.data() + 4);
    EXPECT_EQ(dot["location"].toString(), QString::fromLatin1(locationBytes.toHex()));
    EXPECT_EQ(dot["typeType"].toString(), QStringLiteral("i"));
    EXPECT_EQ(dot["type"].toInt(), RecordTypeBrushDot);
    const QJsonArray color = dot["color"].toArray();
    ASSERT_EQ(color.size(), 5);
    EXPECT_EQ(color[0].toString(), QStringLiteral("UIColor"));
    EXPECT_EQ(color[1].toDouble(), double(0.1f));
    EXPECT_EQ(color[3].toDouble(), double(0.3f));

    const QJsonObject stamp = recs[1].toObject();
    EXPECT_EQ(stamp["keys"].toVariant().toStringList(), stampKeys);
    // The stamp's colour refers to UID 0, "$null", so the script records no colour for it.
    EXPECT_FALSE(stamp.contains("color"));
    EXPECT_EQ(stamp["type"].toInt(), RecordTypeStamp);
    // 33 × 17 is the size of the picture the stamp was made with.
    EXPECT_EQ(stamp["png"].toVariant().toList(), QVariantList({33, 17}));
}

TEST(RecordCoder, ReadsAKeyedArchiveWrittenByAStandardPlistWriter)
{
    if (!QFile::exists(PythonPath))
        GTEST_SKIP() << "no " << PythonPath.toStdString();
    // A stack of a brush dot, a stamp with a 3 x 2 picture and the dot again (shared), with an
    // NSMutableArray root as other keyed archivers write it.
    const QString script = QStringLiteral(R"(
import plistlib, struct, sys, zlib
U = plistlib.UID
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
rows = b''.join(b'\0' + bytes([255, 0, 0, 255]) * 3 for _ in range(2))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 3, 2, 8, 6, 0, 0, 0))
       + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
objs = ['$null',
  {'NS.objects': [U(3), U(7), U(3)], '$class': U(2)},
  {'$classname': 'NSMutableArray', '$classes': ['NSMutableArray', 'NSArray', 'NSObject']},
  {'$class': U(4), 'color': U(5), 'size': 12.5, 'opacity': 80, 'location': U(8), 'type': U(10)},
  {'$classname': 'Record', '$classes': ['Record', 'NSObject']},
  {'$class': U(6), 'UIColorComponentCount': 4, 'UIRed': 0.25, 'UIGreen': 0.5, 'UIBlue': 0.75,
   'UIAlpha': 1.0},
  {'$classname': 'UIColor', '$classes': ['UIColor', 'NSObject']},
  {'$class': U(4), 'color': U(0), 'size': 0.0, 'opacity': 100, 'image': U(13),
   'location': U(11), 'type': U(12)},
  {'$class': U(9), 'NS.objctype': U(14), 'NS.bytes': struct.pack('<ff', 10.5, -3.25)},
  {'$classname': 'NSValue', '$classes': ['NSValue', 'NSObject']},
  {'$class': U(9), 'NS.objctype': U(15), 'NS.bytes': struct.pack('<i', 0)},
  {'$class': U(9), 'NS.objctype': U(14), 'NS.bytes': struct.pack('<ff', 1.0, 2.0)},
  {'$class': U(9), 'NS.objctype': U(15), 'NS.bytes': struct.pack('<i', 4)},
  png, '{CGPoint=ff}', 'i']
archive = {'$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': U(1)},
           '$objects': objs}
sys.stdout.buffer.write(plistlib.dumps(archive, fmt=plistlib.FMT_BINARY))
)");
    QString error;
    const QByteArray archive = runPython(script, {}, &error);
    ASSERT_FALSE(archive.isEmpty()) << error.toStdString();
    const Result<RecordStack> stack = RecordCoder::unarchiveStack(archive);
    ASSERT_TRUE(stack.ok()) << stack.error().toStdString();
    // Three entries, because the root lists record 3 twice.
    ASSERT_EQ(stack->size(), 3u);
    const Record &dot = *(*stack)[0];
    expectSameRecord(dot, makeRecord(RecordTypeBrushDot, Color(0.25f, 0.5f, 0.75f, 1.0f), 12.5f,
                                     80, 10.5f, -3.25f));
    // Both entries for object 3 must be the same shared pointer, not two equal copies.
    EXPECT_EQ((*stack)[2], (*stack)[0]) << "one archived object is one record";
    const Record &stamp = *(*stack)[1];
    EXPECT_EQ(stamp.type(), RecordTypeStamp);
    // The stamp's colour is UID 0, which must read back as no colour.
    EXPECT_FALSE(stamp.color());
    EXPECT_EQ(stamp.location(), QPointF(1.0, 2.0));
    ASSERT_EQ(stamp.image().size(), QSize(3, 2));
    // Pixel (2, 1) of the 3 × 2 picture must be opaque red, given in alpha, red, green, blue
    // order.
    EXPECT_EQ(testsupport::pixelAt(stamp.image(), 2, 1), (testsupport::Argb{255, 255, 0, 0}));
}
