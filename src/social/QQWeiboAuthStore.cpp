/*
 * Keeps the login as compact JSON text in the keyring's password entry under Key. When the keyring
 * write fails, a static in-memory copy takes its place, and load prefers that copy over the
 * keyring while it is set.
 */
#include "social/QQWeiboAuthStore.h"

#include "platform/keyring/Keyring.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<QVariantMap> QQWeiboAuthStore::load(Keyring &keyring)
{
    if (s_runOnly)
        return s_runOnly;
    const Result<std::optional<QString>> stored = keyring.readPassword(Key);
    // A failed read and an absent entry both end as empty text, so either counts as no login.
    const QString text = stored ? stored->value_or(QString()) : QString();
    if (text.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that is not a JSON object counts as no login rather than as an error.
    if (!document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}

bool QQWeiboAuthStore::store(Keyring &keyring, const QVariantMap &data)
{
    const QByteArray text =
        QJsonDocument(QJsonObject::fromVariantMap(data)).toJson(QJsonDocument::Compact);
    const Result<> written = keyring.writePassword(Key, QString::fromUtf8(text));
    if (written) {
        // A successful write drops any run-only copy, so load reads the keyring again.
        s_runOnly.reset();
        return true;
    }
    // The reason names the keyring, never the login.
    qWarning("No keyring keeps the Tencent Weibo login (%s); it is kept until the app ends.",
             qPrintable(written.error()));
    s_runOnly = data;
    return false;
}

void QQWeiboAuthStore::remove(Keyring &keyring)
{
    // The memory copy goes first, so the login is forgotten for this run even when the keyring
    // deletion fails.
    s_runOnly.reset();
    if (const Result<> removed = keyring.deletePassword(Key); !removed)
        qWarning("The Tencent Weibo login could not be removed from the keyring: %s",
                 qPrintable(removed.error()));
}
