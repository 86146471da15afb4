/*
 * Decides whether a record read from an archive can be replayed on a given painting, and reads
 * whole stack archives through that decision. check first tests location, opacity and colour, then
 * the size and placement rules of the record's type. It returns an empty string on success, else a
 * reason naming the record. unarchiveStack runs in three passes: it decodes the records with their
 * pictures left pending, decodes all pending pictures together, then checks each distinct record
 * once, in stack order. A failing record leaves a reason in dropped at its place; damage to the
 * structure, or running out of pixel budget, fails the whole read.
 */
#include "engine/RecordValidator.h"

#include "engine/RecordCoder.h"
#include "platform/KeyedUnarchiver.h"

#include <QHash>
#include <QRectF>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <vector>

namespace {

bool finite(float v)
{
    return std::isfinite(v);
}

// Width and height from a PNG's header without decoding it; nothing when it is not a PNG.
std::optional<QSize> pngSize(const QByteArray &png)
{
    // In a PNG, the signature is followed by the IHDR chunk's length and type at bytes 8 to 15.
    // The width and height come next as big-endian 32-bit values at bytes 16 and 20.
    static const QByteArray signature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    if (png.size() < 24 || !png.startsWith(signature) || png.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto width = qFromBigEndian<std::uint32_t>(png.constData() + 16);
    const auto height = qFromBigEndian<std::uint32_t>(png.constData() + 20);
    // A dimension too large for an int yields a negative size, which fitsIn rejects, rather than
    // nothing, which would let the picture go on to be decoded.
    if (width > 0x7fffffffU || height > 0x7fffffffU)
        return QSize(-1, -1);
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

// Negative dimensions never fit; a picture exactly the painting's size does.
bool fitsIn(QSize picture, QSize painting)
{
    return picture.width() >= 0 && picture.height() >= 0 && picture.width() <= painting.width() &&
           picture.height() <= painting.height();
}

QString describe(const Record &record)
{
    return QStringLiteral("record of type %1 at (%2, %3)")
        .arg(record.type())
        .arg(double(record.locationX()))
        .arg(double(record.locationY()));
}

} // namespace

QString RecordValidator::check(const Record &record, const Painting &painting)
{
    // The painting in points is its pixels divided by scale; for example, 2048 × 1536 at scale 2
    // is 1024 × 768.
    const QSizeF points(painting.pixels.width() / double(painting.scale),
                        painting.pixels.height() / double(painting.scale));
    const QRectF paintingRect(QPointF(0, 0), points);
    // Tested first, because every later placement test uses the location and a NaN would make each
    // of its comparisons false.
    if (!finite(record.locationX()) || !finite(record.locationY()))
        return describe(record) + QStringLiteral(": its place is not a number");
    if (record.opacity() < 0 || record.opacity() > 100)
        return describe(record) +
               QStringLiteral(": opacity %1 is outside 0 to 100").arg(record.opacity());
    // Every record may carry a colour, and replay hands any it carries to the painter: a
    // component outside 0 to 1 is no colour, whatever the record's type.
    if (const std::optional<Color> &c = record.color())
        for (const float v : {c->red, c->green, c->blue, c->alpha})
            if (!finite(v) || v < 0.0f || v > 1.0f)
                return describe(record) + QStringLiteral(": its colour is not a colour");
    const double x = record.locationX();
    const double y = record.locationY();
    switch (record.type()) {
    case RecordTypeBrushDot:
    case RecordTypeEraserDot: {
        // !(size > 0) also refuses NaN, which a test of size <= 0 would pass.
        if (!finite(record.size()) || !(record.size() > 0.0f))
            return describe(record) +
                   QStringLiteral(": dot size %1 is not a size").arg(double(record.size()));
        // The brush counts device pixels, the eraser points.
        const double diameter = record.type() == RecordTypeBrushDot
                                    ? double(record.size()) / double(painting.scale)
                                    : double(record.size());
        // The limit is twice the painting's longer side in points; a 1024 × 768 point painting
        // allows diameters up to 2048.
        if (diameter > 2 * std::max(points.width(), points.height()))
            return describe(record) + QStringLiteral(": dot size %1 is larger than the painting")
                                          .arg(double(record.size()));
        // The square around the disc is what must meet the painting, not the disc itself.
        const QRectF disc(x - diameter / 2, y - diameter / 2, diameter, diameter);
        if (!disc.intersects(paintingRect))
            return describe(record) + QStringLiteral(": the dot lies off the painting");
        return {};
    }
    case RecordTypeBrushStroke:
    case RecordTypeEraserStroke: {
        if (!record.hasImage())
            return describe(record) + QStringLiteral(": the stroke has no picture");
        if (!fitsIn(record.tiledImage().size(), painting.pixels))
            return describe(record) + QStringLiteral(": its picture is larger than the painting");
        // The picture is placed at the location in whole device pixels.
        if (std::abs(x) > painting.pixels.width() || std::abs(y) > painting.pixels.height())
            return describe(record) + QStringLiteral(": the stroke lies off the painting");
        // Rounding matches the whole-pixel offset used in replay. The bound just above keeps
        // lround's result within int.
        const QRect placed(
            QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))),
            record.tiledImage().size());
        // Strokes are judged in device pixels against the painting's pixel rectangle, as they are
        // replayed.
        if (!placed.intersects(QRect(QPoint(0, 0), painting.pixels)))
            return describe(record) + QStringLiteral(": the stroke lies off the painting");
        return {};
    }
    case RecordTypeStamp: {
        if (!record.hasImage())
            return describe(record) + QStringLiteral(": the stamp has no picture");
        if (!fitsIn(record.tiledImage().size(), painting.pixels))
            return describe(record) + QStringLiteral(": its picture is larger than the painting");
        // A stamp covers its pixels divided by scale in points, as RecordPainter::stamp draws it.
        const QRectF placed(x, y, record.tiledImage().width() / double(painting.scale),
                            record.tiledImage().height() / double(painting.scale));
        if (!placed.intersects(paintingRect))
            return describe(record) + QStringLiteral(": the stamp lies off the painting");
        return {};
    }
    default:
        // Any type not listed above is refused outright.
        return describe(record) + QStringLiteral(": unknown type");
    }
}

Result<RecordValidator::Stack> RecordValidator::unarchiveStack(const QByteArray &data,
                                                               const Painting &painting,
                                                               std::int64_t *pixelBudget)
{
    KeyedUnarchiver unarchiver(data);
    // A missing root with no other error becomes an error of its own, so elements is only
    // dereferenced when it holds a value.
    const std::optional<QList<PlistUid>> elements = unarchiver.decodeArray(QStringLiteral("root"));
    if (!unarchiver.hasError() && !elements)
        unarchiver.failWithError(QStringLiteral("archive holds no record stack"));
    if (unarchiver.hasError())
        return fail(unarchiver.errorString());
    // The records first, their pictures undecoded; then the pictures, side by side; then each
    // record's check, in stack order.
    struct Slot {
        // Owns the decoded record until it passes and moves into passed. It is null when the
        // record was refused before decoding.
        std::unique_ptr<Record> record;
        QString reason; // why it is left out
        int index = 0;  // where it first appears
        // Set once the check has run. A record that appears several times is therefore checked
        // once, and each appearance adds the same shared record or the same reason.
        bool checked = false;
        RecordPtr passed;
    };
    std::vector<Slot> read;
    std::vector<size_t> order; // the stack as indices into read
    std::vector<RecordCoder::PendingPicture> pictures;
    // An object referred to twice is one record, as keyed archives share objects.
    QHash<std::uint64_t, size_t> seen;
    // Without a caller's budget, a stack may decode twenty paintings' worth of pixels; 2048 × 1536
    // allows 62,914,560.
    std::int64_t spare = 0;
    // When the caller passes a budget, budget refers to it, so the pixels taken are visible to the
    // caller afterwards.
    std::int64_t &budget = pixelBudget ? *pixelBudget : spare;
    if (!pixelBudget)
        spare = painting.pixelCount() * 20;
    int index = 0;
    for (const PlistUid uid : *elements) {
        // index counts from 1 and includes repeats, so it names the position in the archive's
        // array.
        ++index;
        // A repeated uid adds the earlier slot again, with no decoding and no charge to the
        // budget.
        if (const auto known = seen.constFind(uid.value); known != seen.cend()) {
            order.push_back(*known);
            continue;
        }
        std::unique_ptr<Record> record;
        QByteArray png;
        QString reason;
        unarchiver.decodeObject(uid, RecordCoder::RecordClass, [&](KeyedUnarchiver &a) {
            // A picture larger than the painting is refused before it is decoded.
            if (const auto picture = a.decodeData(QStringLiteral("image"))) {
                // Only a picture whose header reads as a PNG is judged here. Any other picture
                // goes on to decode, where a failure leaves the record without a picture.
                if (const auto size = pngSize(*picture); size && !fitsIn(*size, painting.pixels)) {
                    reason = QStringLiteral(
                                 "record %1: its picture (%2 × %3) is larger than the painting")
                                 .arg(index)
                                 .arg(size->width())
                                 .arg(size->height());
                    // Returning leaves record null, so this slot carries only the reason.
                    return;
                }
            }
            // Charges the picture's pixels to budget now and moves its bytes into png for the
            // batch decode.
            record = std::make_unique<Record>(RecordCoder::decode(a, &budget, &png));
        });
        // If the callback gave neither a record nor a reason and no error is set, the object is
        // not a record, and the whole archive fails.
        if (!record && reason.isEmpty() && !unarchiver.hasError())
            unarchiver.failWithError(QStringLiteral("not a record"));
        if (unarchiver.hasError())
            return fail(QStringLiteral("record %1: %2").arg(index).arg(unarchiver.errorString()));
        // record.get() stays valid after the unique_ptr moves into read: a growing vector moves
        // the pointer, not the Record it owns.
        if (record && !png.isEmpty())
            pictures.push_back({record.get(), std::move(png)});
        // Records refused by their header size are remembered too, so each of their repeats
        // repeats the reason.
        seen.insert(uid.value, read.size());
        order.push_back(read.size());
        read.push_back(Slot{std::move(record), reason, index, false, nullptr});
    }
    // Runs before any check, because check looks at each record's picture through hasImage and its
    // size.
    RecordCoder::decodePictures(pictures);

    Stack stack;
    for (const size_t at : order) {
        Slot &slot = read[at];
        if (!slot.checked) {
            slot.checked = true;
            if (slot.record) {
                const QString why = check(*slot.record, painting);
                if (why.isEmpty())
                    slot.passed = RecordPtr(std::move(slot.record));
                else
                    slot.reason = QStringLiteral("record %1: %2").arg(slot.index).arg(why);
            }
        }
        // A slot that did not pass adds its reason once for each appearance.
        if (slot.passed)
            stack.records.push_back(slot.passed);
        else
            stack.dropped.append(slot.reason);
    }
    return stack;
}
