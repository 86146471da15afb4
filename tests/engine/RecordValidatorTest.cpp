#include "engine/RecordValidator.h"

#include "engine/RecordCoder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const RecordValidator::Painting kPainting{QSize(640, 960), 2.0f};

QImage opaque(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(10, 20, 30, 255));
    return image;
}

// A record of the type at a place on the painting, sound but for the colour it is given.
Record withColour(std::int32_t type, const Color &color)
{
    Record record(type);
    record.setColor(color);
    record.setOpacity(100);
    record.setLocation(20.0f, 30.0f);
    if (type == RecordTypeBrushDot || type == RecordTypeEraserDot)
        record.setSize(10.0f);
    else
        record.setImage(opaque(8, 8));
    return record;
}

} // namespace

// Replay hands a record's colour to the painter whatever the record's type, so a colour no
// painter can take is refused on every type, not only on the brush's dots.
TEST(RecordValidator, AColourComponentOutsideZeroToOneIsRefusedOnEveryType)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        Color color;
        bool accepted;
    } colours[] = {
        {Color(0.0f, 0.5f, 1.0f, 1.0f), true},   {Color(1.0f, 1.0f, 1.0f, 0.0f), true},
        {Color(1.5f, 0.0f, 0.0f, 1.0f), false},  {Color(0.0f, -0.01f, 0.0f, 1.0f), false},
        {Color(0.0f, 0.0f, 2e9f, 1.0f), false},  {Color(0.0f, 0.0f, 0.0f, 1.0001f), false},
        {Color(nan, 0.0f, 0.0f, 1.0f), false},   {Color(0.0f, 0.0f, 0.0f, -inf), false},
    };
    for (const std::int32_t type : {RecordTypeBrushDot, RecordTypeBrushStroke, RecordTypeEraserDot,
                                    RecordTypeEraserStroke, RecordTypeStamp})
        for (const auto &c : colours) {
            const QString why = RecordValidator::check(withColour(type, c.color), kPainting);
            EXPECT_EQ(why.isEmpty(), c.accepted)
                << "type " << type << " colour " << c.color.red << ", " << c.color.green << ", "
                << c.color.blue << ", " << c.color.alpha << ": " << why.toStdString();
        }
}

TEST(RecordValidator, ARecordWithoutAColourNeedsNone)
{
    Record dot(RecordTypeEraserDot);
    dot.setSize(10.0f);
    dot.setOpacity(100);
    dot.setLocation(20.0f, 30.0f);
    EXPECT_EQ(RecordValidator::check(dot, kPainting), QString());
}

// A stack's pictures are decoded apart from its records: each record still gets its own picture,
// the records that pass keep their order, and the reasons for those left out come in stack order.
TEST(RecordValidator, AStackKeepsEachPictureWithItsRecordAndItsOrder)
{
    const Color colour(0.5f, 0.5f, 0.5f, 1.0f);
    auto stroke = std::make_shared<const Record>(withColour(RecordTypeBrushStroke, colour));
    Record offPainting = withColour(RecordTypeStamp, colour);
    offPainting.setLocation(5000.0f, 5000.0f);
    auto stamp = std::make_shared<const Record>(offPainting);
    Record wide = withColour(RecordTypeEraserStroke, colour);
    wide.setImage(opaque(30, 5));
    auto eraser = std::make_shared<const Record>(wide);
    auto dot = std::make_shared<const Record>(withColour(RecordTypeBrushDot, colour));
    const QByteArray archive =
        RecordCoder::archiveStack({stroke, stamp, eraser, stroke, stamp, dot});

    std::int64_t budget = 1'000'000;
    const auto read = RecordValidator::unarchiveStack(archive, kPainting, &budget);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const RecordStack &records = read->records;
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]->tiledImage().size(), QSize(8, 8));
    EXPECT_EQ(records[1]->tiledImage().size(), QSize(30, 5));
    EXPECT_EQ(records[1]->type(), RecordTypeEraserStroke);
    EXPECT_EQ(records[2]->type(), RecordTypeBrushStroke);
    EXPECT_EQ(records[2]->tiledImage().size(), QSize(8, 8));
    EXPECT_EQ(records[3]->type(), RecordTypeBrushDot);
    ASSERT_EQ(read->dropped.size(), 2);
    EXPECT_TRUE(read->dropped[0].startsWith(QStringLiteral("record 2:"))) << read->dropped[0].toStdString();
    EXPECT_TRUE(read->dropped[1].startsWith(QStringLiteral("record 5:"))) << read->dropped[1].toStdString();
    // Every picture, the refused ones' too, was paid for from the budget.
    EXPECT_EQ(budget, 1'000'000 - 4 * 64 - 150);
}
