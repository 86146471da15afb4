/*
 * Decodes a keyed archive against a stack of dictionary pointers: m_open starts at m_top and gains
 * one entry for each object whose fields callback is running, and field() always reads from its
 * last entry. The constructor parses the property list and checks the frame before anything can be
 * decoded. Every UID goes through object(), which checks its range. m_active holds the UIDs of the
 * objects currently open, so an object that contains itself is caught. The first failure is kept
 * in m_error, and from then on field() and object() return null, so every later decode yields its
 * default.
 */
#include "platform/KeyedUnarchiver.h"

#include "platform/PropertyList.h"

#include <limits>

namespace {

const QString NullName = QStringLiteral("$null");

// Only a QVariant holding qlonglong counts; other integer types such as int do not pass.
bool isInteger(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong;
}

bool isReal(const QVariant &v)
{
    return v.typeId() == QMetaType::Double;
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data)
{
    const Result<QVariant> root = PropertyList::fromData(data);
    if (!root) {
        failWithError(QStringLiteral("archive is not a property list: %1").arg(root.error()));
        return;
    }
    if (root->typeId() != qMetaTypeId<PlistDict>()) {
        failWithError(QStringLiteral("archive is not a dictionary"));
        return;
    }
    const PlistDict dict = root->value<PlistDict>();
    const QVariant archiver = dict.value(QStringLiteral("$archiver"));
    if (archiver.typeId() != QMetaType::QString ||
        archiver.toString() != QStringLiteral("NSKeyedArchiver")) {
        failWithError(QStringLiteral("not a keyed archive (no \"$archiver\")"));
        return;
    }
    // The version is only checked to be an integer; its value is never compared.
    if (!isInteger(dict.value(QStringLiteral("$version")))) {
        failWithError(QStringLiteral("keyed archive has no \"$version\""));
        return;
    }
    const QVariant top = dict.value(QStringLiteral("$top"));
    const QVariant objects = dict.value(QStringLiteral("$objects"));
    if (top.typeId() != qMetaTypeId<PlistDict>() || objects.typeId() != QMetaType::QVariantList) {
        failWithError(QStringLiteral("keyed archive lacks \"$top\" or \"$objects\""));
        return;
    }
    m_objects = objects.toList();
    // Index 0 must be "$null" because every decoder treats UID 0 as nil.
    if (m_objects.isEmpty() || m_objects.front().typeId() != QMetaType::QString ||
        m_objects.front().toString() != NullName) {
        failWithError(QStringLiteral("keyed archive's first object is not \"$null\""));
        return;
    }
    m_top = top.value<PlistDict>();
    // "$top" becomes the current object. When the frame check fails, m_open stays empty, so
    // field() finds nothing.
    m_open.push_back(&m_top);
}

void KeyedUnarchiver::failWithError(const QString &message)
{
    // Only the first message is kept; later failures, often consequences of the first, do not
    // overwrite it.
    if (m_error.isEmpty())
        m_error = message;
}

const QVariant *KeyedUnarchiver::field(const QString &key) const
{
    // After an error every key reads as absent, which makes each decoder return its default.
    if (hasError() || m_open.empty())
        return nullptr;
    return m_open.back()->find(key);
}

bool KeyedUnarchiver::containsValue(const QString &key) const
{
    return field(key) != nullptr;
}

// It returns false so that bool-returning decoders can return it directly.
bool KeyedUnarchiver::kindError(const QString &key, const QString &expected)
{
    failWithError(QStringLiteral("key \"%1\" does not hold %2").arg(key, expected));
    return false;
}

bool KeyedUnarchiver::decodeBool(const QString &key)
{
    const QVariant *v = field(key);
    // An absent key is false, with no error.
    if (!v)
        return false;
    if (v->typeId() == QMetaType::Bool)
        return v->toBool();
    // An integer is accepted as a boolean, 0 being false and anything else true, so 2 decodes as
    // true.
    if (isInteger(*v))
        return v->toLongLong() != 0;
    return kindError(key, QStringLiteral("a boolean"));
}

qint64 KeyedUnarchiver::decodeInt64(const QString &key)
{
    const QVariant *v = field(key);
    if (!v)
        return 0;
    // A boolean reads as 1 or 0, mirroring the leniency of decodeBool().
    if (v->typeId() == QMetaType::Bool)
        return v->toBool() ? 1 : 0;
    if (isInteger(*v))
        return v->toLongLong();
    kindError(key, QStringLiteral("an integer"));
    return 0;
}

qint32 KeyedUnarchiver::decodeInt32(const QString &key)
{
    const qint64 v = decodeInt64(key);
    // An absent key gives 0 and passes. A stored 3000000000 is above 2147483647, so it sets an
    // error and returns 0.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) {
        failWithError(QStringLiteral("key \"%1\" holds %2, out of range for 32 bits")
                          .arg(key)
                          .arg(v));
        return 0;
    }
    return static_cast<qint32>(v);
}

double KeyedUnarchiver::decodeDouble(const QString &key)
{
    const QVariant *v = field(key);
    if (!v)
        return 0.0;
    if (isReal(*v))
        return v->toDouble();
    // An integer is widened, and magnitudes above 2^53 round to the nearest double.
    if (isInteger(*v))
        return static_cast<double>(v->toLongLong());
    kindError(key, QStringLiteral("a number"));
    return 0.0;
}

float KeyedUnarchiver::decodeFloat(const QString &key)
{
    // A float written by encodeFloat() widens exactly, so narrowing gives back the same bits.
    return static_cast<float>(decodeDouble(key));
}

const QVariant *KeyedUnarchiver::object(PlistUid uid)
{
    if (hasError())
        return nullptr;
    // With 5 objects, UIDs 0 to 4 pass and UID 5 sets an error. The comparison is unsigned, so any
    // stored value is checked.
    if (uid.value >= static_cast<std::uint64_t>(m_objects.size())) {
        failWithError(QStringLiteral("reference to object %1 of %2")
                          .arg(uid.value)
                          .arg(m_objects.size()));
        return nullptr;
    }
    // The pointer stays valid because m_objects is filled only in the constructor.
    return &m_objects.at(static_cast<qsizetype>(uid.value));
}

std::optional<PlistUid> KeyedUnarchiver::decodeReference(const QString &key)
{
    const QVariant *v = field(key);
    if (!v)
        return std::nullopt;
    if (v->typeId() != qMetaTypeId<PlistUid>()) {
        kindError(key, QStringLiteral("an object reference"));
        return std::nullopt;
    }
    const PlistUid uid = v->value<PlistUid>();
    // Checking the range here lets decodeData() and decodeString() use object() afterwards without
    // a null check.
    if (!object(uid))
        return std::nullopt;
    return uid;
}

QByteArray KeyedUnarchiver::decodeBytes(const QString &key)
{
    const QVariant *v = field(key);
    if (!v)
        return {};
    if (v->typeId() == QMetaType::QByteArray)
        return v->toByteArray();
    // A reference is followed through decodeData(), so "$null" or a missing target gives empty
    // bytes.
    if (v->typeId() == qMetaTypeId<PlistUid>())
        return decodeData(key).value_or(QByteArray());
    kindError(key, QStringLiteral("data"));
    return {};
}

std::optional<QByteArray> KeyedUnarchiver::decodeData(const QString &key)
{
    const QVariant *v = field(key);
    // Inline data is taken as is; only a reference is followed.
    if (v && v->typeId() == QMetaType::QByteArray)
        return v->toByteArray();
    const std::optional<PlistUid> uid = decodeReference(key);
    // A reference to "$null" decodes as nothing, and no error is set.
    if (!uid || uid->value == 0)
        return std::nullopt;
    const QVariant *target = object(*uid);
    if (target->typeId() != QMetaType::QByteArray) {
        kindError(key, QStringLiteral("a data object"));
        return std::nullopt;
    }
    return target->toByteArray();
}

std::optional<QString> KeyedUnarchiver::decodeString(const QString &key)
{
    const QVariant *v = field(key);
    if (v && v->typeId() == QMetaType::QString)
        return v->toString();
    const std::optional<PlistUid> uid = decodeReference(key);
    if (!uid || uid->value == 0)
        return std::nullopt;
    const QVariant *target = object(*uid);
    if (target->typeId() != QMetaType::QString) {
        kindError(key, QStringLiteral("a string object"));
        return std::nullopt;
    }
    return target->toString();
}

bool KeyedUnarchiver::isOfClass(const PlistDict &obj, const QString &className, QString *actual)
{
    const QVariant *cls = obj.find(QStringLiteral("$class"));
    // A malformed class sets an error, whereas a plain mismatch only returns false and leaves the
    // message to the caller.
    if (!cls || cls->typeId() != qMetaTypeId<PlistUid>()) {
        failWithError(QStringLiteral("archived object has no \"$class\""));
        return false;
    }
    const QVariant *clsObject = object(cls->value<PlistUid>());
    if (!clsObject)
        return false;
    if (clsObject->typeId() != qMetaTypeId<PlistDict>()) {
        failWithError(QStringLiteral("archived object's class is not a class description"));
        return false;
    }
    const PlistDict description = clsObject->value<PlistDict>();
    const QVariant name = description.value(QStringLiteral("$classname"));
    if (name.typeId() != QMetaType::QString) {
        failWithError(QStringLiteral("archived class has no \"$classname\""));
        return false;
    }
    *actual = name.toString();
    // With "$classes" {"NSMutableArray", "NSArray", "NSObject"}, asking for "NSArray" matches
    // through the chain even though "$classname" differs.
    if (*actual == className)
        return true;
    const QVariant chain = description.value(QStringLiteral("$classes"));
    if (chain.typeId() == QMetaType::QVariantList) {
        for (const QVariant &c : chain.toList()) {
            if (c.typeId() == QMetaType::QString && c.toString() == className)
                return true;
        }
    }
    return false;
}

bool KeyedUnarchiver::decodeObject(PlistUid uid, const QString &className, const Fields &fields)
{
    const QVariant *target = object(uid);
    // UID 0 is always in range, because the constructor requires a first object, so "$null"
    // returns false without error.
    if (!target || uid.value == 0)
        return false;
    if (target->typeId() != qMetaTypeId<PlistDict>()) {
        failWithError(QStringLiteral("object %1 is not a %2").arg(uid.value).arg(className));
        return false;
    }
    // Only objects currently open are in m_active, so a shared object decoded twice in sequence
    // passes, while one reached again from inside itself fails.
    if (m_active.contains(uid.value)) {
        failWithError(QStringLiteral("object %1 contains itself").arg(uid.value));
        return false;
    }
    // m_open counts "$top", so the 33rd nested object finds a size of 33 and fails, which allows
    // 32 levels.
    if (m_open.size() > static_cast<size_t>(MaxObjectDepth)) {
        failWithError(QStringLiteral("objects nested more than %1 levels deep")
                          .arg(MaxObjectDepth));
        return false;
    }
    // Points into m_objects, which stays unchanged while decoding.
    const auto *dict = static_cast<const PlistDict *>(target->constData());
    QString actual;
    if (!isOfClass(*dict, className, &actual)) {
        // An error set by isOfClass() is kept; only a plain mismatch gets this message.
        if (!hasError())
            failWithError(QStringLiteral("object %1 is a %2, not a %3")
                              .arg(uid.value)
                              .arg(actual, className));
        return false;
    }
    // The object is open only for the callback, and it is popped even when the callback fails. Any
    // error raised inside makes the call return false.
    m_active.insert(uid.value);
    m_open.push_back(dict);
    if (fields)
        fields(*this);
    m_open.pop_back();
    m_active.remove(uid.value);
    return !hasError();
}

bool KeyedUnarchiver::decodeObject(const QString &key, const QString &className,
                                   const Fields &fields)
{
    const std::optional<PlistUid> uid = decodeReference(key);
    if (!uid || uid->value == 0)
        return false;
    if (hasError())
        return false;
    const QVariant *target = object(*uid);
    // The kind is checked here as well, so that a wrong kind is reported against the key rather
    // than the UID.
    if (target->typeId() != qMetaTypeId<PlistDict>())
        return kindError(key, QStringLiteral("a %1").arg(className));
    return decodeObject(*uid, className, fields);
}

std::optional<QList<PlistUid>> KeyedUnarchiver::decodeArray(const QString &key)
{
    const std::optional<PlistUid> uid = decodeReference(key);
    if (!uid || uid->value == 0)
        return std::nullopt;
    QList<PlistUid> elements;
    // Subclasses of NSArray are accepted through isOfClass().
    const bool found = decodeObject(*uid, QStringLiteral("NSArray"), [&](KeyedUnarchiver &a) {
        const QVariant *refs = a.field(QStringLiteral("NS.objects"));
        if (!refs)
            return; // an empty array may leave the key out
        if (refs->typeId() != QMetaType::QVariantList) {
            a.kindError(QStringLiteral("NS.objects"), QStringLiteral("a list of references"));
            return;
        }
        const auto *list = static_cast<const QVariantList *>(refs->constData());
        elements.reserve(list->size());
        for (const QVariant &ref : *list) {
            if (ref.typeId() != qMetaTypeId<PlistUid>()) {
                a.kindError(QStringLiteral("NS.objects"), QStringLiteral("only references"));
                return;
            }
            const PlistUid element = ref.value<PlistUid>();
            if (!a.object(element))
                return;
            // The range is checked first, then "$null" is refused, because an array cannot hold
            // nil.
            if (element.value == 0) {
                a.failWithError(QStringLiteral("array holds \"$null\""));
                return;
            }
            elements.append(element);
        }
    });
    // Any error inside discards the elements gathered so far.
    if (!found)
        return std::nullopt;
    return elements;
}

std::optional<KeyedUnarchiver::Value> KeyedUnarchiver::decodeValue(const QString &key)
{
    Value value;
    const bool found = decodeObject(key, QStringLiteral("NSValue"), [&](KeyedUnarchiver &a) {
        // A missing type string leaves objcType empty; the string is converted to Latin-1.
        value.objcType = a.decodeString(QStringLiteral("NS.objctype")).value_or(QString()).toLatin1();
        value.bytes = a.decodeBytes(QStringLiteral("NS.bytes"));
    });
    if (!found)
        return std::nullopt;
    return value;
}
