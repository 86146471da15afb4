// Writes the fuzzer's seed corpus: small valid archives and property lists of every form the
// readers take. Usage: fuzz_make_corpus <folder>
#include "engine/RecordCoder.h"
#include "platform/KeyedArchiver.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <limits>

namespace {

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    for (int i = 0; i < std::min(width, height); ++i)
        image.setPixel(i, i, qRgba(200, 40, 10, 255));
    return image;
}

bool write(const QDir &dir, const char *name, const QByteArray &data)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", name);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;

    Record dot(RecordTypeBrushDot);
    dot.setColor(Color(0.1f, 0.2f, 0.3f, 1.0f));
    dot.setSize(12.5f);
    dot.setOpacity(80);
    dot.setLocation(10.5f, -3.25f);
    Record eraserDot = dot;
    eraserDot.setType(RecordTypeEraserDot);
    Record stroke(RecordTypeBrushStroke);
    stroke.setOpacity(100);
    stroke.setImage(picture(6, 4));
    Record stamp(RecordTypeStamp);
    stamp.setImage(picture(3, 5));
    stamp.setLocation(1.0f, 2.0f);
    const RecordStack stack{std::make_shared<const Record>(dot),
                            std::make_shared<const Record>(stroke),
                            std::make_shared<const Record>(eraserDot),
                            std::make_shared<const Record>(stamp)};

    // Numbers no painting can hold: far away, not a number, a negative size.
    // Tiles past the first one: their places overflow an int once moved this far.
    Record farStroke = stroke;
    farStroke.setImage(picture(150, 150));
    farStroke.setLocation(2147483520.0f, 2147483520.0f);
    Record badDot = dot;
    badDot.setSize(-500.0f);
    Record nanDot = dot;
    nanDot.setLocation(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    const RecordStack badStack{std::make_shared<const Record>(farStroke),
                               std::make_shared<const Record>(badDot),
                               std::make_shared<const Record>(nanDot)};

    KeyedArchiver xmlArchive;
    xmlArchive.encodeObject(QStringLiteral("root"), KeyedArchiver::ArrayClasses,
                            [&](KeyedArchiver &a) {
                                const PlistUid r = a.addObject(
                                    {QStringLiteral("Record"), QStringLiteral("NSObject")},
                                    [&](KeyedArchiver &o) { RecordCoder::encode(dot, o); });
                                a.encodeReferences(QStringLiteral("NS.objects"), {r});
                            });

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

    const bool ok =
        write(dir, "stack.bplist", RecordCoder::archiveStack(stack)) &&
        write(dir, "bad-numbers.bplist", RecordCoder::archiveStack(badStack)) &&
        write(dir, "empty-stack.bplist", RecordCoder::archiveStack({})) &&
        write(dir, "record.bplist", RecordCoder::archiveRecord(stroke)) &&
        write(dir, "stack.xml", *PropertyList::toXml(QVariant::fromValue(xmlArchive.archive()))) &&
        write(dir, "index.xml", *PropertyList::toXml(QVariant::fromValue(index))) &&
        write(dir, "index.bplist", *PropertyList::toBinary(QVariant::fromValue(index)));
    return ok ? 0 : 1;
}
