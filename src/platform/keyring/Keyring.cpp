#include "platform/keyring/Keyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace {

// Runs a keychain job to its end.
Result<> runJob(QKeychain::Job &job)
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
    if (job.error() != QKeychain::NoError)
        return fail(job.errorString());
    return {};
}

} // namespace

Result<std::optional<QString>> SystemKeyring::readPassword(const QString &key)
{
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(key);
    if (const Result<> done = runJob(job); !done) {
        // Nothing stored under the key is an answer, not a keyring that cannot be read.
        if (job.error() == QKeychain::EntryNotFound)
            return std::optional<QString>();
        return fail(done.error());
    }
    return std::optional<QString>(job.textData());
}

Result<> SystemKeyring::writePassword(const QString &key, const QString &password)
{
    QKeychain::WritePasswordJob job(Service);
    job.setKey(key);
    job.setTextData(password);
    return runJob(job);
}

Result<> SystemKeyring::deletePassword(const QString &key)
{
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(key);
    Result<> done = runJob(job);
    // Nothing stored is nothing to remove.
    if (!done && job.error() == QKeychain::EntryNotFound)
        return {};
    return done;
}
