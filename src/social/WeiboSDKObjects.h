#pragma once

#include <QString>

// The messages this app and the Sina Weibo application exchange: only what sharing a picture
// needs. Small value types, kept together as the requests and responses of one exchange.

// The picture of a message: its data as the encoded file (JPEG).
struct WBImageObject {
    QByteArray imageData;
};

// A status to post: its text and picture.
struct WBMessageObject {
    QString text;
    WBImageObject imageObject;
};

struct WBBaseRequest {
    enum class Type { SendMessageToWeibo, ProvideMessageForWeibo, Other };
    virtual ~WBBaseRequest() = default;
    virtual Type type() const { return Type::Other; }
};

// This app sends a new status.
struct WBSendMessageToWeiboRequest : WBBaseRequest {
    WBMessageObject message;
    static WBSendMessageToWeiboRequest requestWithMessage(const WBMessageObject &message)
    {
        WBSendMessageToWeiboRequest request;
        request.message = message;
        return request;
    }
    Type type() const override { return Type::SendMessageToWeibo; }
};

// Sina Weibo asks this app for content.
struct WBProvideMessageForWeiboRequest : WBBaseRequest {
    Type type() const override { return Type::ProvideMessageForWeibo; }
};

// Status codes of a response.
enum WeiboSDKResponseStatusCode {
    WeiboSDKResponseStatusCodeSuccess = 0,
    WeiboSDKResponseStatusCodeUserCancel = -1,
    WeiboSDKResponseStatusCodeSentFail = -2,
    WeiboSDKResponseStatusCodeAuthDeny = -3,
    WeiboSDKResponseStatusCodeUserCancelInstall = -4,
    WeiboSDKResponseStatusCodeUnsupport = -99,
    WeiboSDKResponseStatusCodeUnknown = -100,
};

struct WBBaseResponse {
    enum class Type { SendMessageToWeibo, ProvideMessageForWeibo, Other };
    virtual ~WBBaseResponse() = default;
    virtual Type type() const { return Type::Other; }
    int statusCode = WeiboSDKResponseStatusCodeSuccess;
};

// Sina Weibo's answer to a status sent.
struct WBSendMessageToWeiboResponse : WBBaseResponse {
    Type type() const override { return Type::SendMessageToWeibo; }
};

// The answer to Sina Weibo's content request: the content.
struct WBProvideMessageForWeiboResponse : WBBaseResponse {
    WBMessageObject message;
    static WBProvideMessageForWeiboResponse responseWithMessage(const WBMessageObject &message)
    {
        WBProvideMessageForWeiboResponse response;
        response.message = message;
        return response;
    }
    Type type() const override { return Type::ProvideMessageForWeibo; }
};
