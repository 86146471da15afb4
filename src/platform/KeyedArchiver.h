#pragma once

#include "platform/PlistDict.h"
#include "platform/PlistUid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

// Writes a keyed archive in the layout standard plist tools know as NSKeyedArchiver: a
// dictionary with "$archiver", "$version", "$top" and "$objects", where every object is stored
// once in "$objects" and referred to by a UID, entry 0 being "$null".
//
// The encode functions write into the object being encoded: at first that is "$top", inside
// the fields callback of encodeObject()/addObject() it is that object. A class encodes itself
// with a function of its own that takes the archiver, like this:
//
//     KeyedArchiver archiver;
//     archiver.encodeObject("root", {"Thing", "NSObject"}, [&](KeyedArchiver &a) {
//         a.encodeInt32("count", thing.count);
//         a.encodeString("name", thing.name);
//     });
//     QByteArray data = archiver.encodedData();
class KeyedArchiver {
public:
    using Fields = std::function<void(KeyedArchiver &)>;

    static constexpr PlistUid NullUid{0};
    static inline const QStringList ArrayClasses{QStringLiteral("NSArray"),
                                                 QStringLiteral("NSObject")};
    static inline const QStringList ValueClasses{QStringLiteral("NSValue"),
                                                 QStringLiteral("NSObject")};

    KeyedArchiver();

    // Scalars stored in the current object itself.
    void encodeBool(const QString &key, bool value);
    void encodeInt32(const QString &key, qint32 value);
    void encodeInt64(const QString &key, qint64 value);
    void encodeFloat(const QString &key, float value);
    void encodeDouble(const QString &key, double value);
    void encodeBytes(const QString &key, const QByteArray &bytes);

    // Objects: added to "$objects" and referred to from the current object by UID.
    void encodeObject(const QString &key, const QStringList &classes, const Fields &fields);
    void encodeNull(const QString &key);
    void encodeString(const QString &key, const QString &value);
    void encodeData(const QString &key, const QByteArray &data);
    void encodeArray(const QString &key, const QList<PlistUid> &elements,
                     const QStringList &classes = ArrayClasses);
    // A boxed value: its type encoding (for instance "{CGPoint=ff}" or "i") and raw bytes.
    void encodeValue(const QString &key, const QByteArray &objcType, const QByteArray &bytes);
    void encodeReference(const QString &key, PlistUid object);
    // A list of references stored in the current object, as arrays keep their elements.
    void encodeReferences(const QString &key, const QList<PlistUid> &objects);

    // Adding objects without storing a reference yet, for arrays and shared objects. classes
    // is the class and its superclasses, most derived first.
    PlistUid addObject(const QStringList &classes, const Fields &fields);
    PlistUid addString(const QString &value);
    PlistUid addData(const QByteArray &data);
    PlistUid addArray(const QList<PlistUid> &elements, const QStringList &classes = ArrayClasses);

    // The archive as a property-list tree, and as a binary property list.
    PlistDict archive() const;
    QByteArray encodedData() const;

private:
    PlistUid classUid(const QStringList &classes);
    PlistDict &current() { return m_open.back().fields; }

    struct OpenObject {
        qsizetype index; // in m_objects; -1 for "$top"
        PlistDict fields;
    };

    QVariantList m_objects;
    std::vector<OpenObject> m_open;
    QHash<QString, PlistUid> m_classes;
};
