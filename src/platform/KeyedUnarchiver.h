#pragma once

#include "platform/PlistDict.h"
#include "platform/PlistUid.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

// Reads a keyed archive written by KeyedArchiver or any NSKeyedArchiver-style writer. The data
// is untrusted: every reference is checked, a cycle or objects nested too deeply stop the
// decoding, and the first problem is kept as the error; after an error every decode yields
// nothing, so a class decodes all its keys and checks hasError() once at the end.
//
// The decode functions read from the object being decoded: "$top" at first, inside the fields
// callback of decodeObject() that object. A key that is absent decodes as zero or nothing
// without error (as with keyed coding generally); a key that holds the wrong kind of value is
// an error.
class KeyedUnarchiver {
public:
    using Fields = std::function<void(KeyedUnarchiver &)>;

    // Objects decoded inside one another, counting from "$top".
    static constexpr int MaxObjectDepth = 32;

    // A boxed value as KeyedArchiver::encodeValue() writes it.
    struct Value {
        QByteArray objcType;
        QByteArray bytes;
    };

    // Reads the property list and checks the archive's frame; on failure hasError() is true.
    explicit KeyedUnarchiver(const QByteArray &data);

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Stops the decoding with a reason, for checks a class makes on its own fields.
    void failWithError(const QString &message);

    bool containsValue(const QString &key) const;

    bool decodeBool(const QString &key);
    qint32 decodeInt32(const QString &key);
    qint64 decodeInt64(const QString &key);
    float decodeFloat(const QString &key);
    double decodeDouble(const QString &key);
    // Data stored in the object itself (or, leniently, a data object it refers to).
    QByteArray decodeBytes(const QString &key);

    // Objects referred to by UID. decodeObject() runs fields on the object under key when it
    // is of class className (or a subclass) and returns true; it returns false for an absent
    // key or "$null" (no error) and on error.
    bool decodeObject(const QString &key, const QString &className, const Fields &fields);
    bool decodeObject(PlistUid object, const QString &className, const Fields &fields);
    std::optional<QString> decodeString(const QString &key);
    std::optional<QByteArray> decodeData(const QString &key);
    // The element references of an array object (checked to be in range and not "$null").
    std::optional<QList<PlistUid>> decodeArray(const QString &key);
    std::optional<Value> decodeValue(const QString &key);

    // The reference stored under key, if any.
    std::optional<PlistUid> decodeReference(const QString &key);

private:
    const QVariant *field(const QString &key) const;
    const QVariant *object(PlistUid uid);
    bool kindError(const QString &key, const QString &expected);
    bool isOfClass(const PlistDict &object, const QString &className, QString *actual);

    QString m_error;
    QVariantList m_objects;
    PlistDict m_top;
    std::vector<const PlistDict *> m_open; // objects being decoded, "$top" first
    QSet<quint64> m_active;                 // their UIDs, to catch cycles
};
