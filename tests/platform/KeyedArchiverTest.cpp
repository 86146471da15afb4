/*
 * Tests KeyedArchiver and KeyedUnarchiver together. Archives are built either through
 * KeyedArchiver or by hand with archiveOf, object and classDict. The tests check the written
 * layout, decode every kind of encode call back to its value, and feed malformed archives to
 * KeyedUnarchiver. In hand-made archives every reference is a PlistUid index into $objects, and
 * index 0 holds "$null".
 */
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// The first name becomes the $classname and the whole list becomes $classes, as the first test
// checks.
const QStringList ThingClasses{QStringLiteral("Thing"), QStringLiteral("NSObject")};

// Gives an empty dictionary when parsing fails, so the checks that follow fail instead of reading
// a missing value.
PlistDict parse(const QByteArray &data)
{
    const Result<QVariant> v = PropertyList::fromData(data);
    return v ? v->value<PlistDict>() : PlistDict();
}

// Wraps an index into $objects as a PlistUid, so it compares equal to the references the code
// reads back.
QVariant uid(quint64 v)
{
    return QVariant::fromValue(PlistUid{v});
}

// An archive frame around hand-made objects, for inputs our archiver never writes.
QByteArray archiveOf(const PlistDict &top, const QVariantList &objects)
{
    // Writes the same $archiver and $version as KeyedArchiver, so only the object table differs
    // from a real archive.
    return *PropertyList::toBinary(QVariant::fromValue(PlistDict{
        {QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
        {QStringLiteral("$version"), qint64(100000)},
        {QStringLiteral("$top"), QVariant::fromValue(top)},
        {QStringLiteral("$objects"), objects},
    }));
}

// Its $classes lists only the class itself. An "Other" description therefore fails a request for
// Thing, while ThingClasses answers to both Thing and NSObject.
QVariant classDict(const QString &name)
{
    return QVariant::fromValue(PlistDict{{QStringLiteral("$classname"), name},
                                         {QStringLiteral("$classes"), QVariantList{name}}});
}

// classUid is the index in $objects of the object's class description.
QVariant object(std::initializer_list<PlistDict::Entry> fields, quint64 classUid)
{
    PlistDict dict{{QStringLiteral("$class"), uid(classUid)}};
    for (const auto &[key, value] : fields)
        dict.insert(key, value);
    return QVariant::fromValue(dict);
}

} // namespace

TEST(KeyedArchiver, WritesTheStandardLayoutWithSharedClassDescriptions)
{
    // The child and the root share one class, so the archive should hold a single description that
    // both refer to.
    KeyedArchiver archiver;
    archiver.encodeObject(QStringLiteral("root"), ThingClasses, [](KeyedArchiver &a) {
        a.encodeObject(QStringLiteral("child"), ThingClasses, {});
        a.encodeNull(QStringLiteral("nothing"));
    });
    const PlistDict archive = parse(archiver.encodedData());
    EXPECT_EQ(archive.value(QStringLiteral("$archiver")).toString(),
              QStringLiteral("NSKeyedArchiver"));
    EXPECT_EQ(archive.value(QStringLiteral("$version")).toLongLong(), 100000);
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    ASSERT_GE(objects.size(), 4);
    EXPECT_EQ(objects[0].toString(), QStringLiteral("$null"));
    const PlistDict top = archive.value(QStringLiteral("$top")).value<PlistDict>();
    EXPECT_EQ(top.value(QStringLiteral("root")), uid(1));

    const PlistDict root = objects[1].value<PlistDict>();
    EXPECT_EQ(root.keys(), QStringList({"$class", "child", "nothing"}));
    // A null is stored as UID 0, which points at the "$null" entry.
    EXPECT_EQ(root.value(QStringLiteral("nothing")), uid(0));
    // The child's index is read from the root instead of assumed, so only the references are
    // checked, not where the archiver places objects.
    const PlistDict child =
        objects[static_cast<qsizetype>(root.value("child").value<PlistUid>().value)]
            .value<PlistDict>();
    EXPECT_EQ(child.value(QStringLiteral("$class")), root.value(QStringLiteral("$class")));
    const PlistDict cls =
        objects[static_cast<qsizetype>(root.value("$class").value<PlistUid>().value)]
            .value<PlistDict>();
    EXPECT_EQ(cls.value(QStringLiteral("$classname")).toString(), QStringLiteral("Thing"));
    EXPECT_EQ(cls.value(QStringLiteral("$classes")).toList(), QVariantList({"Thing", "NSObject"}));
}

TEST(KeyedArchiver, EveryEncodingDecodesToTheSameValue)
{
    // 1e-40f is below float's smallest normal value. Both floats are compared bit for bit, because
    // == treats -0 as 0 and would miss a lost sign.
    const float tiny = 1e-40f;
    KeyedArchiver archiver;
    archiver.encodeObject(QStringLiteral("root"), ThingClasses, [&](KeyedArchiver &a) {
        a.encodeBool(QStringLiteral("bool"), true);
        // 2147483648 does not fit an int literal, so the minimum is written as a subtraction.
        a.encodeInt32(QStringLiteral("int32"), -2147483647 - 1);
        a.encodeInt64(QStringLiteral("int64"), Q_INT64_C(1) << 40);
        a.encodeFloat(QStringLiteral("negativeZero"), -0.0f);
        a.encodeFloat(QStringLiteral("denormal"), tiny);
        a.encodeDouble(QStringLiteral("double"), 0.1);
        a.encodeBytes(QStringLiteral("bytes"), QByteArray("\0\1\2", 3));
        a.encodeString(QStringLiteral("string"), QStringLiteral("画"));
        a.encodeData(QStringLiteral("data"), QByteArray("png", 3));
        a.encodeValue(QStringLiteral("value"), "i", QByteArray("\1\0\0\0", 4));
        a.encodeNull(QStringLiteral("null"));
        // addString and addObject return UIDs without binding a key, and encodeArray stores those
        // UIDs as the array's elements.
        const PlistUid first = a.addString(QStringLiteral("one"));
        a.encodeArray(QStringLiteral("array"),
                      {first, a.addObject(ThingClasses, [](KeyedArchiver &t) {
                           t.encodeInt32(QStringLiteral("n"), 7);
                       })});
    });

    KeyedUnarchiver u(archiver.encodedData());
    ASSERT_FALSE(u.hasError()) << u.errorString().toStdString();
    // Shows that the callback actually ran. A callback that was never called would skip every
    // check inside it.
    bool decoded = false;
    ASSERT_TRUE(u.decodeObject(QStringLiteral("root"), QStringLiteral("Thing"), [&](KeyedUnarchiver &a) {
        decoded = true;
        EXPECT_TRUE(a.decodeBool(QStringLiteral("bool")));
        EXPECT_EQ(a.decodeInt32(QStringLiteral("int32")), -2147483647 - 1);
        EXPECT_EQ(a.decodeInt64(QStringLiteral("int64")), Q_INT64_C(1) << 40);
        EXPECT_EQ(std::bit_cast<quint32>(a.decodeFloat(QStringLiteral("negativeZero"))),
                  std::bit_cast<quint32>(-0.0f));
        EXPECT_EQ(std::bit_cast<quint32>(a.decodeFloat(QStringLiteral("denormal"))),
                  std::bit_cast<quint32>(tiny));
        EXPECT_EQ(a.decodeDouble(QStringLiteral("double")), 0.1);
        EXPECT_EQ(a.decodeBytes(QStringLiteral("bytes")), QByteArray("\0\1\2", 3));
        EXPECT_EQ(a.decodeString(QStringLiteral("string")), QStringLiteral("画"));
        EXPECT_EQ(a.decodeData(QStringLiteral("data")), QByteArray("png"));
        const auto value = a.decodeValue(QStringLiteral("value"));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->objcType, QByteArray("i"));
        EXPECT_EQ(value->bytes, QByteArray("\1\0\0\0", 4));
        // A null reference decodes to no object, and an absent key gives false or 0. Neither sets
        // an error, as the check at the end of the callback confirms.
        EXPECT_FALSE(a.decodeObject(QStringLiteral("null"), QStringLiteral("Thing"), {}));
        EXPECT_FALSE(a.decodeString(QStringLiteral("absent")));
        EXPECT_EQ(a.decodeInt32(QStringLiteral("absent")), 0);
        const auto array = a.decodeArray(QStringLiteral("array"));
        ASSERT_TRUE(array);
        ASSERT_EQ(array->size(), 2);
        int n = 0;
        // The element is decoded by its UID and asked for NSObject, which succeeds because
        // NSObject is in the class list written for it.
        EXPECT_TRUE(a.decodeObject(array->at(1), QStringLiteral("NSObject"),
                                   [&](KeyedUnarchiver &t) { n = t.decodeInt32(QStringLiteral("n")); }));
        EXPECT_EQ(n, 7);
        EXPECT_FALSE(a.hasError()) << a.errorString().toStdString();
    }));
    EXPECT_TRUE(decoded);
}

TEST(KeyedUnarchiver, MalformedArchivesStopWithAReason)
{
    // Objects: 1 = a Thing, 2 = its class, 3 = a string, 4 = an Other, 5 = its class.
    const QVariant thingClass = classDict(QStringLiteral("Thing"));
    // The root is object 1 and takes the given fields. A field's UID picks its target: 1 is the
    // root itself, 2 its class, 3 the string, 4 the Other, and 99 is out of range.
    const auto withRoot = [&](std::initializer_list<PlistDict::Entry> fields) {
        return archiveOf({{QStringLiteral("root"), uid(1)}},
                         {QStringLiteral("$null"), object(fields, 2), thingClass,
                          QStringLiteral("text"), object({}, 5), classDict(QStringLiteral("Other"))});
    };
    // The class is at 1 and Thing i sits at index i + 2 with next pointing to i + 3, so Thing 0 at
    // 2 points to 3. A final Thing at 102 ends the chain, and the root is UID 2.
    QByteArray chain; // 100 Things, each holding the next
    {
        QVariantList objects{QStringLiteral("$null"), thingClass};
        for (int i = 0; i < 100; ++i)
            objects.append(object({{QStringLiteral("next"), uid(quint64(i + 3))}}, 1));
        objects.append(object({}, 1));
        // Decoding follows 101 nested objects, enough for the unarchiver to stop with its nesting
        // error.
        chain = archiveOf({{QStringLiteral("root"), uid(2)}}, objects);
    }
    // Each case pairs an input with a phrase that the error string must contain.
    const struct {
        const char *name;
        QByteArray data;
        const char *reason;
    } cases[] = {
        {"not a property list", "garbage", "not a property list"},
        {"truncated", withRoot({}).chopped(10), "not a property list"},
        {"a plain array", *PropertyList::toBinary(QVariantList{1}), "not a dictionary"},
        {"another archiver", *PropertyList::toBinary(QVariant::fromValue(PlistDict{
                                 {QStringLiteral("$archiver"), QStringLiteral("Other")}})),
         "$archiver"},
        {"no $null first", archiveOf({}, {QStringLiteral("x")}), "$null"},
        {"string under an integer key", withRoot({{QStringLiteral("n"), QStringLiteral("7")}}),
         "\"n\""},
        {"integer out of 32 bits", withRoot({{QStringLiteral("n"), qint64(1) << 40}}), "32 bits"},
        {"UID out of range", withRoot({{QStringLiteral("child"), uid(99)}}), "99"},
        {"root UID out of range", archiveOf({{QStringLiteral("root"), uid(1u << 31)}},
                                            {QStringLiteral("$null")}),
         "reference"},
        {"object containing itself", withRoot({{QStringLiteral("child"), uid(1)}}), "itself"},
        {"child of another class", withRoot({{QStringLiteral("child"), uid(4)}}), "not a Thing"},
        {"class description as child", withRoot({{QStringLiteral("child"), uid(2)}}),
         "no \"$class\""},
        {"child is a string", withRoot({{QStringLiteral("child"), uid(3)}}), "\"child\""},
        {"objects nested 100 deep", chain, "nested"},
    };
    // Every case runs the same walk, so the reported error depends only on the archive.
    for (const auto &c : cases) {
        KeyedUnarchiver u(c.data);
        u.decodeObject(QStringLiteral("root"), QStringLiteral("Thing"), [](KeyedUnarchiver &a) {
            a.decodeInt32(QStringLiteral("n"));
            // follow needs a std::function so that the lambda can call itself. It tries both child
            // and next on every object, reaching whatever the archive nests.
            std::function<void(KeyedUnarchiver &)> follow = [&](KeyedUnarchiver &t) {
                t.decodeObject(QStringLiteral("child"), QStringLiteral("Thing"), follow);
                t.decodeObject(QStringLiteral("next"), QStringLiteral("Thing"), follow);
            };
            follow(a);
        });
        // The case name is printed with a failure to show which input broke.
        EXPECT_TRUE(u.hasError()) << c.name;
        EXPECT_TRUE(u.errorString().contains(QLatin1String(c.reason)))
            << c.name << ": " << u.errorString().toStdString();
        // After an error nothing more decodes.
        EXPECT_FALSE(u.decodeObject(QStringLiteral("root"), QStringLiteral("Thing"), {}));
    }
}
