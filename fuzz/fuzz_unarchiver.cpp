// Feeds arbitrary bytes to the readers of untrusted archives: the property-list reader and the
// record-stack unarchiver behind the painting backup. The records a restore would accept are
// then replayed onto a small canvas, as the first undo after a restore replays them, so that the
// replay's arithmetic is fuzzed too.
#include "engine/Canvas.h"
#include "engine/RecordCoder.h"
#include "engine/RecordValidator.h"
#include "platform/PngCodec.h"
#include "platform/PropertyList.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace {

constexpr QSizeF kCanvasPoints(80, 100);
constexpr qreal kCanvasScale = 2.0;

void replay(const RecordStack &records)
{
    // The canvas of the painting the records are restored onto.
    Canvas canvas(kCanvasPoints, float(kCanvasScale));
    canvas.initLayersWithContext(QRectF(QPointF(0, 0), kCanvasPoints));
    QImage context(canvas.mLayer().pixelSize(), QImage::Format_ARGB32_Premultiplied);
    context.fill(0);
    for (const RecordPtr &record : records)
        canvas.renderRecordWithContext(context, *record);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Qt sets up its image readers lazily; doing it once here keeps it out of the leak check
    // of the first input.
    QImage probe(2, 2, QImage::Format_ARGB32_Premultiplied);
    probe.fill(0);
    static_cast<void>(PngCodec::decode(PngCodec::encode(probe)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy, as callers hold their bytes in a QByteArray (which keeps a terminating zero).
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // A tree we accepted must also write back.
    if (const Result<QVariant> value = PropertyList::fromData(bytes))
        static_cast<void>(PropertyList::toBinary(*value));
    static_cast<void>(RecordCoder::unarchiveStack(bytes));

    const RecordValidator::Painting painting{QSize(qRound(kCanvasPoints.width() * kCanvasScale),
                                                   qRound(kCanvasPoints.height() * kCanvasScale)),
                                             float(kCanvasScale)};
    std::int64_t budget = painting.pixelCount() * 20;
    if (const auto stack = RecordValidator::unarchiveStack(bytes, painting, &budget))
        replay(stack->records);
    return 0;
}
