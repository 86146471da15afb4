#pragma once

#include <QImage>
#include <QString>

// The messages this app and the WeChat application exchange: only what sharing a picture needs.
// Small value types, kept together as the requests and responses of one exchange.

// The picture of a message: its data as the encoded file (JPEG).
struct WXImageObject {
    QByteArray imageData;
};

// A message with media: the thumbnail shown in the chat and the picture itself.
struct WXMediaMessage {
    QString title;
    QString description;
    QImage thumbImage;
    WXImageObject mediaObject;

    void setThumbImage(const QImage &image) { thumbImage = image; }
};

// Requests, from this app to WeChat or from WeChat to this app.
struct BaseReq {
    enum class Type { SendMessageToWX, GetMessageFromWX, ShowMessageFromWX, Other };
    virtual ~BaseReq() = default;
    virtual Type type() const { return Type::Other; }
};

// This app sends a new message. scene 0: a chat.
struct SendMessageToWXReq : BaseReq {
    bool bText = false;
    int scene = 0;
    WXMediaMessage message;
    Type type() const override { return Type::SendMessageToWX; }
};

// WeChat asks this app for content to send.
struct GetMessageFromWXReq : BaseReq {
    Type type() const override { return Type::GetMessageFromWX; }
};

// WeChat asks this app to show a message it received.
struct ShowMessageFromWXReq : BaseReq {
    WXMediaMessage message;
    Type type() const override { return Type::ShowMessageFromWX; }
};

// Responses.
struct BaseResp {
    enum class Type { SendMessageToWX, GetMessageFromWX, Other };
    virtual ~BaseResp() = default;
    virtual Type type() const { return Type::Other; }
    int errCode = 0;
};

// The answer to WeChat's content request: the content.
struct GetMessageFromWXResp : BaseResp {
    bool bText = false;
    WXMediaMessage message;
    Type type() const override { return Type::GetMessageFromWX; }
};

// WeChat's answer to a sent message.
struct SendMessageToWXResp : BaseResp {
    Type type() const override { return Type::SendMessageToWX; }
};
