#pragma once

#include "platform/Color.h"

#include <QString>

// The hub every screen reaches the application through, as on a phone every object reaches the
// application's delegate: the drawing settings, and the only way panels change the brush (the
// hub stores the value and forwards it to the painting screen).
class AppHub {
public:
    virtual ~AppHub() = default;

    virtual int opacity() const = 0;
    virtual int brushSize() const = 0;
    virtual int eraserSize() const = 0;
    virtual Color brushColor() const = 0;
    virtual bool eyeDropperEnabled() const = 0;
    // Takes effect on the painting screen's long press at once; kept with the other settings.
    virtual void setEyeDropperEnabled(bool value) = 0;
    // The colour panel's custom colours, slots 1 to 5, set directly (they are not the brush).
    // A hub that keeps none (a test's) answers white, the stored default, and keeps nothing.
    virtual Color customColor(int slot) const
    {
        Q_UNUSED(slot)
        return Color::white();
    }
    virtual void setCustomColor(int slot, const Color &color)
    {
        Q_UNUSED(slot)
        Q_UNUSED(color)
    }

    virtual void resetBrushWithSize(int size) = 0;
    virtual void resetBrushWithOpacity(int opacity) = 0;
    virtual void resetEraseWithSize(int size) = 0;
    virtual void resetBrushWithColor(const Color &color) = 0;

    // Sharing through the networks' own applications. A pending request (the network's application
    // opened this one asking for a picture) is answered instead of starting a new message. A hub
    // that shares nothing (a test's) has no request pending and sends nothing.
    virtual bool wechatReq() const { return false; }
    virtual void uploadToWechat() {}
    virtual void respToWechat() {}
    virtual bool weiboReq() const { return false; }
    virtual bool uploadToWeibo() { return false; }
    virtual bool respToWeibo() { return false; }

    // Shows a transient banner with the text.
    virtual void notifyWithString(const QString &text) = 0;
};
