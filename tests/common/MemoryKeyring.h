#pragma once

#include "platform/keyring/Keyring.h"

#include <QMap>
#include <QString>

// A keyring in memory; a broken one fails every call, as where no secret service runs.
class MemoryKeyring : public Keyring {
public:
    Result<std::optional<QString>> readPassword(const QString &key) override;
    Result<> writePassword(const QString &key, const QString &password) override;
    Result<> deletePassword(const QString &key) override;

    QMap<QString, QString> secrets;
    bool broken = false;
    // How many times a secret was asked for.
    int reads = 0;
};
