/*
 * Reads the social-network settings from the user-defaults store into a plain value. It then
 * reports which Tencent Weibo settings are still empty and builds the text a share carries. Every
 * value is trimmed as it is read, so a setting of only spaces counts as empty in the checks.
 */
#include "social/SocialSettings.h"

#include "platform/UserDefaults.h"

#include <QStringList>

namespace {

// Leading and trailing whitespace is dropped, so the emptiness checks elsewhere treat "  " the
// same as an unset value.
QString text(const UserDefaults &store, const QString &key)
{
    return store.objectForKey(key).toString().trimmed();
}

} // namespace

SocialSettings SocialSettings::load(const UserDefaults &store)
{
    SocialSettings s;
    s.wechatAppId = text(store, WechatAppIdKey);
    s.weiboAppKey = text(store, WeiboAppKeyKey);
    s.qqWeiboAppKey = text(store, QQWeiboAppKeyKey);
    s.qqWeiboAppSecret = text(store, QQWeiboAppSecretKey);
    s.qqWeiboRedirectUri = text(store, QQWeiboRedirectUriKey);
    s.qqWeiboAuthorizeUrl = text(store, QQWeiboAuthorizeUrlKey);
    s.qqWeiboTokenUrl = text(store, QQWeiboTokenUrlKey);
    s.qqWeiboApiUrl = text(store, QQWeiboApiUrlKey);
    s.appStoreShortLink = text(store, AppStoreShortLinkKey);
    return s;
}

QStringList SocialSettings::missingQQWeiboSettings() const
{
    QStringList missing;
    // Each entry pairs the store's key name with this object's value, so the result names keys as
    // the store knows them and in this fixed order; e.g. only the secret and the token URL empty
    // gives ["QQWeiboAppSecret", "QQWeiboTokenUrl"].
    const std::pair<const QString &, const QString &> fields[] = {
        {QQWeiboAppKeyKey, qqWeiboAppKey},           {QQWeiboAppSecretKey, qqWeiboAppSecret},
        {QQWeiboRedirectUriKey, qqWeiboRedirectUri}, {QQWeiboAuthorizeUrlKey, qqWeiboAuthorizeUrl},
        {QQWeiboTokenUrlKey, qqWeiboTokenUrl},       {QQWeiboApiUrlKey, qqWeiboApiUrl},
    };
    for (const auto &[key, value] : fields) {
        if (value.isEmpty())
            missing << key;
    }
    return missing;
}

QString SocialSettings::shareText() const
{
    QString text = QStringLiteral("哈哈 我刚创作了一张图片! 快来看看吧～～～  #沃拉画板#");
    // Without a link the text ends at the hashtag, with no trailing space.
    if (!appStoreShortLink.isEmpty())
        text += QLatin1Char(' ') + appStoreShortLink;
    return text;
}
