/*
 * An in-memory keyring for tests. Passwords live in a map, every read is counted (a failing one
 * included), and broken makes each call fail.
 */
#include "MemoryKeyring.h"

Result<std::optional<QString>> MemoryKeyring::readPassword(const QString &key)
{
    ++reads;
    if (broken)
        return fail(QStringLiteral("no keyring"));
    // A missing key is a success that holds no value, not a failure.
    if (!secrets.contains(key))
        return std::optional<QString>();
    return std::optional<QString>(secrets.value(key));
}

Result<> MemoryKeyring::writePassword(const QString &key, const QString &password)
{
    if (broken)
        return fail(QStringLiteral("no keyring"));
    secrets.insert(key, password);
    return {};
}

Result<> MemoryKeyring::deletePassword(const QString &key)
{
    if (broken)
        return fail(QStringLiteral("no keyring"));
    secrets.remove(key);
    return {};
}
