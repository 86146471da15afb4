#include "engine/RecordValidator.h"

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
