// Feeds arbitrary bytes to the running app as a message from a later start, line by line, as
// its single-instance channel reads them; a URL the message carries is routed by its source as
// the app routes it, to the WeChat and Sina Weibo readers.
#include "HandoverReceiver.h"
#include "platform/SingleInstance.h"
#include "social/WXApi.h"
#include "social/WeiboSDK.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    WXApi::registerApp(QStringLiteral("wx0123456789abcdef"));
    WeiboSDK::registerApp(QStringLiteral("123456"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static HandoverReceiver receiver;
    static SingleInstance instance(QStringLiteral("/nonexistent"));
    static const bool handled = [] {
        instance.setHandler([](const QJsonObject &message) -> Result<> {
            const QUrl url(message.value(SingleInstance::UrlKey).toString());
            const QString source = message.value(SingleInstance::SourceKey).toString();
            if (source == QLatin1String("com.tencent.xin"))
                static_cast<void>(WXApi::handleOpenURL(url, &receiver));
            else
                static_cast<void>(WeiboSDK::handleOpenURL(url, &receiver));
            return {};
        });
        return true;
    }();
    static_cast<void>(handled);
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QByteArray &line : bytes.split('\n'))
        static_cast<void>(instance.answer(line.left(SingleInstance::MaxMessageBytes) + '\n'));
    return 0;
}
