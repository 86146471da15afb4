/*
 * Builds an NSKeyedArchiver-layout property-list tree from two structures: m_objects, the flat
 * "$objects" list that UIDs index, and m_open, a stack whose last entry is the dictionary the
 * encode functions write into. Scalars go straight into that dictionary, while strings, data and
 * objects are appended to m_objects and only their UID is stored. addObject() pushes an open entry
 * for the fields callback and afterwards moves it into the slot it reserved. Class descriptions
 * are shared through m_classes, and archive() and encodedData() assemble the result.
 */
#include "platform/KeyedArchiver.h"

#include "platform/PropertyList.h"

namespace {

const QString ClassKey = QStringLiteral("$class");

} // namespace

// Slot 0 is "$null", so NullUid refers to it. The bottom of m_open stands for "$top", which lives
// outside m_objects, hence index -1.
KeyedArchiver::KeyedArchiver()
{
    m_objects.append(QStringLiteral("$null"));
    m_open.push_back({-1, {}});
}

void KeyedArchiver::encodeBool(const QString &key, bool value)
{
    current().insert(key, value);
}

void KeyedArchiver::encodeInt32(const QString &key, qint32 value)
{
    current().insert(key, qint64(value));
}

void KeyedArchiver::encodeInt64(const QString &key, qint64 value)
{
    current().insert(key, value);
}

void KeyedArchiver::encodeFloat(const QString &key, float value)
{
    // Widening is exact, so the float comes back bit for bit.
    current().insert(key, static_cast<double>(value));
}

void KeyedArchiver::encodeDouble(const QString &key, double value)
{
    current().insert(key, value);
}

void KeyedArchiver::encodeBytes(const QString &key, const QByteArray &bytes)
{
    current().insert(key, bytes);
}

void KeyedArchiver::encodeObject(const QString &key, const QStringList &classes,
                                 const Fields &fields)
{
    encodeReference(key, addObject(classes, fields));
}

void KeyedArchiver::encodeNull(const QString &key)
{
    encodeReference(key, NullUid);
}

void KeyedArchiver::encodeString(const QString &key, const QString &value)
{
    encodeReference(key, addString(value));
}

void KeyedArchiver::encodeData(const QString &key, const QByteArray &data)
{
    encodeReference(key, addData(data));
}

void KeyedArchiver::encodeArray(const QString &key, const QList<PlistUid> &elements,
                                const QStringList &classes)
{
    encodeReference(key, addArray(elements, classes));
}

void KeyedArchiver::encodeValue(const QString &key, const QByteArray &objcType,
                                const QByteArray &bytes)
{
    // The boxed value is an ordinary object: its type string is stored as a string object and its
    // raw bytes are stored inline.
    encodeObject(key, ValueClasses, [&](KeyedArchiver &a) {
        a.encodeString(QStringLiteral("NS.objctype"), QString::fromLatin1(objcType));
        a.encodeBytes(QStringLiteral("NS.bytes"), bytes);
    });
}

void KeyedArchiver::encodeReference(const QString &key, PlistUid object)
{
    current().insert(key, QVariant::fromValue(object));
}

void KeyedArchiver::encodeReferences(const QString &key, const QList<PlistUid> &objects)
{
    QVariantList refs;
    refs.reserve(objects.size());
    for (PlistUid uid : objects)
        refs.append(QVariant::fromValue(uid));
    current().insert(key, refs);
}

PlistUid KeyedArchiver::addObject(const QStringList &classes, const Fields &fields)
{
    // The object takes its place before its fields' objects, as the root takes index 1.
    const qsizetype index = m_objects.size();
    m_objects.append(QVariant());
    // The class description is appended after the reserved slot, so in the header's example
    // "Thing" is object 1, its class is 2 and the string "name" is 3.
    const PlistUid cls = classUid(classes);
    m_open.push_back({index, {}});
    current().insert(ClassKey, QVariant::fromValue(cls));
    if (fields)
        fields(*this);
    // The finished dictionary is written into the reserved slot only after the callback, so
    // objects appended by nested encodes never shift it. current() is looked up afresh on each
    // call, so m_open growing inside the callback does no harm.
    m_objects[index] = QVariant::fromValue(std::move(m_open.back().fields));
    m_open.pop_back();
    return {static_cast<std::uint64_t>(index)};
}

PlistUid KeyedArchiver::addString(const QString &value)
{
    m_objects.append(value);
    // Each call appends a new entry, so equal strings are stored twice; only class descriptions
    // are shared.
    return {static_cast<std::uint64_t>(m_objects.size() - 1)};
}

PlistUid KeyedArchiver::addData(const QByteArray &data)
{
    m_objects.append(data);
    return {static_cast<std::uint64_t>(m_objects.size() - 1)};
}

PlistUid KeyedArchiver::addArray(const QList<PlistUid> &elements, const QStringList &classes)
{
    return addObject(classes, [&](KeyedArchiver &a) {
        a.encodeReferences(QStringLiteral("NS.objects"), elements);
    });
}

PlistUid KeyedArchiver::classUid(const QStringList &classes)
{
    // The whole chain joined by newlines is the key. The same chain reuses one description, while
    // the same class name with different superclasses gets its own.
    const QString id = classes.join(QLatin1Char('\n'));
    const auto it = m_classes.constFind(id);
    if (it != m_classes.cend())
        return *it;
    const PlistUid uid{static_cast<std::uint64_t>(m_objects.size())};
    m_objects.append(QVariant::fromValue(PlistDict{
        {QStringLiteral("$classname"), classes.value(0)},
        {QStringLiteral("$classes"), classes},
    }));
    m_classes.insert(id, uid);
    return uid;
}

PlistDict KeyedArchiver::archive() const
{
    // "$top" is the bottom entry of m_open, and "$objects" lists descriptions and objects in the
    // order they were added.
    return PlistDict{
        {QStringLiteral("$version"), qint64(100000)},
        {QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
        {QStringLiteral("$top"), QVariant::fromValue(m_open.front().fields)},
        {QStringLiteral("$objects"), m_objects},
    };
}

QByteArray KeyedArchiver::encodedData() const
{
    // The archive holds only values this class encoded, which all have a property-list form.
    Result<QByteArray> data = PropertyList::toBinary(QVariant::fromValue(archive()));
    // A failed conversion yields an empty QByteArray and passes on no error.
    return data ? std::move(data).value() : QByteArray();
}
