#pragma once

struct WBBaseRequest;
struct WBBaseResponse;

// Receives what Sina Weibo sends this app: its requests and its answers.
class WeiboSDKDelegate {
public:
    virtual ~WeiboSDKDelegate() = default;
    virtual void didReceiveWeiboRequest(const WBBaseRequest &request) = 0;
    virtual void didReceiveWeiboResponse(const WBBaseResponse &response) = 0;
};
