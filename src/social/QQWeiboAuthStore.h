#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

class Keyring;

// Where the Tencent Weibo login ("accessToken", "expires", "openid") is kept between runs: the
// system keyring, under "QQWeiboAuthData", never a file of ours. Where there is no keyring the
// login is kept for this run only, in memory.
class QQWeiboAuthStore {
public:
    static inline const QString Key = QStringLiteral("QQWeiboAuthData");

    // The kept login, or nothing.
    static std::optional<QVariantMap> load(Keyring &keyring);
    // Keeps the login; false when it went to memory for this run only (there is no keyring).
    static bool store(Keyring &keyring, const QVariantMap &data);
    static void remove(Keyring &keyring);

    // Whether the login is kept for this run only.
    static bool isRunOnly() { return s_runOnly.has_value(); }

private:
    static inline std::optional<QVariantMap> s_runOnly;
};
