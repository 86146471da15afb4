/*
 * Keeps entries in a list, in the order their keys were first inserted, with a hash from each key
 * to its entry's position in that list. insert() is the only way entries are added, which keeps
 * the hash and the list in step.
 */
#include "platform/PlistDict.h"

PlistDict::PlistDict(std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries)
        insert(entry.first, entry.second);
}

const QVariant *PlistDict::find(const QString &key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? nullptr : &m_entries[*it].second;
}

QVariant PlistDict::value(const QString &key) const
{
    const QVariant *v = find(key);
    return v ? *v : QVariant();
}

void PlistDict::insert(const QString &key, const QVariant &value)
{
    const auto it = m_index.constFind(key);
    if (it != m_index.cend()) {
        // A key inserted again keeps its first position; only its value changes.
        m_entries[*it].second = value;
        return;
    }
    // The index is taken before the append, so it is the new entry's position: with two entries, a
    // third key maps to 2.
    m_index.insert(key, m_entries.size());
    m_entries.append({key, value});
}

QStringList PlistDict::keys() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        result.append(entry.first);
    return result;
}

QVariantMap PlistDict::toVariantMap() const
{
    QVariantMap map;
    // The map sorts its keys, so the insertion order is lost here.
    for (const Entry &entry : m_entries)
        map.insert(entry.first, entry.second);
    return map;
}

PlistDict PlistDict::fromVariantMap(const QVariantMap &map)
{
    PlistDict dict;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        dict.insert(it.key(), it.value());
    return dict;
}

void PlistDict::registerConverter()
{
    // A function-local static makes registration happen only once, however often this is called.
    static const bool registered =
        QMetaType::registerConverter<PlistDict, QVariantMap>(&PlistDict::toVariantMap);
    Q_UNUSED(registered);
}
