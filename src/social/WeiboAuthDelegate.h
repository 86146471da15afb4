#pragma once

#include <QString>

class WeiboApi;

// Hears how a Tencent Weibo login (or its refresh) ended. An error is for the log: it names
// settings and addresses that are no business of the window.
class WeiboAuthDelegate {
public:
    virtual ~WeiboAuthDelegate() = default;
    virtual void DidAuthFinished(WeiboApi *wbapi) = 0;
    virtual void DidAuthCanceled(WeiboApi *wbapi) = 0;
    virtual void DidAuthFailWithError(WeiboApi *wbapi, const QString &error) = 0;
    virtual void DidAuthRefreshed(WeiboApi *wbapi) = 0;
    virtual void DidAuthRefreshFail(WeiboApi *wbapi, const QString &error) = 0;
};
