#include "stamps/Stamp.h"

#include <QVariantMap>

#include <limits>

namespace {

// The number as a 32-bit integer: a number or a string of digits; 0 for anything else and for a
// value that does not fit.
int int32Of(const QVariant &value)
{
    bool ok = false;
    const qlonglong n = value.typeId() == QMetaType::QString
                            ? value.toString().trimmed().toLongLong(&ok)
                            : value.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return 0;
    return int(n);
}

QString stringOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

Stamp::Stamp(const QVariant &entry)
{
    if (!entry.canConvert<QVariantMap>())
        return;
    const QVariantMap map = entry.toMap();
    m_id = int32Of(map.value(QStringLiteral("Id")));
    m_thumb = stringOf(map.value(QStringLiteral("Thumb")));
    m_filename = stringOf(map.value(QStringLiteral("Filename")));
}
