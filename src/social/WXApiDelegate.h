#pragma once

struct BaseReq;
struct BaseResp;

// Receives what WeChat sends this app: its requests and its answers.
class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onReq(const BaseReq &req) = 0;
    virtual void onResp(const BaseResp &resp) = 0;
};
