#pragma once

#include "platform/Result.h"

#include <QString>

#include <optional>

// Secrets (the SMTP password) in the system keyring, never in a file of ours. The system one
// speaks to the desktop's secret service through QtKeychain; without a secret service there is
// no keyring, and nothing is stored in its place.
class Keyring {
public:
    static inline const QString Service = QStringLiteral("Vorla");

    virtual ~Keyring() = default;

    // The secret stored under key; nothing when there is none. Fails when the keyring cannot
    // be reached.
    virtual Result<std::optional<QString>> readPassword(const QString &key) = 0;
    virtual Result<> writePassword(const QString &key, const QString &password) = 0;
    // Removes the secret under key; succeeds when none is left. A keyring that cannot remove
    // says so.
    virtual Result<> deletePassword(const QString &key)
    {
        Q_UNUSED(key)
        return fail(QStringLiteral("this keyring cannot remove secrets"));
    }
};

// The desktop's keyring through QtKeychain. Its calls wait for the answer while the event loop
// keeps running.
class SystemKeyring : public Keyring {
public:
    // QtKeychain reports a missing entry as an error; it is read as nothing stored.
    Result<std::optional<QString>> readPassword(const QString &key) override;
    Result<> writePassword(const QString &key, const QString &password) override;
    Result<> deletePassword(const QString &key) override;
};
