#pragma once

// Takes whatever the WeChat and Sina Weibo readers make of a URL and drops it: the fuzz targets
// look for what the reading itself does, not for what the app does with the result.
#include "social/WXApiDelegate.h"
#include "social/WeiboSDKDelegate.h"

struct HandoverReceiver : WXApiDelegate, WeiboSDKDelegate {
    void onReq(const BaseReq &) override {}
    void onResp(const BaseResp &) override {}
    void didReceiveWeiboRequest(const WBBaseRequest &) override {}
    void didReceiveWeiboResponse(const WBBaseResponse &) override {}
};
