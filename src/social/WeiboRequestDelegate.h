#pragma once

#include <QByteArray>
#include <QString>

// Hears how a Tencent Weibo request ended: the answer's body, or why it failed (for the log).
class WeiboRequestDelegate {
public:
    virtual ~WeiboRequestDelegate() = default;
    virtual void didReceiveRawData(const QByteArray &data, int reqNo) = 0;
    virtual void didFailWithError(const QString &error, int reqNo) = 0;
};
