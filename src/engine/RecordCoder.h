#pragma once

#include "engine/Record.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class KeyedArchiver;
class KeyedUnarchiver;

// Keyed archives of records and record stacks, as the painting backup stores them. A record
// keeps six keys in this order: "color" (a colour object or "$null"), "size" (real),
// "opacity" (integer), "image" (PNG data, left out without an image), "location" (a boxed
// "{CGPoint=ff}": the two floats' raw bytes, so they come back bit for bit) and "type" (a boxed
// "i"). A stack is an array of records in stack order under "root".
//
// Reading is strict about structure and lenient about pictures: a record whose image does not
// decode is kept without one (it replays as nothing), while a broken archive, a record of an
// unknown type or opacity, or more image pixels than any painting has yields nothing and a
// reason.
class RecordCoder {
public:
    // Class names as the archive stores them.
    static inline const QString RecordClass = QStringLiteral("Record");
    static inline const QString ColorClass = QStringLiteral("UIColor");
    static inline const QByteArray PointType = QByteArrayLiteral("{CGPoint=ff}");
    static inline const QByteArray IntType = QByteArrayLiteral("i");

    // Pixels of all pictures of one archive, far above ten screens' worth of strokes.
    static constexpr std::int64_t MaxArchivePixels = 400'000'000;

    static QByteArray archiveStack(const RecordStack &stack);
    static Result<RecordStack> unarchiveStack(const QByteArray &data);

    static QByteArray archiveRecord(const Record &record);
    static Result<Record> unarchiveRecord(const QByteArray &data);

    // The record's keys, for archives that hold records among other objects.
    static void encode(const Record &record, KeyedArchiver &archiver);
    // Decodes the current object's keys into a record; check unarchiver.hasError() afterwards.
    // pixelBudget (if given) is reduced by the pixels of the decoded picture; a picture larger
    // than what is left is an error.
    // With picture given, the picture is not decoded but left there (its pixels already taken
    // from the budget), for decodePictures().
    static Record decode(KeyedUnarchiver &unarchiver, std::int64_t *pixelBudget = nullptr,
                         QByteArray *picture = nullptr);

    // A record whose picture decode() left undecoded.
    struct PendingPicture {
        Record *record;
        QByteArray png;
    };
    // Decodes the pictures side by side and gives each to its record; one that does not decode
    // leaves its record without a picture, as decode() does. The pictures of a stack are
    // independent, and decoding them is nearly all of reading it.
    static void decodePictures(std::vector<PendingPicture> &pictures);
};
