// Writes the fuzzers' seed corpora, one folder for each target: small valid archives and
// property lists of every form the readers take (unarchiver), pictures of every format and form
// the decoder takes (picture), and whole backup folders as a save writes them (restore).
// Usage: fuzz_make_corpus <folder>
#include "FolderImage.h"

#include "engine/RecordCoder.h"
#include "painting/PaintingBackup.h"
#include "platform/KeyedArchiver.h"
#include "platform/PngCodec.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

namespace {

// Paints a transparent picture with an opaque diagonal from the top-left corner, one pixel for
// each step of the shorter side: a 6 x 4 picture gets 4 coloured pixels, at (0,0) to (3,3). The
// fill is needed because a new QImage's pixels are not set.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    for (int i = 0; i < std::min(width, height); ++i)
        image.setPixel(i, i, qRgba(200, 40, 10, 255));
    return image;
}

// Empty data counts as a failure, so an encode that gave nothing stops the corpus as a short or
// failed write does, naming the file on stderr.
bool write(const QDir &dir, const char *name, const QByteArray &data)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", name);
        return false;
    }
    return true;
}

// A failed write gives an empty array, which write() then reports. The progressive flag is asked
// for only by the progressive JPEG.
QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

// Pictures of every format and pixel form the decoder reads, each a few pixels.
bool writePictures(const QDir &dir)
{
    // Red above, blue below row 4, and a green square at half alpha. Source mode writes that alpha
    // as it stands instead of blending it over the red, so formats that keep alpha get a
    // translucent area.
    QImage colours(12, 9, QImage::Format_ARGB32);
    colours.fill(Qt::red);
    {
        QPainter painter(&colours);
        painter.fillRect(0, 4, 12, 5, Qt::blue);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(3, 2, 5, 5, QColor(0, 255, 0, 128));
    }
    // A GIF of 2 x 1 pixels (Qt writes none), and a run-length BMP of 2 x 2 pixels.
    const QByteArray gif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                         "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b",
                         35);
    QByteArray rleBmp(62, '\0');
    // Stores v least significant byte first at offsets at to at + 3. For example, put32(2, 70)
    // gives the bytes 70, 0, 0, 0.
    const auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            rleBmp[at + i] = char(v >> (8 * i));
    };
    const QByteArray runs("\x02\x00\x00\x00\x02\x01\x00\x01", 8);
    rleBmp[0] = 'B';
    rleBmp[1] = 'M';
    // The whole file's length: the 62 header bytes plus the 8 bytes of runs, so 70.
    put32(2, quint32(62 + runs.size()));
    put32(10, 62);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    put32(26, 1 | 8 << 16);
    put32(30, 1);
    put32(46, 2);
    put32(54, 0x00ff0000);
    put32(58, 0x000000ff);
    rleBmp.append(runs);
    // The && chain stops at the first file that cannot be written, and main then returns 1.
    return write(dir, "rgba.png", PngCodec::encode(colours)) &&
           write(dir, "rgb.png", encoded(colours.convertToFormat(QImage::Format_RGB32), "png")) &&
           write(dir, "palette.png",
                 encoded(colours.convertToFormat(QImage::Format_Indexed8), "png")) &&
           write(dir, "grey16.png",
                 encoded(colours.convertToFormat(QImage::Format_Grayscale16), "png")) &&
           write(dir, "rgba64.png", encoded(colours.convertToFormat(QImage::Format_RGBA64), "png")) &&
           write(dir, "mono.png", encoded(colours.convertToFormat(QImage::Format_Mono), "png")) &&
           write(dir, "baseline.jpg", encoded(colours, "jpeg")) &&
           write(dir, "progressive.jpg", encoded(colours, "jpeg", true)) &&
           write(dir, "grey.jpg", encoded(colours.convertToFormat(QImage::Format_Grayscale8), "jpeg")) &&
           write(dir, "two.gif", gif) && write(dir, "rgb.bmp", encoded(colours, "bmp")) &&
           write(dir, "palette.bmp",
                 encoded(colours.convertToFormat(QImage::Format_Indexed8), "bmp")) &&
           write(dir, "runs.bmp", rleBmp);
}

// Backup folders as a save writes them for a 40 x 60 point painting at scale 2, packed as
// FolderImage streams; and the same with an index that cannot be read, and without one.
bool writeBackups(const QDir &dir, const RecordStack &stack)
{
    // The save goes to a scratch folder that is removed when this function returns; only the
    // packed streams stay.
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    PaintingBackup::Content content;
    // 80 x 120 pixels is the 40 x 60 point painting at scale 2.
    content.canvas = picture(80, 120);
    content.historyLayer = picture(80, 120);
    content.background = picture(80, 120);
    content.undoStack = stack;
    // front() needs a non-empty stack; main passes four records.
    content.redoStack = RecordStack{stack.front()};
    if (!PaintingBackup(folder.path()).save(content))
        return false;
    // The save's own names carry a random token: each file goes under the plain name of its
    // kind, and the index is rewritten to name that.
    const char *const kinds[] = {"Vorla_Backup", "Backup_Canvas", "Backup_Bg",
                                 "Backup_HistoryLayer"};
    QList<std::pair<int, QByteArray>> files;
    QByteArray index;
    QList<std::pair<QByteArray, QByteArray>> renames;
    const QDir saved(folder.path());
    for (const QString &name : saved.entryList(QDir::Files)) {
        QFile file(saved.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // A file is sorted by the prefix of its name, and files of no known kind are skipped.
        int slot = -1;
        for (int kind = 0; kind < 4; ++kind)
            if (name.startsWith(QLatin1String(kinds[kind])))
                slot = kind;
        if (slot < 0)
            continue;
        if (slot == 0) {
            index = file.readAll();
            continue;
        }
        // The saved name is paired with the plain name FolderImage gives that slot, 1 to 3.
        renames.append({name.toUtf8(), QByteArray(FolderImage::Names[std::size_t(slot)])});
        files.append({slot, file.readAll()});
    }
    // The save must have given an index and exactly three pictures, or the corpus would start from
    // a folder no save writes.
    if (index.isEmpty() || files.size() != 3)
        return false;
    for (const auto &[from, to] : renames)
        index.replace(from, to);
    // The index goes first, as slot 0.
    files.prepend({0, index});
    const QByteArray whole = FolderImage::pack(files);
    // Only the index is cut to its first half, for example 300 bytes to 150, so the pictures still
    // read while the index does not.
    QList<std::pair<int, QByteArray>> damaged = files;
    for (auto &[slot, bytes] : damaged)
        if (slot == 0)
            bytes = bytes.left(bytes.size() / 2);
    // Keeps the three pictures and drops slot 0.
    QList<std::pair<int, QByteArray>> unindexed;
    for (const auto &file : files)
        if (file.first != 0)
            unindexed.append(file);
    return write(dir, "backup.folder", whole) &&
           write(dir, "damaged-index.folder", FolderImage::pack(damaged)) &&
           write(dir, "no-index.folder", FolderImage::pack(unindexed));
}

} // namespace

// Returns 2 on wrong usage, 1 when a folder or file cannot be made, and 0 otherwise.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // All three target folders are made first; the picture and restore folders are filled by
    // writePictures and writeBackups.
    for (const char *target : {"unarchiver", "picture", "restore"})
        if (!root.mkpath(QString::fromLatin1(target)))
            return 1;
    const QDir dir(root.filePath(QStringLiteral("unarchiver")));

    Record dot(RecordTypeBrushDot);
    dot.setColor(Color(0.1f, 0.2f, 0.3f, 1.0f));
    dot.setSize(12.5f);
    dot.setOpacity(80);
    dot.setLocation(10.5f, -3.25f);
    // The same colour, size, opacity and place as the brush dot, with only its type changed.
    Record eraserDot = dot;
    eraserDot.setType(RecordTypeEraserDot);
    Record stroke(RecordTypeBrushStroke);
    stroke.setOpacity(100);
    stroke.setImage(picture(6, 4));
    Record stamp(RecordTypeStamp);
    stamp.setImage(picture(3, 5));
    stamp.setLocation(1.0f, 2.0f);
    // Four records of four types, reused for the restore backups' record stacks.
    const RecordStack stack{std::make_shared<const Record>(dot),
                            std::make_shared<const Record>(stroke),
                            std::make_shared<const Record>(eraserDot),
                            std::make_shared<const Record>(stamp)};

    // Numbers no painting can hold: far away, not a number, a negative size.
    // Tiles past the first one: their places overflow an int once moved this far.
    Record farStroke = stroke;
    // 2147483520 is 2^31 - 128, which a float holds exactly; adding the 150 pixel width goes past
    // the int maximum of 2147483647.
    farStroke.setImage(picture(150, 150));
    farStroke.setLocation(2147483520.0f, 2147483520.0f);
    Record badDot = dot;
    badDot.setSize(-500.0f);
    Record nanDot = dot;
    nanDot.setLocation(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    const RecordStack badStack{std::make_shared<const Record>(farStroke),
                               std::make_shared<const Record>(badDot),
                               std::make_shared<const Record>(nanDot)};

    // The same kind of record written as a keyed archive by hand: a root array whose objects list
    // refers to one Record object, so that it can be written out as XML.
    KeyedArchiver xmlArchive;
    xmlArchive.encodeObject(QStringLiteral("root"), KeyedArchiver::ArrayClasses,
                            [&](KeyedArchiver &a) {
                                const PlistUid r = a.addObject(
                                    {QStringLiteral("Record"), QStringLiteral("NSObject")},
                                    [&](KeyedArchiver &o) { RecordCoder::encode(dot, o); });
                                a.encodeReferences(QStringLiteral("NS.objects"), {r});
                            });

    // One entry of each property-list value type: string, empty string, negative integer, real,
    // boolean, date, data and a nested array.
    const PlistDict index{
        {QStringLiteral("Canvas"), QStringLiteral("/tmp/Backup_Canvas.png")},
        {QStringLiteral("BgImage"), QString()},
        {QStringLiteral("Count"), qint64(-3)},
        {QStringLiteral("Scale"), 2.5},
        {QStringLiteral("On"), true},
        {QStringLiteral("When"), QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC)},
        {QStringLiteral("UndoStack"), QByteArray("\x01\x02", 2)},
        {QStringLiteral("Colors"), QVariantList{QVariantList{0.5, 1.0, 0.0, 1.0}}},
    };

    // Each archive is written in binary, and the hand-made ones in XML too, so that the reader is
    // seeded with both forms.
    const bool ok =
        write(dir, "stack.bplist", RecordCoder::archiveStack(stack)) &&
        write(dir, "bad-numbers.bplist", RecordCoder::archiveStack(badStack)) &&
        write(dir, "empty-stack.bplist", RecordCoder::archiveStack({})) &&
        write(dir, "record.bplist", RecordCoder::archiveRecord(stroke)) &&
        write(dir, "stack.xml", *PropertyList::toXml(QVariant::fromValue(xmlArchive.archive()))) &&
        write(dir, "index.xml", *PropertyList::toXml(QVariant::fromValue(index))) &&
        write(dir, "index.bplist", *PropertyList::toBinary(QVariant::fromValue(index))) &&
        writePictures(QDir(root.filePath(QStringLiteral("picture")))) &&
        writeBackups(QDir(root.filePath(QStringLiteral("restore"))), stack);
    return ok ? 0 : 1;
}
