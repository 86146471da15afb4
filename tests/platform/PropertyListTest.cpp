/*
 * Tests the property list codec. Values of each kind are encoded with PropertyList::toXml and
 * toBinary and read back through fromData, which detects the format itself. Hostile inputs are
 * built byte by byte: bplist assembles a binary file from raw object bytes and computes its offset
 * table and 32-byte trailer, arrayObject and ref supply the objects it places, and nestedBinary
 * and nestedXml build deep nesting in either format. Every refusal is checked for both a missing
 * value and a non-empty reason. The depth and node limits come from PropertyList::MaxDepth and
 * MaxNodes rather than being restated.
 */
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPoint>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A binary property list from raw objects, with the trailer and offset table computed, so
// tests can state hostile structures directly.
QByteArray bplist(const std::vector<QByteArray> &objects, quint64 root = 0, int refSize = 1,
                  int offsetSize = 4, quint64 declaredCount = 0)
{
    // Each object's offset is taken before it is appended, so the first object after the
    // eight-byte header sits at offset 8.
    QByteArray out("bplist00");
    std::vector<quint64> offsets;
    for (const QByteArray &object : objects) {
        offsets.push_back(static_cast<quint64>(out.size()));
        out += object;
    }
    // The offset table starts right after the last object. Entries are written big-endian in
    // offsetSize bytes, so with size 4 an offset of 10 becomes 00 00 00 0A.
    const quint64 tableOffset = static_cast<quint64>(out.size());
    for (quint64 offset : offsets)
        for (int i = offsetSize - 1; i >= 0; --i)
            out += char((offset >> (8 * i)) & 0xFF);
    // The trailer is 32 bytes. Byte 6 holds the offset size and byte 7 the reference size; bytes
    // 8, 16 and 24 start the big-endian 64-bit object count, root index and table offset. The
    // first six bytes stay zero.
    QByteArray trailer(32, '\0');
    trailer[6] = char(offsetSize);
    trailer[7] = char(refSize);
    // A declaredCount of zero means the real object count, so a test can claim more objects than
    // exist only by passing a non-zero value.
    qToBigEndian<quint64>(declaredCount ? declaredCount : objects.size(), trailer.data() + 8);
    qToBigEndian<quint64>(root, trailer.data() + 16);
    qToBigEndian<quint64>(tableOffset, trailer.data() + 24);
    return out + trailer;
}

// Writes value big-endian in exactly size bytes and drops any higher bytes: ref(258, 2) gives 01
// 02, while ref(258, 1) gives just 02.
QByteArray ref(quint64 value, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// An array object referring to the given objects.
QByteArray arrayObject(const std::vector<quint64> &refs, int refSize = 1)
{
    QByteArray object;
    // Up to 14 references fit in the marker's low four bits. From 15 on, those bits are all set
    // and the count follows as its own integer object holding four bytes.
    if (refs.size() < 15) {
        object += char(0xA0 | refs.size());
    } else {
        object += char(0xAF);
        object += char(0x12);
        object += ref(refs.size(), 4);
    }
    for (quint64 r : refs)
        object += ref(r, refSize);
    return object;
}

// n arrays, each holding the next; the innermost one is empty.
QByteArray nestedBinary(int n)
{
    std::vector<QByteArray> objects;
    // Array i holds one four-byte reference to array i + 1, so the root is object 0 and the depth
    // equals n. Four-byte references keep 200,000 objects addressable.
    for (int i = 0; i < n - 1; ++i)
        objects.push_back(arrayObject({quint64(i + 1)}, 4));
    objects.push_back(arrayObject({}));
    // Both references and offsets are four bytes wide here.
    return bplist(objects, 0, 4);
}

// n opening tags followed by n closing tags give exactly n levels of arrays inside the plist
// element.
QByteArray nestedXml(int n)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(n) +
           QByteArray("</array>").repeated(n) + "</plist>";
}

QVariant everyKind()
{
    // These cover the integer extremes and doubles where precision matters. 0.1 and double(0.1f)
    // differ only in their low bits, and 4.9e-324 is the smallest subnormal, so narrowing to float
    // or printing too few digits would break the comparison.
    const QVariantList numbers{qint64(0),
                               qint64(-1),
                               std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::max(),
                               0.1,
                               double(0.1f),
                               -2.5,
                               1e-300,
                               4.9e-324,
                               1e300};
    // The nested empty array and empty dictionary check that empty containers of both kinds come
    // back as themselves.
    PlistDict nested{{QStringLiteral("inner"), QVariantList{QVariantList{}, QVariant::fromValue(PlistDict{})}}};
    // zeta is inserted first although it sorts last, which lets the test check that PlistDict
    // keeps insertion order. The dates fall on both sides of 2001, and the UID 70000 exceeds 16
    // bits.
    return QVariant::fromValue(PlistDict{
        {QStringLiteral("zeta"), QStringLiteral("first key stays first")},
        {QStringLiteral("alpha"), numbers},
        {QStringLiteral("text"), QVariantList{QString(), QStringLiteral("画笔 <&> \"'"),
                                              QStringLiteral("\U0001F3A8 emoji")}},
        {QStringLiteral("flags"), QVariantList{true, false}},
        {QStringLiteral("data"), QVariantList{QByteArray(), QByteArray("\0\1\xff x", 5)}},
        {QStringLiteral("dates"),
         QVariantList{QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC),
                      QDateTime(QDate(1990, 1, 1), QTime(0, 0, 1), Qt::UTC)}},
        {QStringLiteral("uids"), QVariantList{QVariant::fromValue(PlistUid{0}),
                                              QVariant::fromValue(PlistUid{7}),
                                              QVariant::fromValue(PlistUid{70000})}},
        {QStringLiteral("nested"), QVariant::fromValue(nested)},
    });
}

} // namespace

TEST(PropertyList, EveryKindOfValueRoundTripsInXmlAndBinary)
{
    const QVariant value = everyKind();
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        const Result<QByteArray> encoded =
            binary ? PropertyList::toBinary(value) : PropertyList::toXml(value);
        ASSERT_TRUE(encoded.ok()) << encoded.error().toStdString();
        const QByteArray &data = *encoded;
        ASSERT_FALSE(data.isEmpty());
        // isBinary must recognise the output of toBinary and reject the output of toXml.
        EXPECT_EQ(PropertyList::isBinary(data), binary);
        const Result<QVariant> back = PropertyList::fromData(data);
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        ASSERT_EQ(back->typeId(), qMetaTypeId<PlistDict>());
        const PlistDict dict = back->value<PlistDict>();
        // This checks insertion order, not sorted order: if keys were sorted, zeta would come
        // last.
        EXPECT_EQ(dict.keys().first(), QStringLiteral("zeta"));
        const PlistDict written = value.value<PlistDict>();
        // Each written entry is compared by value, so a lost key or a changed number shows up
        // under its own key name.
        for (const auto &[key, expected] : written.entries())
            EXPECT_EQ(dict.value(key), expected) << key.toStdString();
    }
}

TEST(PropertyList, BinaryKeepsSpecialRealsExactly)
{
    const QVariantList reals{-0.0, 0.0, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), double(1e-40f)};
    const Result<QVariant> back = PropertyList::fromData(*PropertyList::toBinary(reals));
    ASSERT_TRUE(back.ok());
    const QVariantList list = back->toList();
    ASSERT_EQ(list.size(), reals.size());
    // Bit patterns are compared because == would treat -0.0 as equal to 0.0 and NaN as unequal to
    // itself. double(1e-40f) is a float subnormal that must not be flushed to zero.
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_EQ(std::bit_cast<quint64>(list[i].toDouble()),
                  std::bit_cast<quint64>(reals[i].toDouble()))
            << i;
}

TEST(PropertyList, SortedMapsAreWrittenAndReadDictionariesConvertToMaps)
{
    // QVariantMap iterates in key order, so b, though given first, is still written after a.
    const QVariantMap map{{QStringLiteral("b"), 2}, {QStringLiteral("a"), QStringLiteral("x")}};
    const Result<QVariant> back = PropertyList::fromData(*PropertyList::toXml(map));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->value<PlistDict>().keys(), QStringList({"a", "b"}));
    // canConvert must hold so that callers expecting a plain map can call toMap on a dictionary
    // that was read back.
    ASSERT_TRUE(back->canConvert<QVariantMap>());
    const QVariantMap asMap = back->toMap();
    EXPECT_EQ(asMap.value(QStringLiteral("a")).toString(), QStringLiteral("x"));
    EXPECT_EQ(asMap.value(QStringLiteral("b")).toLongLong(), 2);
}

TEST(PropertyList, ValuesWithoutAPropertyListFormAreRefused)
{
    // v starts as one empty list and gains MaxDepth + 1 wrappers, so it ends up MaxDepth + 2
    // levels deep.
    const QVariant tooDeep = [] {
        QVariant v = QVariantList{};
        for (int i = 0; i < PropertyList::MaxDepth + 1; ++i)
            v = QVariantList{v};
        return v;
    }();
    // Each case has no property list form: no value at all, a QPoint, a date beyond the 32-bit
    // range, and excess nesting. Both writers must refuse each one with a reason.
    const QVariant cases[] = {
        QVariant(),
        QVariantList{QVariant::fromValue(QPoint(1, 2))},
        QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC), // past 32-bit seconds from 2001
        tooDeep,
    };
    for (const QVariant &value : cases) {
        const Result<QByteArray> binary = PropertyList::toBinary(value);
        EXPECT_FALSE(binary.ok());
        EXPECT_FALSE(binary.error().isEmpty());
        const Result<QByteArray> xml = PropertyList::toXml(value);
        EXPECT_FALSE(xml.ok());
        EXPECT_FALSE(xml.error().isEmpty());
    }
}

TEST(PropertyList, NestingUpToTheLimitIsAcceptedBeyondItRefused)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        const int limit = PropertyList::MaxDepth;
        // nestedBinary(limit) and nestedXml(limit) hold exactly MaxDepth arrays, the deepest that
        // is accepted. One more level must fail with a message that mentions nesting.
        const Result<QVariant> atLimit =
            PropertyList::fromData(binary ? nestedBinary(limit) : nestedXml(limit));
        EXPECT_TRUE(atLimit.ok()) << atLimit.error().toStdString();
        const Result<QVariant> beyond =
            PropertyList::fromData(binary ? nestedBinary(limit + 1) : nestedXml(limit + 1));
        EXPECT_FALSE(beyond.ok());
        EXPECT_TRUE(beyond.error().contains(QStringLiteral("nested")))
            << beyond.error().toStdString();
    }
}

TEST(PropertyList, HostileInputYieldsNoValueAndAReason)
{
    // Object 0 and 1 refer to each other; object i refers twice to i + 1 (2^40 nodes).
    std::vector<QByteArray> doubling;
    // Each of the 40 arrays holds two references to the next one, so 41 objects in the file unfold
    // into 2^40 paths from the root. A reader that expanded shared objects once per reference
    // would never finish.
    for (int i = 0; i < 40; ++i)
        doubling.push_back(arrayObject({quint64(i + 1), quint64(i + 1)}));
    // A final leaf object ends the chain.
    doubling.push_back(QByteArray("\x51x", 2));
    // These are a data object and an array object whose eight-byte length fields claim 2^40 bytes
    // and 2^62 elements, far more than the file holds.
    QByteArray hugeData("\x4f\x13", 2);
    hugeData += ref(quint64(1) << 40, 8);
    QByteArray hugeArray("\xaf\x13", 2);
    hugeArray += ref(quint64(1) << 62, 8);
    // A valid encoding of everyKind, which is halved below to make a truncated file.
    const QByteArray valid = *PropertyList::toBinary(everyKind());
    QByteArray badOffset = bplist({arrayObject({1}), QByteArray("\x09", 1)});
    // The file has an 8-byte header, the array at offset 8, the second object at 10, the offset
    // table at 11..18 and the trailer up to byte 51. This index is the low byte of the second
    // offset, so that offset changes from 10 to 127, past the end of the 51-byte file.
    badOffset[badOffset.size() - 32 - 4 + 3] = char(0x7f); // second offset points past the data
    // This is one more value than MaxNodes, all at one level, so only the node count is exceeded
    // and not the depth.
    const QByteArray manyTrue =
        "<plist><array>" + QByteArray("<true/>").repeated(PropertyList::MaxNodes + 1) +
        "</array></plist>";

    // The cases cover wrong magic, truncation, and deep nesting in both formats, including nesting
    // hidden from a tag scanner inside a DTD subset or a quoted attribute. They also cover cycles,
    // and references, roots and offsets out of range. Huge declared lengths and counts, a null
    // object, and dictionary keys that are not strings or that hold a NUL complete the set.
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"not a property list", "hello, world"},
        {"truncated binary", valid.left(valid.size() / 2)},
        {"binary header only", "bplist00"},
        {"truncated XML", PropertyList::toXml(everyKind())->chopped(40)},
        {"XML with a stray closing tag", "<plist><array></dict></array></plist>"},
        {"200,000 nested XML arrays", nestedXml(200'000)},
        {"200,000 nested binary arrays", nestedBinary(200'000)},
        {"XML arrays hidden from a naive scan by a DTD subset",
         "<plist><array><!DOCTYPE x [ > </array> ]>" + nestedXml(200'000).mid(50)},
        {"XML arrays hidden by a quoted '>'", "<plist><array x=\"></array>\">" + nestedXml(100)},
        {"binary cycle", bplist({arrayObject({1}), arrayObject({0})})},
        {"binary self reference", bplist({arrayObject({0})})},
        {"binary shared references expanding to 2^40 nodes", bplist(doubling)},
        {"binary reference out of range", bplist({arrayObject({5})})},
        {"binary root out of range", bplist({QByteArray("\x09", 1)}, 3)},
        {"binary offset out of range", badOffset},
        {"binary data of 2^40 bytes", bplist({hugeData})},
        {"binary array of 2^62 elements", bplist({hugeArray})},
        {"binary declaring 2^40 objects", bplist({QByteArray("\x09", 1)}, 0, 1, 4, quint64(1) << 40)},
        {"binary null object", bplist({QByteArray("\x00", 1)})},
        {"binary dictionary with a non-string key",
         bplist({QByteArray("\xd1\x01\x01", 3), QByteArray("\x10\x01", 2)})},
        {"binary dictionary key holding NUL", // libplist asserts on such a key
         bplist({QByteArray("\xd1\x01\x02", 3), QByteArray("\x53" "a\0b", 4), QByteArray("\x09", 1)})},
        {"XML dictionary key holding NUL",
         QByteArray("<plist><dict><key>a\0b</key><true/></dict></plist>", 49)},
        {"over a million XML values", manyTrue},
    };
    // For every case, fromData must return no value and a non-empty reason; the case name is
    // printed on failure.
    for (const auto &c : cases) {
        const Result<QVariant> read = PropertyList::fromData(c.data);
        EXPECT_FALSE(read.ok()) << c.name;
        EXPECT_FALSE(read.error().isEmpty()) << c.name;
    }
}
