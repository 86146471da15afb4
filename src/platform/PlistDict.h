#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

// A property-list dictionary that keeps its keys in the order they were written, so that
// archives come out in a fixed, readable order (QVariantMap would sort them). A QVariant holding
// one also converts to a QVariantMap with toMap().
class PlistDict {
public:
    using Entry = std::pair<QString, QVariant>;

    PlistDict() = default;
    PlistDict(std::initializer_list<Entry> entries);

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const QString &key) const { return m_index.contains(key); }

    // The value under key, or nullptr.
    const QVariant *find(const QString &key) const;
    // The value under key, or an invalid QVariant.
    QVariant value(const QString &key) const;

    // Replaces the value of an existing key in place, or appends the key.
    void insert(const QString &key, const QVariant &value);

    const QList<Entry> &entries() const { return m_entries; }
    QStringList keys() const;

    QVariantMap toVariantMap() const;
    static PlistDict fromVariantMap(const QVariantMap &map);

    // Same keys in the same order with equal values.
    bool operator==(const PlistDict &other) const { return m_entries == other.m_entries; }

    // Lets QVariant::toMap() and canConvert<QVariantMap>() see a PlistDict; idempotent.
    static void registerConverter();

private:
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

Q_DECLARE_METATYPE(PlistDict)
