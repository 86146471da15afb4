/*
 * Converts between QVariant trees and libplist node trees in both directions, and turns those
 * trees into XML or binary bytes or reads them back. For writing, toNode walks the QVariant
 * recursively and picks a leaf constructor or arrayNode/dictNode by type id, failing past MaxDepth
 * or on a type it has no form for; toXml and toBinary then hand the finished root to libplist. For
 * reading, fromData bounds the size and checks the tree's shape with BinaryPlistValidator or
 * XmlPlistScanner before libplist parses, and fromNode maps the nodes back. Each node built is
 * held by a PlistPtr until it is released into its parent, so a failure part way frees what was
 * built.
 */
#include "platform/PropertyList.h"

#include "platform/BinaryPlistValidator.h"
#include "platform/XmlPlistScanner.h"

#include <QDateTime>
#include <QStringList>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// Seconds from the Unix epoch to the property-list epoch, 2001-01-01T00:00:00Z.
constexpr qint64 PlistEpochOffset = 978307200;

// Deleter that lets a PlistPtr free the node it still holds through plist_free when it goes out of
// scope.
struct PlistFree {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Declared ahead because arrayNode and dictNode recurse back into it.
Result<PlistPtr> toNode(const QVariant &value, int depth);

// Each item is built one level deeper; the first failing item's error is returned, and the partly
// filled array is then freed by its PlistPtr.
Result<PlistPtr> arrayNode(const QVariantList &list, int depth)
{
    PlistPtr array(plist_new_array());
    for (const QVariant &item : list) {
        Result<PlistPtr> child = toNode(item, depth + 1);
        if (!child)
            return child;
        // The child is released only after it was built successfully, and from then on the array
        // owns it.
        plist_array_append_item(array.get(), std::move(child).value().release());
    }
    return array;
}

// Entries are set in the order entries() gives them, so the written dictionary keeps the
// PlistDict's key order; keys are passed as UTF-8.
Result<PlistPtr> dictNode(const PlistDict &dict, int depth)
{
    PlistPtr node(plist_new_dict());
    for (const PlistDict::Entry &entry : dict.entries()) {
        Result<PlistPtr> child = toNode(entry.second, depth + 1);
        if (!child)
            return child;
        plist_dict_set_item(node.get(), entry.first.toUtf8().constData(),
                            std::move(child).value().release());
    }
    return node;
}

// A QVariantHash has no stable order, so its keys are sorted to write the same dictionary for the
// same contents, e.g. {"b":1,"a":2} is written with a before b.
PlistDict sortedDict(const QVariantHash &hash)
{
    QStringList keys = hash.keys();
    keys.sort();
    PlistDict dict;
    for (const QString &key : keys)
        dict.insert(key, hash.value(key));
    return dict;
}

// The depth test runs before the type is looked at, so with the root at depth 0 even a scalar at
// depth 65 fails.
Result<PlistPtr> toNode(const QVariant &value, int depth)
{
    if (depth > PropertyList::MaxDepth)
        return fail(
            QStringLiteral("value nests more than %1 levels deep").arg(PropertyList::MaxDepth));
    const int type = value.typeId();
    // PlistDict and PlistUid have metatype ids known only at run time, so they are tested before
    // the switch, whose cases must be constants.
    if (type == qMetaTypeId<PlistDict>())
        return dictNode(value.value<PlistDict>(), depth);
    if (type == qMetaTypeId<PlistUid>())
        return PlistPtr(plist_new_uid(value.value<PlistUid>().value));
    switch (type) {
    case QMetaType::Bool:
        return PlistPtr(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        // Signed values pass to libplist bit for bit as uint64: -1 goes in as 0xFFFFFFFFFFFFFFFF,
        // and fromNode's cast back to qint64 gives -1 again.
        return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(value.toLongLong())));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return PlistPtr(plist_new_uint(value.toULongLong()));
    case QMetaType::Float:
        return PlistPtr(plist_new_real(static_cast<double>(value.toFloat())));
    case QMetaType::Double:
        return PlistPtr(plist_new_real(value.toDouble()));
    case QMetaType::QString:
        return PlistPtr(plist_new_string(value.toString().toUtf8().constData()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PlistPtr(
            plist_new_data(bytes.constData(), static_cast<std::uint64_t>(bytes.size())));
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        // Seconds are counted from the 2001 epoch and must fit int32, e.g. 2001-01-02T00:00:00Z
        // gives 86400; an invalid date is set to 0 only so toSecsSinceEpoch is not called on it,
        // and it fails below.
        const qint64 seconds = date.isValid() ? date.toSecsSinceEpoch() - PlistEpochOffset : 0;
        if (!date.isValid() || seconds < std::numeric_limits<std::int32_t>::min() ||
            seconds > std::numeric_limits<std::int32_t>::max()) {
            return fail(QStringLiteral("date %1 cannot be stored in a property list")
                            .arg(date.toString(Qt::ISODate)));
        }
        return PlistPtr(plist_new_date(static_cast<std::int32_t>(seconds), 0));
    }
    case QMetaType::QVariantList:
        return arrayNode(value.toList(), depth);
    // The strings are copied into a QVariantList so that each goes through toNode one level
    // deeper, like any other list item.
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return arrayNode(list, depth);
    }
    case QMetaType::QVariantMap:
        return dictNode(PlistDict::fromVariantMap(value.toMap()), depth);
    case QMetaType::QVariantHash:
        return dictNode(sortedDict(value.toHash()), depth);
    default:
        break;
    }
    // Reached for every type id not handled above, including an invalid QVariant.
    return fail(value.isValid() ? QStringLiteral("a %1 has no property-list form")
                                      .arg(QString::fromLatin1(value.typeName()))
                                : QStringLiteral("an empty value has no property-list form"));
}

// Uses the pointer with its length, so the string does not rely on a terminating zero; a null
// pointer yields a null QString.
QString stringOf(plist_t node)
{
    std::uint64_t length = 0;
    const char *s = plist_get_string_ptr(node, &length);
    return s ? QString::fromUtf8(s, static_cast<qsizetype>(length)) : QString();
}

// plist_get_key_val hands back an allocated copy, which is released here with free once converted.
QString keyOf(plist_t node)
{
    char *key = nullptr;
    plist_get_key_val(node, &key);
    const QString result = key ? QString::fromUtf8(key) : QString();
    std::free(key);
    return result;
}

// The depth of the tree was checked before parsing, so this recursion is bounded.
QVariant fromNode(plist_t node)
{
    // A node of a type not listed gives an invalid QVariant; at the root, fromData turns that into
    // a failure.
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return QVariant(static_cast<qint64>(v));
    }
    case PLIST_REAL: {
        double v = 0.0;
        plist_get_real_val(node, &v);
        return QVariant(v);
    }
    case PLIST_STRING:
        return QVariant(stringOf(node));
    case PLIST_KEY:
        return QVariant(keyOf(node));
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        // A null data pointer yields an empty array rather than reading length bytes from null.
        return QVariant(QByteArray(bytes, bytes ? static_cast<qsizetype>(length) : 0));
    }
    case PLIST_DATE: {
        std::int32_t sec = 0;
        std::int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The microseconds are read but dropped, so dates come back in whole seconds and in UTC;
        // e.g. sec 0 gives 2001-01-01T00:00:00Z.
        return QVariant(QDateTime::fromSecsSinceEpoch(qint64(sec) + PlistEpochOffset,
                                                      Qt::UTC));
    }
    case PLIST_UID: {
        std::uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return QVariant::fromValue(PlistUid{v});
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const std::uint32_t n = plist_array_get_size(node);
        list.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            list.append(fromNode(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        PlistDict dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // The loop ends when next_item yields no item; a key may still have been allocated then,
        // so it is freed before leaving, and the iterator itself is freed after the loop.
        while (it) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            dict.insert(key ? QString::fromUtf8(key) : QString(), fromNode(item));
            std::free(key);
        }
        std::free(it);
        // XML has no UID type: keyed archives write one as {"CF$UID": n}.
        if (dict.size() == 1) {
            const QVariant *uid = dict.find(QStringLiteral("CF$UID"));
            if (uid && uid->typeId() == QMetaType::LongLong && uid->toLongLong() >= 0)
                return QVariant::fromValue(PlistUid{static_cast<std::uint64_t>(uid->toLongLong())});
        }
        return QVariant::fromValue(dict);
    }
    default:
        return {};
    }
}

} // namespace

// The root's PlistPtr frees the node tree on return; libplist's output buffer is copied into a
// QByteArray and then freed with libplist's own function.
Result<QByteArray> PropertyList::toXml(const QVariant &value)
{
    const Result<PlistPtr> root = toNode(value, 0);
    if (!root)
        return fail(root.error());
    char *xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root->get(), &xml, &length);
    if (!xml)
        return fail(QStringLiteral("libplist could not write XML"));
    QByteArray result(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return result;
}

// Same path as toXml, through libplist's binary writer.
Result<QByteArray> PropertyList::toBinary(const QVariant &value)
{
    const Result<PlistPtr> root = toNode(value, 0);
    if (!root)
        return fail(root.error());
    char *bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root->get(), &bin, &length);
    if (!bin)
        return fail(QStringLiteral("libplist could not write a binary property list"));
    QByteArray result(bin, static_cast<qsizetype>(length));
    plist_to_bin_free(bin);
    return result;
}

// Only the six-byte prefix is compared; the version digits that follow are not checked.
bool PropertyList::isBinary(const QByteArray &data)
{
    return data.startsWith("bplist");
}

Result<QVariant> PropertyList::fromData(const QByteArray &data)
{
    PlistDict::registerConverter();
    if (data.isEmpty())
        return fail(QStringLiteral("no data"));
    // The limit also keeps the uint32 cast below lossless, as 256 MiB is well under 2^32.
    if (data.size() > MaxInputSize)
        return fail(QStringLiteral("property list of %1 bytes is larger than %2 bytes")
                        .arg(data.size())
                        .arg(MaxInputSize));
    const auto length = static_cast<std::uint32_t>(data.size());
    plist_t parsed = nullptr;
    if (isBinary(data)) {
        // Binary input is also bounded by expanded bytes, which MaxNodes and MaxExpandedBytes
        // count after expansion; the XML check below uses only depth and node limits.
        if (Result<> valid =
                BinaryPlistValidator::validate(data, {MaxDepth, MaxNodes, MaxExpandedBytes});
            !valid)
            return fail(valid.error());
        plist_from_bin(data.constData(), length, &parsed);
    } else {
        // Data without any '<' cannot be XML, so it is refused before scanning.
        if (!data.contains('<'))
            return fail(QStringLiteral("not a property list"));
        if (Result<> valid = XmlPlistScanner::check(data, {MaxDepth, MaxNodes}); !valid)
            return fail(valid.error());
        plist_from_xml(data.constData(), length, &parsed);
    }
    // Takes ownership of whatever libplist parsed, which stays null when parsing failed.
    const PlistPtr root(parsed);
    if (!root)
        return fail(QStringLiteral("not a well-formed property list"));
    QVariant value = fromNode(root.get());
    if (!value.isValid())
        return fail(QStringLiteral("property list holds a value of unknown type"));
    return value;
}
