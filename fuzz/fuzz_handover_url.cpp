// Feeds arbitrary bytes, as the URL that WeChat or Sina Weibo opens the app with, to the readers
// of those URLs. The first byte picks the scheme it is given (or none), so that the fuzzer
// reaches past the scheme check into the host and query readers.
#include "HandoverReceiver.h"
#include "social/WXApi.h"
#include "social/WeiboSDK.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {

const QString kAppId = QStringLiteral("wx0123456789abcdef");
const QString kAppKey = QStringLiteral("123456");

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    WXApi::registerApp(kAppId);
    WeiboSDK::registerApp(kAppKey);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static HandoverReceiver receiver;
    const QString prefixes[] = {QString(), kAppId + QStringLiteral("://"),
                                QStringLiteral("wb") + kAppKey + QStringLiteral("://")};
    const QString text =
        prefixes[data[0] % 3] + QString::fromUtf8(reinterpret_cast<const char *>(data + 1),
                                                  static_cast<qsizetype>(size - 1));
    // As the command line takes it, and as a running app receives it.
    for (const QUrl &url : {QUrl(text, QUrl::StrictMode), QUrl(text)}) {
        if (!url.isValid())
            continue;
        static_cast<void>(WXApi::handleOpenURL(url, &receiver));
        static_cast<void>(WeiboSDK::handleOpenURL(url, &receiver));
    }
    return 0;
}
