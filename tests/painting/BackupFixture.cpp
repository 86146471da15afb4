/*
 * Builds test paintings in which every part encodes one variant number, and reads that number back
 * so a restored backup can be checked part by part. filled paints the top half of a 48 by 72
 * picture opaque, with the variant in red and green and a per-part salt in blue, and leaves the
 * bottom half transparent; variantOfImage reverses this. stackFor and variantOfStack do the same
 * for record stacks through size, location and opacity. paintingForVariant puts the parts
 * together, and variantOf checks each part against the canvas's variant and names the first part
 * that disagrees.
 */
#include "BackupFixture.h"

#include <QColor>

namespace backupfixture {

namespace {

// Every fixture picture has this size; variantOfImage rejects any other size, so a picture that is
// scaled on restore reads as no variant at all.
constexpr int kWidth = 48;
constexpr int kHeight = 72;

// Only the low 16 bits of the variant survive: variant 70000 would read back as 4464. Salt 1, 2
// and 3 mark the canvas, the history layer and the background, so two parts swapped on restore
// fail the check.
QImage filled(int variant, int salt)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Opaque pixels survive PNG exactly; red and green carry the variant, blue the part.
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, qRgba(variant & 0xff, (variant >> 8) & 0xff, salt, 255));
    return image;
}

int variantOfImage(const QImage &image, int salt)
{
    if (image.isNull() || image.width() != kWidth || image.height() != kHeight)
        return -1;
    // One sample from the opaque half and one at (3, 69) that must be transparent, so that a
    // picture filled whole or flipped is rejected.
    const QRgb p = image.pixel(3, 3);
    if (qAlpha(p) != 255 || qBlue(p) != salt || qAlpha(image.pixel(3, kHeight - 3)) != 0)
        return -1;
    // Variant 300 is stored as red 44 and green 1, and reads back as 44 | 256 = 300.
    return qRed(p) | (qGreen(p) << 8);
}

// Each record gets its position i in its opacity (i + 1) and in its location's y, so a restore
// that reorders, drops or duplicates records fails variantOfStack.
RecordStack stackFor(int variant, int count, int type)
{
    RecordStack stack;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<Record>(type);
        record->setSize(static_cast<float>(variant));
        record->setOpacity(i + 1);
        record->setLocation(static_cast<float>(variant) + 0.25f, static_cast<float>(i));
        record->setColor(Color(0.5f, 0.25f, 0.125f, 1.0f));
        stack.push_back(record);
    }
    return stack;
}

int variantOfStack(const RecordStack &stack, int count, int type)
{
    if (static_cast<int>(stack.size()) != count)
        return -1;
    // With count 0 the loop never runs and -2 comes back, which is apart from the -1 failure;
    // variantOf relies on this to accept an empty redo stack.
    int variant = -2;
    for (int i = 0; i < count; ++i) {
        const Record &r = *stack[i];
        // The x location must equal size + 0.25, which ties location to size within the same
        // record.
        if (r.type() != type || r.opacity() != i + 1 || r.locationY() != static_cast<float>(i) ||
            r.locationX() != r.size() + 0.25f)
            return -1;
        const int v = static_cast<int>(r.size());
        // All records must carry the same variant; a stack assembled from two saves gives -1.
        if (variant != -2 && v != variant)
            return -1;
        variant = v;
    }
    return variant;
}

} // namespace

PaintingBackup::Content paintingForVariant(int variant)
{
    PaintingBackup::Content content;
    content.canvas = filled(variant, 1);
    content.historyLayer = filled(variant, 2);
    // Only odd variants have a background, and it has no alpha channel; variantOf checks only
    // whether it is present, not its pixels.
    if (variant % 2 == 1)
        content.background = filled(variant, 3).convertToFormat(QImage::Format_RGB32);
    // Variant 7 gives 1 + 7 % 5 = 3 undo records and 7 % 3 = 1 redo record. Types 0 and 2 keep the
    // two stacks from passing for each other.
    content.undoStack = stackFor(variant, 1 + variant % 5, 0);
    content.redoStack = stackFor(variant, variant % 3, 2);
    return content;
}

int variantOf(const PaintingBackup::Content &content, QString *why)
{
    // Records what failed in why, when the caller passed one, and gives -1, so each check can
    // return through it.
    auto fail = [why](const char *what) {
        if (why)
            *why = QString::fromLatin1(what);
        return -1;
    };
    const int v = variantOfImage(content.canvas, 1);
    if (v < 0)
        return fail("canvas");
    if (variantOfImage(content.historyLayer, 2) != v)
        return fail("history layer");
    // Fails when an odd variant has no background or an even one has one.
    if ((v % 2 == 1) == content.background.isNull())
        return fail("background presence");
    if (!content.undoStack || variantOfStack(*content.undoStack, 1 + v % 5, 0) != v)
        return fail("undo stack");
    if (!content.redoStack)
        return fail("redo stack missing");
    const int redo = variantOfStack(*content.redoStack, v % 3, 2);
    // When v % 3 is 0 the redo stack must be empty, which variantOfStack reports as -2, not as v.
    if (v % 3 != 0 && redo != v)
        return fail("redo stack");
    if (v % 3 == 0 && redo != -2)
        return fail("redo stack not empty");
    return v;
}

} // namespace backupfixture
