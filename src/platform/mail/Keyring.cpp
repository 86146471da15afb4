#include "platform/mail/Keyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

Keyring &Keyring::shared()
{
    static SystemKeyring system;
    return s_shared ? *s_shared : system;
}

void Keyring::setShared(Keyring *keyring)
{
    s_shared = keyring;
}

namespace {

// Runs a keychain job to its end; false (and why) when it failed.
bool runJob(QKeychain::Job &job, QString *error)
{
    // Never the plain-file fallback: a password that cannot go into the keyring stays out.
    job.setInsecureFallback(false);
    job.setAutoDelete(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done)
        loop.exec();
    if (job.error() != QKeychain::NoError) {
        if (error)
            *error = job.errorString();
        return false;
    }
    return true;
}

} // namespace

std::optional<QString> SystemKeyring::readPassword(const QString &key, QString *error)
{
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(key);
    if (!runJob(job, error))
        return std::nullopt;
    return job.textData();
}

bool SystemKeyring::writePassword(const QString &key, const QString &password, QString *error)
{
    QKeychain::WritePasswordJob job(Service);
    job.setKey(key);
    job.setTextData(password);
    return runJob(job, error);
}

bool SystemKeyring::deletePassword(const QString &key, QString *error)
{
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(key);
    QString why;
    if (runJob(job, &why))
        return true;
    // Nothing stored is nothing to remove.
    if (job.error() == QKeychain::EntryNotFound)
        return true;
    if (error)
        *error = why;
    return false;
}
