#pragma once

#include "platform/PlistDict.h"
#include "platform/PlistUid.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>

// Property lists as QVariant trees, read and written through libplist.
//
// Value model (what fromData() yields; toXml()/toBinary() accept these and a few more):
//   dictionary -> PlistDict (keys in file order; QVariant::toMap() also works)
//   array      -> QVariantList
//   string     -> QString
//   integer    -> qint64 (signed 64-bit)
//   real       -> double
//   boolean    -> bool
//   data       -> QByteArray
//   date       -> QDateTime in UTC, whole seconds
//   UID        -> PlistUid (in XML the dictionary {"CF$UID": n})
// Writing also takes QVariantMap/QVariantHash (sorted keys), QStringList, int, uint, quint64,
// float and the other integer types.
//
// Known format limits of libplist's XML: a real of negative zero is written as 0.0, and dates
// keep whole seconds. The binary form keeps every value exactly.
//
// Input is untrusted: its size and the shape of its tree are checked before libplist sees it.
class PropertyList {
public:
    static constexpr qsizetype MaxInputSize = 256 * 1024 * 1024;
    static constexpr int MaxDepth = 64;                            // nested arrays/dicts
    static constexpr std::int64_t MaxNodes = 1'000'000;             // values after expansion
    static constexpr std::int64_t MaxExpandedBytes = 256 * 1024 * 1024; // string+data bytes

    // An XML or binary property list of value. Fails when the tree holds a value that has no
    // property-list form (an invalid QVariant, an unknown type, a date out of range) or nests
    // too deeply.
    static Result<QByteArray> toXml(const QVariant &value);
    static Result<QByteArray> toBinary(const QVariant &value);

    // Reads an XML or binary ("bplist00") property list. Fails when the data is not one, is too
    // large, too deep or expands too far.
    static Result<QVariant> fromData(const QByteArray &data);

    // True when data starts like a binary property list.
    static bool isBinary(const QByteArray &data);
};
