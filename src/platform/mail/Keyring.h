#pragma once

#include <QString>

#include <optional>

// Secrets (the SMTP password) in the system keyring, never in a file of ours. The system one
// speaks to the desktop's secret service through QtKeychain; without a secret service there is
// no keyring, and nothing is stored in its place.
class Keyring {
public:
    static inline const QString Service = QStringLiteral("Vorla");

    virtual ~Keyring() = default;

    // The secret stored under key; nothing when there is none or the keyring cannot be
    // reached (error then says why).
    virtual std::optional<QString> readPassword(const QString &key, QString *error = nullptr) = 0;
    virtual bool writePassword(const QString &key, const QString &password,
                               QString *error = nullptr) = 0;
    // Removes the secret under key; true when none is left. A keyring that cannot remove says so.
    virtual bool deletePassword(const QString &key, QString *error = nullptr)
    {
        Q_UNUSED(key)
        if (error)
            *error = QStringLiteral("this keyring cannot remove secrets");
        return false;
    }

    // The keyring in use: the system's, unless another was set (tests set an in-memory one).
    static Keyring &shared();
    static void setShared(Keyring *keyring);

private:
    static inline Keyring *s_shared = nullptr;
};

// The desktop's keyring through QtKeychain. Its calls wait for the answer while the event loop
// keeps running.
class SystemKeyring : public Keyring {
public:
    std::optional<QString> readPassword(const QString &key, QString *error = nullptr) override;
    bool writePassword(const QString &key, const QString &password,
                       QString *error = nullptr) override;
    bool deletePassword(const QString &key, QString *error = nullptr) override;
};
